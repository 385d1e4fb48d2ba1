// The backup folder as a place the user alone controls: a real folder of the user's own that no
// one else may write, and only the regular files in it, never one reached through a link. Whoever
// could plant a link there could make a backup land in, or a listing read, a file of their
// choosing. And the spelling of a save's path that keys its backups. One implementation per
// platform: backup_folder_posix.cpp, backup_folder_windows.cpp.
#pragma once

#include "file_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace disk {

// A folder that is not safe to keep backups in.
class SharedFolder : public FileError {
public:
    using FileError::FileError;
};

// Throws SharedFolder naming path unless it is a folder, not a link to one, that belongs to the user
// and that neither its group nor others may write (on Windows: a folder, not a link or junction).
void RefuseSharedFolder(const std::string& path);

struct FolderFile {
    std::string name;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
};

// The regular files directly in folder whose names are wanted, links and everything else left
// out, after folder is checked as RefuseSharedFolder does; none where nothing is at folder.
// Throws SharedFolder, or FileError where it cannot be read: naming the folder, or the part of
// its path in the way.
std::vector<FolderFile> FilesInPrivateFolder(const std::string& folder,
                                             const std::function<bool(const std::string&)>& wanted);

// The full path as the file system spells it: on Windows in the true letter case of each part
// that exists (a missing file keeps its name as given); on POSIX path itself.
std::string TrueCase(const std::string& path);

// Whether a and b name the same entry of one folder: on Windows whatever their letter case.
bool SameName(const std::string& a, const std::string& b);

}  // namespace disk
