// Where a save keeps each field the editor reads: the one value every reader takes positions
// from. A Load picks it for the image (LayoutOf) and keeps it in EditorState::Layout; a second
// version of the save would be one more layout here and a rule in LayoutOf that tells it apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The twelve fields of a city, in the order every pass reads and writes them.
enum CityField : std::size_t {
    Culture,
    FoodTotal,
    ProductTotal,
    CommTotal,
    FoodUse,
    FoodStore,
    ProductWaste,
    ProductEff,
    Corrupt,
    CommHappy,
    CommResearch,
    CommIncome,
    kCityFieldCount
};

// The bytes that mark a city; a city's position is the offset of the first.
using CityTag = std::array<std::uint8_t, 5>;

struct SaveLayout {
    std::int64_t turn = 0;          // 16-bit signed: current turn
    std::int64_t year = 0;          // 16-bit signed: year, negative = B.C.
    std::int64_t advanceCount = 0;  // 32-bit: count N of the list in front of the advance table
    std::int64_t advanceList = 0;   // N 32-bit entries, then the advance table
    CityTag cityTag{};
    // The name starts this far behind the tag and runs to the next zero byte or the end of the data.
    std::int32_t cityNameDistance = 0;
    // From a city's position to each of its 32-bit fields, four of them in front of the tag.
    std::array<std::int32_t, kCityFieldCount> cityFieldDistance{};

    // The first and one past the last byte of a city's fields, from its position.
    std::int32_t cityFieldsFrom() const;
    std::int32_t cityFieldsTo() const;
};

// The save as the game writes it today.
inline constexpr SaveLayout kSaveLayout{
    .turn = 822,
    .year = 826,
    .advanceCount = 1058,
    .advanceList = 1062,
    .cityTag = {'C', 'I', 'T', 'Y', 0x94},
    .cityNameDistance = 8,
    // In CityField's order: culture, the three totals, food use and store, waste, efficiency,
    // corruption, happiness, research, income.
    .cityFieldDistance = {-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140},
};

// The layout of the save whose image is image: the one known version, whatever the bytes hold,
// while no other version is known.
const SaveLayout& LayoutOf(std::span<const std::uint8_t> image);
