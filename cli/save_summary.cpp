#include "save_summary.h"

#include "calendar.h"

#include <exception>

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
    try {
        city.values = CityValuesOf(state, k);
    } catch (const std::exception& failure) {
        city.values.reset();
        city.error = failure.what();
    }
}
