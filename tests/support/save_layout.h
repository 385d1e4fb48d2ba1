// Where a save keeps what the editor reads, written out for the tests apart from the model's
// own constants and tables: a wrong offset or distance in the model then fails the tests
// instead of agreeing with them.
#pragma once

#include <array>
#include <cstddef>

inline constexpr std::size_t kTurnAt = 822;           // 16-bit
inline constexpr std::size_t kYearAt = 826;           // 16-bit
inline constexpr std::size_t kAdvanceCountAt = 1058;  // 32-bit: the list in front of the advance table
inline constexpr std::size_t kAdvanceListAt = 1062;   // the list's 32-bit entries, then the table

// From a city's tag to its twelve 32-bit fields, in the model's field order (culture first).
inline constexpr std::array<int, 12> kCityFieldDistances{-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140};

// Offset of the word of advance number (1 .. 82) behind a list of count entries.
constexpr std::size_t AdvanceWordAt(std::size_t count, int number)
{
    return kAdvanceListAt + 4 * count + 4 * static_cast<std::size_t>(number);
}
