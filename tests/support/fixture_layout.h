// Where a save keeps what the editor reads, as the tests' fixtures write it: the model's own
// layout value, so that a fixture cannot put a field elsewhere than the code reads it. The tests
// of the layout itself (tests/format/save_layout_test.cpp) hold it against the numbers written
// out on their own.
#pragma once

#include "save_layout.h"

#include <array>
#include <cstddef>

inline constexpr auto kTurnAt = static_cast<std::size_t>(kSaveLayout.turn);                  // 16-bit
inline constexpr auto kYearAt = static_cast<std::size_t>(kSaveLayout.year);                  // 16-bit
inline constexpr auto kAdvanceCountAt = static_cast<std::size_t>(kSaveLayout.advanceCount);  // 32-bit
inline constexpr auto kAdvanceListAt = static_cast<std::size_t>(kSaveLayout.advanceList);

// From a city's tag to its twelve 32-bit fields, in the model's field order (culture first).
inline constexpr std::array<int, kCityFieldCount> kCityFieldDistances = kSaveLayout.cityFieldDistance;

// Offset of the word of advance number (1 .. 82) behind a list of count entries.
constexpr std::size_t AdvanceWordAt(std::size_t count, int number)
{
    return kAdvanceListAt + 4 * count + 4 * static_cast<std::size_t>(number);
}
