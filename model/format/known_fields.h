// Which known field holds a byte: the one answer that what a Save writes (PendingChanges, and so
// the window's and o3save's lists of changes) and the diff's unknown bytes both take. Fields lie
// where state.Layout puts them, around the advance table and the cities a Load found.
#pragma once

#include "advances.h"
#include "cities.h"
#include "editor_state.h"
#include "save_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

enum class FieldKind {
    Turn,
    Year,
    Advance,
    City,
    AdvanceCount,  // read only, as are a city's tag and name
    CityTag,
    CityName,
};

// Whether a Save writes the field as a value: the turn, the year, an advance word, a city field.
constexpr bool IsValue(FieldKind kind)
{
    return kind == FieldKind::Turn || kind == FieldKind::Year || kind == FieldKind::Advance || kind == FieldKind::City;
}

struct KnownField {
    FieldKind kind = FieldKind::Turn;
    int number = 0;             // the advance's number (1 .. 82), or the city's index
    CityField field = Culture;  // which field of the city
    std::int64_t offset = 0;
    std::int64_t width = 0;  // 2 or 4 for a value; a name: its shown bytes and the zero that ends them
};

// The end of the bytes that tell city k's shown name: its first kShownNameBytes, or up to and
// with its zero.
std::int64_t ShownNameEnd(const EditorState& state, std::size_t k);

// The cities whose position lies in first .. last, as indexes from .. to-1 of state.CityPos.
std::pair<std::size_t, std::size_t> CitiesBetween(const EditorState& state, std::int64_t first, std::int64_t last);

// Which fields FieldsIn hands over: every known one, or only the values (IsValue).
enum class FieldSet { All, Values };

// Hands visit every known field of the loaded save in state that holds a byte of from .. to-1,
// once each, in no set order; a field may reach past either end of the image. Takes time in the
// number of fields found (a city's name holds at most kShownNameBytes of them) and the
// logarithm of the number of cities.
template <typename Visit>
void FieldsIn(const EditorState& state, std::int64_t from, std::int64_t to, Visit&& visit, FieldSet set = FieldSet::All)
{
    const SaveLayout& layout = state.Layout;
    const auto holds = [from, to](std::int64_t offset, std::int64_t width) {
        return offset < to && offset + width > from;
    };
    const auto visitIfHolds = [&](const KnownField& field) {
        if (holds(field.offset, field.width))
            visit(field);
    };
    visitIfHolds({FieldKind::Turn, 0, Culture, layout.turn, 2});
    visitIfHolds({FieldKind::Year, 0, Culture, layout.year, 2});
    if (set == FieldSet::All)
        visitIfHolds({FieldKind::AdvanceCount, 0, Culture, layout.advanceCount, 4});
    const std::int64_t table = AdvancePosition(state, 1);
    if (holds(table, 4 * std::int64_t{kAdvanceCount})) {
        const std::int64_t firstWord = std::max<std::int64_t>(from - table, 0) / 4;
        const std::int64_t lastWord = std::min<std::int64_t>((to - 1 - table) / 4, kAdvanceCount - 1);
        for (std::int64_t word = firstWord; word <= lastWord; ++word)
            visit(KnownField{FieldKind::Advance, static_cast<int>(word) + 1, Culture, table + 4 * word, 4});
    }

    for (std::size_t f = 0; f < kCityFieldCount; ++f) {
        const std::int64_t distance = layout.cityFieldDistance[f];
        for (auto [k, end] = CitiesBetween(state, from - distance - 3, to - 1 - distance); k < end; ++k)
            visit(KnownField{FieldKind::City, static_cast<int>(k), static_cast<CityField>(f),
                             state.CityPos[k] + distance, 4});
    }
    if (set == FieldSet::Values)
        return;
    const auto tag = static_cast<std::int64_t>(layout.cityTag.size());
    for (auto [k, end] = CitiesBetween(state, from - tag + 1, to - 1); k < end; ++k)
        visit(KnownField{FieldKind::CityTag, static_cast<int>(k), Culture, state.CityPos[k], tag});
    const std::int64_t name = layout.cityNameDistance;
    for (auto [k, end] =
             CitiesBetween(state, from - name - static_cast<std::int64_t>(kShownNameBytes) + 1, to - 1 - name);
         k < end; ++k) {
        const std::int64_t start = state.CityPos[k] + name;
        visitIfHolds({FieldKind::CityName, static_cast<int>(k), Culture, start, ShownNameEnd(state, k) - start});
    }
}
