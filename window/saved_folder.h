// The remembered folder: "savedir.ini" in the user's configuration folder, one line naming the
// folder in which the first save file was chosen. Written once, when nothing is there yet.
//
// The file is the user's alone (made 0600) and read with care, for another program may have put
// anything there: a regular file of at most kSavedFolderBytes is read, never through a symbolic
// link. Anything else is left alone and said on standard error; Load goes on without it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::size_t kSavedFolderBytes = 8192;

// Where the file lives (XDG_CONFIG_HOME moves it).
std::string SavedFolderPath();

struct SavedFolder {
    bool fileThere = false;             // something is at the path: Load must not write it
    std::optional<std::string> folder;  // the first line without its line end, when it could be read
};

// What the file at path remembers. Throws FileError naming the settings folder when a file
// stands where that folder or one above it belongs.
SavedFolder ReadSavedFolder(const std::string& path);

// Creates the file at path (and its folder) holding folder as its one line, readable by the user
// alone; never over anything already there. Throws FileError when it cannot, naming the folder
// when that is what cannot be made.
void WriteSavedFolder(const std::string& path, const std::string& folder);

// What a Load of chosen remembers: the path up to and including its last separator, or nothing
// when it has none.
std::string FolderToRemember(const std::string& chosen);
