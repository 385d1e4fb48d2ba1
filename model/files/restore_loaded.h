// Undoing a Save from a face that holds the save loaded (the window): the backup put back, and the
// save loaded again as it now is.
#pragma once

#include "editor_state.h"
#include "save_game.h"

#include <string>

// Puts the backup at backupPath back as the save state has loaded, as RestoreBackup does (the
// save is backed up into backupFolder first), then loads the save anew as LoadSaveGame does:
// edits are dropped; LastDir, the player and the settle policy are kept. A save that reads as
// exactly the backup's bytes is whole, whoever wrote it, and is taken at once; any other content
// is read by the stable read. Throws as RestoreBackup does, leaving state as it was, and then as
// LoadSaveGame does.
SaveResult RestoreLoadedSave(EditorState& state, const std::string& backupPath, const std::string& backupFolder);
