// The two commands that touch the disk, as whole steps over the model: Load reads a save and
// everything derived from it, Save writes the edits into the image and the image to its file.
#pragma once

#include "advances.h"
#include "editor_state.h"

#include <string>

// Reads the save at path, then its turn and year, advances and cities, and shows city 0.
// All or nothing: on any error state keeps the previously loaded file and everything derived
// from it. LastDir and the selected player are kept.
void LoadSaveGame(EditorState& state, const std::string& path);

// Writes turn, year and the known advances into the image, then the image over SavePath.
// Requires a completed Load.
void StoreSaveGame(EditorState& state, const AdvanceFlags& known);
