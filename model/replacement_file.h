// ReplacementFile: the new content of a file, written beside it and then renamed over it, so
// that the file is at every moment either wholly old or wholly new.
//
// Where the system allows, the file has no name while it is written (O_TMPFILE): a save killed
// part way leaves nothing behind. It gets a hidden name only just before the rename. Until
// replace() succeeds, the destructor removes whatever was created.
#pragma once

#include "posix_file.h"

#include <functional>
#include <string>

#include <sys/types.h>

class ReplacementFile {
public:
    // A new file in target's folder with mode (less the umask). Errors name path; a folder that
    // refuses new files throws FolderRefusesNewFiles.
    ReplacementFile(const std::string& target, mode_t mode, const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int fd() const { return file_.get(); }

    // Names the file if need be, closes it, renames it over target and syncs the folder.
    void replace();

    // Gives the file the name target instead, never replacing a file of that name: false, with
    // nothing changed, when one exists. Closes the file and syncs the folder on success.
    bool publishAs(const std::string& target);

private:
    void closeAndSyncFolder();

    // Gives the file a fresh hidden name beside the target through create, which returns false
    // with errno set when it cannot. Returns 0 or the error.
    int nameFreshly(const std::function<bool(const std::string&)>& create);

    std::string target_;
    std::string folder_;  // with its trailing "/", or empty for the working folder
    std::string path_;    // the user's name of the file, for errors
    UniqueFd file_;
    std::string temporaryName_;  // empty while the file has none
};
