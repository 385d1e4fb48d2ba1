// The two commands that touch the disk, as whole steps over the model: Load reads a save and
// everything derived from it, Save writes the image, which already holds every edit, to its file.
// Every face calls these; none takes a decision of its own about the file on disk.
#pragma once

#include "disk_change.h"
#include "editor_state.h"
#include "image_file.h"
#include "save_contents.h"
#include "stable_read.h"

#include <functional>
#include <string>

// Reads the save at path by the stable read (state.Settle), then its turn and year, advances
// and cities, shows city 0 and records the version read as DiskStamp. All or nothing: on any
// error state keeps the previously loaded file and everything derived from it. LastDir, the
// selected player and the settle policy are kept.
void LoadSaveGame(EditorState& state, const std::string& path, Access access = Access::ReadWrite);

// The same with read, a trusted read of the file at path made already (by a face that follows it).
void LoadSaveGame(EditorState& state, const std::string& path, FileRead read);

// A face's answer when the file on disk is not what it last loaded or saved (change is Changed
// or Gone): true writes over it (or anew), false leaves it alone.
using DiskQuestion = std::function<bool(DiskChange change)>;

enum class SaveOutcome {
    Written,         // the file now holds the image
    NothingToWrite,  // nothing was edited and the file still holds what was loaded or saved
    Declined,        // the file changed on disk and the question was answered no
};

struct SaveResult {
    SaveOutcome outcome;
    std::string backup;  // the backup made, or ""
};

// The one Save of every face; requires a completed Load. Holding the file's SaveLock it reads
// the file by the stable read and decides: a folder, device or pipe in its place or a folder
// that is gone is an error at once; an unedited image over an unchanged file writes nothing and
// backs nothing up; a changed or missing file is written only if overwrite says so. Then, unless
// backupFolder is empty, the file as read is backed up (at the first Save after a Load, and
// whenever someone else changed it), the image replaces it and DiskStamp is renewed. Where the
// save's folder takes no new file, the file is written in place after a fresh backup. A failed
// Save removes the backup it made, unless the file itself may have been damaged.
//
// Right before the replacement the file is checked to be still the version read; where another
// program wrote it meanwhile, nothing is written and the Save reads and decides again (asking
// overwrite about the change), up to three times; then it throws FileBeingWritten. A file that
// another program keeps writing throws FileBeingWritten too, having written nothing.
SaveResult StoreSaveGame(EditorState& state, const std::string& backupFolder, const DiskQuestion& overwrite);

// Points the next Save at path instead of the loaded file, as a file not known to hold the image
// (so the Save writes it even without edits, and asks before writing over it). A path that
// names the loaded file itself, through links or not, changes nothing: that Save is checked
// like any other.
void SaveAs(EditorState& state, const std::string& path);

// SaveAs for a file that the user names as the place to write the save to (o3save's --output),
// unless it is the loaded file itself: throws FileError naming path where it is a symbolic link
// (a Save would write the file it points to, which the user did not name), and NotASave where an
// existing file does not load as a save, unless replaceAnyFile.
void SaveTo(EditorState& state, const std::string& path, bool replaceAnyFile);
