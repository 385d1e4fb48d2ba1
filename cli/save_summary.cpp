#include "save_summary.h"

#include "calendar.h"
#include "save_image.h"

#include <optional>

SaveSummary SummarizeSave(const EditorState& state, int player)
{
    return {state.SavePath, SaveSize(state),      state.LoadedTurn, state.LoadedYear, FormatDate(state.LoadedYear),
            player,         KnownAdvances(state), CityCount(state)};
}

void SummarizeCity(const EditorState& state, std::size_t k, CitySummary& city)
{
    city.index = k;
    city.offset = state.CityPos[k];
    city.name = CityName(state, k);
    // A damaged file has many cities with a field outside it: each is told without an exception,
    // in the one string kept from city to city.
    CityValues values;
    if (const std::optional<std::int64_t> outside = ReadCityValues(state, k, values)) {
        city.values.reset();
        city.error.clear();
        AppendOutsideReason(city.error, state, *outside, 4);
    } else {
        city.values = values;
    }
}
