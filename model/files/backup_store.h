// The backup folder: a copy of a save made before a Save replaces it, the backups of a save
// listed oldest first, and all but the newest kBackupsKept removed. The names are backup_names'.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Where every front end keeps its backups: "o3edit/backups" in $XDG_DATA_HOME, or in
// ~/.local/share where that is not set. Throws FileError when the user has no home folder.
std::string DefaultBackupFolder();

// Backups kept for each save name, besides the one just made; older ones are removed.
inline constexpr std::size_t kBackupsKept = 20;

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
// link; backups named after another spelling of the save's path, or by version 0.30, count too.
// None where there is no folder yet; throws FileError naming the folder, or the part of its path
// in the way, when it cannot be read, and disk::SharedFolder where it, or the folder holding it,
// is a link or not the user's alone.
std::vector<std::string> BackupsOf(const std::string& folder, const std::string& savePath,
                                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
