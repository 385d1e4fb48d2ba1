#include "restore_loaded.h"

#include "content_hash.h"
#include "file_error.h"
#include "image_file.h"
#include "restore.h"
#include "stable_read.h"

#include <optional>
#include <utility>

SaveResult RestoreLoadedSave(EditorState& state, const std::string& backupPath, const std::string& backupFolder)
{
    // Read before the restore: the backup it makes of the save may push this one out.
    std::optional<std::uint64_t> restored;
    try {
        restored = ContentHash(ReadSaveFile(backupPath, Access::ReadOnly).bytes);
    } catch (const FileError&) {
        // RestoreBackup tells what is wrong with it.
    }
    const std::string path = state.SavePath;  // not a reference into the state the Load replaces
    SaveResult result = RestoreBackup(backupPath, path, backupFolder);

    std::optional<FileRead> whole;
    try {
        disk::Contents read = ReadSaveFile(path, Access::ReadWrite);
        const std::uint64_t hash = ContentHash(read.bytes);
        if (read.steady && restored == hash)
            whole = FileRead{std::move(read.bytes), read.status, hash};
    } catch (const FileError&) {
        // The stable read below tells why.
    }
    if (whole)
        LoadSaveGame(state, path, std::move(*whole));
    else
        LoadSaveGame(state, path);
    return result;
}
