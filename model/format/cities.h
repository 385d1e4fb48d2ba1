// Cities: found by scanning the image for the five-byte city tag; twelve 32-bit values of each
// city lie at fixed distances from its tag, four of them in front of it (all in state.Layout).
#pragma once

#include "editor_state.h"
#include "save_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// A name can run to the end of a damaged file; no real name is this long, so every face shows
// at most this many bytes of one and marks the cut.
inline constexpr std::size_t kShownNameBytes = 256;

struct CityFieldInfo {
    std::string_view key;  // name in scripts and data: "food_total"
};

// The twelve fields' names, in the order of CityField; where each lies, state.Layout says.
extern const std::array<CityFieldInfo, kCityFieldCount> kCityFields;

using CityValues = std::array<std::int32_t, kCityFieldCount>;

struct CityTotals {
    std::int32_t food;
    std::int32_t production;
    std::int32_t commerce;
};

// Rebuilds CityPos and CityLongNameEnds from every tag (state.Layout's) at offsets 1 .. SaveSize-5,
// in file order.
// Returns the number of cities.
std::size_t ScanCities(EditorState& state);

std::size_t CityCount(const EditorState& state);

// Name of city k, byte for byte from the image. Takes at most a search over CityLongNameEnds
// and a look at kShownNameBytes + 1 bytes.
std::string_view CityName(const EditorState& state, std::size_t k);

// The twelve values of city k.
CityValues CityValuesOf(const EditorState& state, std::size_t k);

// City k's twelve values into values, where every field lies inside the image; else the
// position of its first field outside it (of four bytes), values untouched. One look at each
// field, for a report that reads every city and tells why it cannot.
std::optional<std::int64_t> ReadCityValues(const EditorState& state, std::size_t k, CityValues& values);

// The twelve values of city CityIdx.
CityValues ShowCity(const EditorState& state);

// Image offset of field of city k.
std::int64_t CityFieldPosition(const EditorState& state, std::size_t k, CityField field);

// Writes the twelve values into city CityIdx; checks every field's position before writing any.
void ApplyCity(EditorState& state, const CityValues& values);

// The same for city k.
void ApplyCityValues(EditorState& state, std::size_t k, const CityValues& values);

// Food, production and commerce totals of the part values, with 32-bit wrap-around.
CityTotals SumTotals(const CityValues& values);
