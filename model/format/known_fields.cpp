/*
 * Maps a city to the end of its shown name, and a range of positions to the cities in it.
 */
#include "known_fields.h"

std::int64_t ShownNameEnd(const EditorState& state, std::size_t k)
{
    // The + 1 counts the ending zero: 5 name bytes give 6, but 300 give 256.
    return state.CityPos[k] + std::int64_t{state.Layout.cityNameDistance} +
           std::min<std::int64_t>(static_cast<std::int64_t>(CityName(state, k).size()) + 1, kShownNameBytes);
}

std::pair<std::size_t, std::size_t> CitiesBetween(const EditorState& state, std::int64_t first, std::int64_t last)
{
    const auto before = [](std::int32_t position, std::int64_t value) { return position < value; };
    const auto begin = std::lower_bound(state.CityPos.begin(), state.CityPos.end(), first, before);
    // Searching from begin keeps the pair ordered, so a reversed range comes out empty.
    const auto end = std::lower_bound(begin, state.CityPos.end(), last + 1, before);
    return {static_cast<std::size_t>(begin - state.CityPos.begin()),
            static_cast<std::size_t>(end - state.CityPos.begin())};
}
