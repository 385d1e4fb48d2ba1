#include "restore.h"

#include "backup_names.h"
#include "backup_store.h"
#include "content_hash.h"
#include "file_error.h"
#include "image_file.h"

#include <algorithm>

SaveResult RestoreBackup(const std::string& backupPath, const std::string& savePath, const std::string& backupFolder)
{
    const std::vector<std::string> backups = BackupsOf(backupFolder, savePath);
    if (std::none_of(backups.begin(), backups.end(),
                     [&](const std::string& backup) { return SameFile(backup, backupPath); }))
        throw FileError("This is not one of the backups of " + savePath + " in " + backupFolder, backupPath);

    // The backup's exact bytes, whether or not they load as a save: a save the game cut short
    // is backed up as it was, and its restore must be undoable like any other.
    EditorState state;
    LoadImage(state, backupPath, Access::ReadOnly);
    // The file the backups are of: through a link whose file was deleted, that file is made anew.
    SaveAs(state, TruePath(savePath));
    // The save counts as holding the backup's bytes, so that a file that already does is left
    // alone and any other content is a change on disk, which is backed up before it is replaced.
    state.DiskStamp = {};
    state.DiskStamp.size = SaveSize(state);
    state.DiskStamp.hash = ContentHash(state.SaveBuf);
    // Whatever the save holds now, a restore means to replace it: it is backed up first.
    return StoreSaveGame(state, backupFolder, [](DiskChange) { return true; });
}
