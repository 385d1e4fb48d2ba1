#include "save_summary.h"

#include "calendar.h"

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
    // A damaged file has many cities with a field outside it: each is told without an exception.
    if (const std::optional<FileError> outside = CityFieldOutside(state, k)) {
        city.values.reset();
        city.error = outside->what();
    } else {
        city.values = CityValuesOf(state, k);
    }
}
