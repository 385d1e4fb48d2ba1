#include "save_game.h"

#include "backup_store.h"
#include "disk.h"
#include "disk_change.h"
#include "file_error.h"
#include "image_file.h"
#include "pending_changes.h"
#include "save_contents.h"
#include "save_lock.h"

#include <cassert>
#include <chrono>
#include <optional>
#include <utility>

namespace {

// A Save that finds the file changed again just before each of its replacements gives up after so many.
constexpr int kReplaceAttempts = 3;

// Throws FileError naming the folder of the save at path where the save is missing because its
// folder is gone.
void RefuseGoneFolder(const std::string& path)
{
    if (disk::StatusOf(path).kind != disk::Kind::Missing)
        return;
    const std::string folder = disk::TextOf(disk::PathOf(path).parent_path());
    if (!folder.empty() && disk::StatusOf(folder).kind != disk::Kind::Folder)
        throw FileError("The folder this save was in is no longer there", folder);
}

// Whether a Save backs up the file it read: at the first Save after a Load, and whenever someone
// else changed it; never without a folder, or of a file that is not there.
bool NeedsBackup(const EditorState& state, const std::string& backupFolder, const DiskFile& disk, DiskChange change)
{
    return !backupFolder.empty() && disk.exists && (change == DiskChange::Changed || !state.BackupMade);
}

// Every backup is of the stable read: a whole save as it was on disk.
std::string BackUpRead(const EditorState& state, const DiskFile& disk, const std::string& backupFolder)
{
    return BackUp(disk.bytes, disk.status.mode, state.SavePath, backupFolder, std::chrono::system_clock::now());
}

// Writes the image over the file read: replaced whole, or, where no new file can be the save as
// it is, in place after a backup (made now where there is none yet). Where the write fails, the
// backup is removed again unless the file itself may have been damaged; where the file changed
// since it was read (FileChangedMeanwhile), nothing was written and the backup goes too.
std::optional<disk::Status> WriteImage(const EditorState& state, const disk::Place& place, const DiskFile& disk,
                                       const std::string& backupFolder, std::string& backup)
{
    bool fileMayBeDamaged = false;
    try {
        try {
            return StoreImage(state, place, disk.status);
        } catch (const NotReplaceable& refused) {
            // Written in place, the save stays what it is, its owner and access list included.
            if (backupFolder.empty() || !disk.exists)
                throw FileError(refused.reason() + ", so the save cannot be written safely" +
                                    (disk.exists ? " without a backup" : "") + ": " + refused.what(),
                                refused.path());
            if (backup.empty())
                backup = BackUpRead(state, disk, backupFolder);
            fileMayBeDamaged = true;
            return StoreImageInPlace(state, place, backup, disk.status);
        }
    } catch (const FileChangedMeanwhile&) {
        if (!backup.empty())
            disk::RemoveFile(backup);  // nothing was written: the backup holds no save that was replaced
        throw;
    } catch (...) {
        if (!backup.empty() && !fileMayBeDamaged)
            disk::RemoveFile(backup);  // the file is as it was: the backup holds nothing new
        throw;
    }
}

}  // namespace

void LoadSaveGame(EditorState& state, const std::string& path, Access access)
{
    LoadSaveGame(state, path, StableReadSave(state, path, access));
}

void LoadSaveGame(EditorState& state, const std::string& path, FileRead read)
{
    EditorState loaded = StateForLoad(state);
    TakeImage(loaded, path, std::move(read));
    ReadSaveContents(loaded);
    state = std::move(loaded);
}

SaveResult StoreSaveGame(EditorState& state, const std::string& backupFolder, const DiskQuestion& overwrite)
{
    assert(!state.SavePath.empty());
    // Found once: every attempt reads, checks and writes this very file, through no link that
    // appears meanwhile.
    RefuseGoneFolder(state.SavePath);
    const disk::Place place(state.SavePath);
    const SaveLock lock(place.file());
    for (int attempt = 1;; ++attempt) {
        const DiskFile disk = ReadDiskFile(state, place);
        const DiskChange change = ChangeOf(disk, state.DiskStamp);
        if (change == DiskChange::None && !HasUnsavedEdits(state))
            return {SaveOutcome::NothingToWrite, ""};
        if (change != DiskChange::None && !overwrite(change))
            return {SaveOutcome::Declined, ""};

        std::string backup = NeedsBackup(state, backupFolder, disk, change) ? BackUpRead(state, disk, backupFolder)
                                                                            : "";
        if (state.AfterBackup)
            state.AfterBackup();
        std::optional<disk::Status> written;
        try {
            written = WriteImage(state, place, disk, backupFolder, backup);
        } catch (const FileChangedMeanwhile&) {
            // Another program wrote the file after it was read: read and decide again.
            if (attempt == kReplaceAttempts)
                throw FileBeingWritten("The file is being written by another program; nothing was changed",
                                       state.SavePath);
            continue;
        }

        state.BackupMade = state.BackupMade || !backup.empty();
        RenewDiskStamp(state, written);
        state.FileBytes.clear();
        return {SaveOutcome::Written, backup};
    }
}

void SaveAs(EditorState& state, const std::string& path)
{
    if (SameFile(path, state.SavePath))
        return;
    state.SavePath = path;
    state.DiskStamp = {};
    state.DiskStamp.size = -1;
    state.BackupMade = false;
}

void SaveTo(EditorState& state, const std::string& path, bool replaceAnyFile)
{
    if (SameFile(path, state.SavePath))
        return;
    if (const std::optional<std::string> target = disk::LinkTargetAt(path))
        throw FileError("This is a symbolic link to " + *target +
                            "; a save is never written through a link it is given: name the file itself",
                        path);
    if (!replaceAnyFile && disk::StatusOf(path).kind != disk::Kind::Missing) {
        EditorState there;
        there.Settle = state.Settle;
        try {
            LoadSaveGame(there, path, Access::ReadOnly);
        } catch (const FileError& error) {
            throw NotASave(std::string("This file does not load as a save (") + error.what() +
                               "), so it is not replaced",
                           path);
        }
    }
    SaveAs(state, path);
}
