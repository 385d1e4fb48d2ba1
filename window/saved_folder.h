// The remembered folder: "savedir.ini" in the user's configuration folder, one line naming the
// folder in which the first save file was chosen. Written once, when it does not exist yet.
#pragma once

#include <optional>
#include <string>

// Where the file lives (XDG_CONFIG_HOME moves it).
std::string SavedFolderPath();

// The first line of the file at path without its line end, or nothing when there is no file.
// Throws FileError when the file exists but cannot be read, or naming the folder when a file
// blocks it.
std::optional<std::string> ReadSavedFolder(const std::string& path);

// Creates the file at path (and its folder) holding folder as its one line.
// Throws FileError when it cannot, naming the folder when that is what cannot be made.
void WriteSavedFolder(const std::string& path, const std::string& folder);
