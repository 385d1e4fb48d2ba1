// What a loaded save holds, as aligned text for people and as JSON for scripts.
#pragma once

#include "editor_state.h"

#include <nlohmann/json.hpp>

#include <string>

// The save in state, loaded with player's bit selected.
std::string SaveReportText(const EditorState& state, int player);
nlohmann::ordered_json SaveReportJson(const EditorState& state, int player);

// The 82 advances with their numbers and ages, one a line.
std::string AdvanceListText();
