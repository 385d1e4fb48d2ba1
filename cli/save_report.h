// What a loaded save holds, as aligned text for people and as JSON for scripts. Both are
// written as they are produced, a city at a time, and stop at the first failed write.
#pragma once

#include "editor_state.h"
#include "json_writer.h"

#include <ostream>
#include <string>
#include <string_view>

// The save in state, loaded with player's bit selected.
void WriteSaveReportText(const EditorState& state, int player, std::ostream& out);

// The same as one JSON object, the next value of json.
void WriteSaveReportJson(const EditorState& state, int player, JsonWriter& json);

// The same object alone; indent ("" or "  ") goes before each of its lines but the first, as for
// an object in an array, which then ends without a line end.
void WriteSaveReportJson(const EditorState& state, int player, std::string_view indent, std::ostream& out);

// In place of a report, one line: {"file": ..., "file_bytes": ..., "error": reason}.
void WriteFailureJson(const std::string& file, const std::string& reason, JsonWriter& json);
