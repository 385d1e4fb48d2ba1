// What o3save's reports say about a loaded save, taken from the model once: the save's own
// figures, then its cities one at a time, so that a million of them never sit in memory at once.
// The text and the JSON report render the same summary.
#pragma once

#include "advances.h"
#include "cities.h"
#include "editor_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SaveSummary {
    std::string_view file;
    std::int32_t size;
    std::int32_t turn;  // as loaded
    std::int32_t year;
    std::string date;
    int player;
    AdvanceFlags known;  // by player
    std::size_t cities;
};

struct CitySummary {
    std::size_t index = 0;
    std::int32_t offset = 0;
    std::string_view name;             // as the image holds it, to the next zero byte
    std::optional<CityValues> values;  // none when a field lies outside the file
    std::string error;                 // why not, when values is empty
};

// The save in state, loaded with player's bit selected.
SaveSummary SummarizeSave(const EditorState& state, int player);

// City k (below SaveSummary::cities) into city, whose memory is used again from city to city.
void SummarizeCity(const EditorState& state, std::size_t k, CitySummary& city);
