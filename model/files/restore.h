// Undoing a Save: a backup of a save put back as that save, through the same Save as every edit,
// so that the file it replaces is backed up first and a restore can itself be undone.
#pragma once

#include "save_game.h"

#include <string>

// Writes the backup at backupPath over the save at savePath (or anew where the save is gone; at
// the TruePath, so through a link whose file was deleted that file is made again) with the one
// Save: under the save's lock, the file it finds there is backed up into
// backupFolder first, unless it already holds the backup's bytes, in which case nothing is
// written (NothingToWrite). The backup's bytes are put back as they are, whether or not they load
// as a save. Throws FileError naming backupPath when it is not one of
// BackupsOf(backupFolder, savePath), and as StoreSaveGame does.
SaveResult RestoreBackup(const std::string& backupPath, const std::string& savePath, const std::string& backupFolder);
