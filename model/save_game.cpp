/*
 * Loads a save into a state built aside and moved into place whole, and writes the edited image
 * back over its file. DiskStamp ties the two together: a load records the size and hash of the
 * bytes it read, and a store compares the file on disk with them, so that a change made by someone
 * else is put to the caller before it is overwritten. After a write the stamp is renewed for the
 * next comparison.
 */
#include "save_game.h"

#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "disk.h"
#include "file_error.h"
#include "pending_changes.h"
#include "save_lock.h"

#include <cassert>
#include <chrono>
#include <utility>

namespace {

DiskChange Compare(const DiskFile& disk, const FileStamp& stamp)
{
    if (!disk.exists)
        return DiskChange::Gone;
    // The size is compared first, so a file of another length is not hashed. The modification time
    // is ignored: a file merely touched counts as unchanged.
    const auto size = static_cast<std::int64_t>(disk.bytes.size());
    return size == stamp.size && ContentHash(disk.bytes) == stamp.hash ? DiskChange::None : DiskChange::Changed;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = disk::TextOf(disk::PathOf(path).parent_path());
    return folder.empty() ? "." : folder;
}

}  // namespace

void LoadSaveImage(EditorState& state, ImageBytes bytes, const std::string& path)
{
    EditorState loaded;
    loaded.LastDir = state.LastDir;
    loaded.PlayerMask = state.PlayerMask;
    loaded.PlayerMaskInv = state.PlayerMaskInv;

    loaded.SaveBuf = std::move(bytes);
    loaded.SavePath = path;
    ReadTurnAndYear(loaded);
    LocateAdvances(loaded);
    LoadAdvances(loaded);
    ScanCities(loaded);
    loaded.CityIdx = 0;
    loaded.DiskStamp = {SaveSize(loaded), 0, ContentHash(loaded.SaveBuf)};

    state = std::move(loaded);
}

void LoadSaveGame(EditorState& state, const std::string& path, Access access)
{
    EditorState file;
    LoadImage(file, path, access);
    LoadSaveImage(state, std::move(file.SaveBuf), path);
    // LoadSaveImage has no file time and stamps 0, so size and time come from the read and only
    // its hash is kept.
    state.DiskStamp = {file.DiskStamp.size, file.DiskStamp.modifiedNs, state.DiskStamp.hash};
}

SaveResult StoreSaveGame(EditorState& state, const std::string& backupFolder, const DiskQuestion& overwrite)
{
    assert(!state.SavePath.empty());
    const std::string& path = state.SavePath;
    // Held until return, so that another holder of this lock cannot write between the comparison
    // and the replacement.
    const SaveLock lock(path);
    const DiskFile disk = ReadDiskFile(path);
    const DiskChange change = Compare(disk, state.DiskStamp);
    if (change == DiskChange::None && !HasUnsavedEdits(state))
        return {SaveOutcome::NothingToWrite, ""};
    if (change != DiskChange::None && !overwrite(change))
        return {SaveOutcome::Declined, ""};

    const auto backUp = [&] {
        return BackUp(disk.bytes, disk.mode, path, backupFolder, std::chrono::system_clock::now());
    };
    std::string backup;
    if (!backupFolder.empty() && disk.exists && (change == DiskChange::Changed || !state.BackupMade))
        backup = backUp();
    bool fileMayBeDamaged = false;
    try {
        try {
            StoreImage(state, path);
        } catch (const FolderRefusesNewFiles& refused) {
            if (backupFolder.empty() || !disk.exists)
                throw FileError(std::string("The folder of this save takes no new files, so the save cannot be "
                                            "written safely: ") +
                                    refused.what(),
                                FolderOf(path));
            // On a later Save no backup was due above, but a write in place can fail half way, so
            // one is made now.
            if (backup.empty())
                backup = backUp();
            // Set before the write, so that a failure in it keeps the backup.
            fileMayBeDamaged = true;
            StoreImageInPlace(state, path, backup);
        }
    } catch (...) {
        if (!backup.empty() && !fileMayBeDamaged) {
            disk::RemoveFile(backup);  // the file is as it was: the backup holds nothing new
        }
        throw;
    }
    state.BackupMade = state.BackupMade || !backup.empty();
    RenewDiskStamp(state);
    state.FileBytes.clear();
    return {SaveOutcome::Written, backup};
}

void SaveAs(EditorState& state, const std::string& path)
{
    if (SameFile(path, state.SavePath))
        return;
    state.SavePath = path;
    // No file has size -1, so the next Save asks first: Changed if a file is there, Gone if not.
    state.DiskStamp = {-1, 0, 0};
    state.BackupMade = false;
}
