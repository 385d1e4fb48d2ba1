// The small save the window's and o3save's tests start from: 3000 bytes of noise with turn 140
// (250 A.D.), a list of two entries in front of the advance table, advance 1 known by player 1,
// and two cities, "Rome" at 1800 and a second one at 2300, whose fields hold values of their own.
#pragma once

#include "fixture_layout.h"
#include "save_fixture.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kRome = 1800;
inline constexpr std::size_t kSecondCity = 2300;
inline constexpr std::uint16_t kSavedTurn = 140;
inline constexpr std::uint16_t kSavedYear = 250;

// Offset of advance number's word in the save.
constexpr std::size_t AdvanceWord(int number)
{
    return AdvanceWordAt(2, number);
}

// Value of field f of city c (0: Rome): distinct per city and field.
constexpr std::int32_t CityValue(std::size_t city, std::size_t field)
{
    return static_cast<std::int32_t>(1000 * (city + 1) + field);
}

// The save with secondName (bytes as the game stores them) at kSecondCity. Advance words but
// the first are noise, for each test to set as it needs.
inline Bytes TwoCitySave(std::string_view secondName)
{
    Bytes save = RandomBytes(3000, 99);
    PutLittleEndian(save, kTurnAt, kSavedTurn, 2);
    PutLittleEndian(save, kYearAt, kSavedYear, 2);
    PutLittleEndian(save, kAdvanceCountAt, 2, 4);
    PutLittleEndian(save, AdvanceWord(1), 0x00000102, 4);
    const std::array<std::pair<std::size_t, std::string_view>, 2> cities{{{kRome, "Rome"}, {kSecondCity, secondName}}};
    for (std::size_t c = 0; c < cities.size(); ++c) {
        PutCity(save, cities[c].first, cities[c].second);
        for (std::size_t f = 0; f < kCityFieldDistances.size(); ++f)
            PutLittleEndian(save, cities[c].first + static_cast<std::size_t>(kCityFieldDistances[f]),
                            static_cast<std::uint32_t>(CityValue(c, f)), 4);
    }
    return save;
}
