// Protection of the player's saves, for every front end: a backup of the file before the first
// Save after each Load, and the notice that the file was changed on disk by someone else (the
// game, typically) since this editor last read or wrote it.
#pragma once

#include "content_hash.h"
#include "disk.h"
#include "editor_state.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where every front end keeps its backups: "o3edit/backups" in $XDG_DATA_HOME, or in
// ~/.local/share where that is not set. Throws FileError when the user has no home folder.
std::string DefaultBackupFolder();

// Backups kept for each save name, besides the one just made; older ones are removed.
inline constexpr std::size_t kBackupsKept = 20;

enum class DiskChange {
    None,     // the file holds what was last loaded or saved
    Changed,  // someone else wrote it
    Gone,     // it is no longer there
};

// Records the file at SavePath, which the editor has just written with the image, as DiskStamp:
// written is its status right after, or nothing where another program changed it already (then
// only what it was written with is known).
void RenewDiskStamp(EditorState& state, const std::optional<disk::Status>& written);

// A save file as a Save finds it on disk.
struct DiskFile {
    bool exists = false;
    ImageBytes bytes;        // its whole content
    disk::Status status;     // as read: its version and permission bits
    std::uint64_t hash = 0;  // ContentHash of bytes
};

// Reads the save at place whole by the stable read (state.Settle; the version in DiskStamp is
// trusted again at once). A missing file is !exists; a folder, device, pipe or symbolic link in
// its place and a file that cannot be read or written throw FileError at once, a file another
// program keeps writing FileBeingWritten.
DiskFile ReadDiskFile(const EditorState& state, const disk::Place& place);

// What the file on disk is to the editor, which last loaded or saved stamp: its content decides,
// so a file only touched, or written again with the same bytes, is None.
DiskChange ChangeOf(const DiskFile& disk, const FileStamp& stamp);

// Where disk, a version of the file at SavePath, holds what the editor last loaded or saved (a
// file only touched, or written again with the same bytes), records it as DiskStamp and returns
// true; else changes nothing.
bool AdoptSameContent(EditorState& state, const FileStamp& disk);

// A time in UTC to the millisecond, "2026-12-15T05:50:12.345Z" with clockSeparator ':'. A backup's
// name carries it with '-', which sorts in time order and which no file system minds.
std::string UtcTimeText(std::chrono::system_clock::time_point time, char clockSeparator);

// The save's full path with its links resolved, the last one too where its target is gone, as the
// file system spells it (on Windows in its true letter case): a save reached through a link is the
// file the link names, even once that file was deleted.
std::string TruePath(const std::string& savePath);

// How every backup of the save at savePath is named: its file name (cut to leave room for the
// rest) and 8 hex digits of its full path, so that two folders' "game.sav" never share backups.
// The path is the save's TruePath.
std::string BackupPrefix(const std::string& savePath);

// Writes content as a new backup of the save at savePath into folder, "<prefix>.<UTC time>",
// with the save's permission bits mode, synced, and never over an existing file (a taken name
// gets "-2", "-3", ...). Creates the folder private to the user, and writes nothing where it, or
// the folder holding it, is a link or not the user's alone. Removes all but the newest
// kBackupsKept backups of that save (BackupsOf's order), never the one it made. Returns the
// backup's path. Throws FileError naming the folder when the backup cannot be written, having
// removed the folders it made on the way.
std::string BackUp(std::span<const std::uint8_t> content, std::uint32_t mode, const std::string& savePath,
                   const std::string& folder, std::chrono::system_clock::time_point now);

// The backups of the save at savePath in folder, oldest first by when each was made: the time in
// its name, or the time the folder records it was written where that is earlier (a copy from a
// machine whose clock ran ahead). A backup made later than now (a clock set back since) counts
// as older than every other: it never pushes a present one out. Only regular files count, never a
// link; backups named after another spelling of the save's path by earlier versions count too.
// None where there is no folder yet; throws FileError naming the folder, or the part of its path
// in the way, when it cannot be read, and disk::SharedFolder where it, or the folder holding it,
// is a link or not the user's alone.
std::vector<std::string> BackupsOf(const std::string& folder, const std::string& savePath,
                                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
