// The two commands that touch the disk, as whole steps over the model: Load reads a save and
// everything derived from it, Save writes the edits into the image and the image to its file.
#pragma once

#include "advances.h"
#include "editor_state.h"
#include "save_image.h"

#include <string>

// Reads the save at path, then its turn and year, advances and cities, shows city 0 and
// records the file's DiskStamp. All or nothing: on any error state keeps the previously loaded
// file and everything derived from it. LastDir and the selected player are kept.
void LoadSaveGame(EditorState& state, const std::string& path, Access access = Access::ReadWrite);

// Writes turn, year and the known advances into the image, then the image over SavePath, and
// renews DiskStamp. Requires a completed Load.
//
// First, unless backupFolder is empty, the file as it is on disk is backed up there: at the
// first Save after a Load, and again whenever someone else changed the file since. A failed
// backup stops the Save before anything is written. Returns the backup's path, or "" when no
// backup was made.
std::string StoreSaveGame(EditorState& state, const AdvanceFlags& known, const std::string& backupFolder);
