// The model's every call to the file system, behind one small interface with one implementation
// per platform (disk_posix.cpp, disk_windows.cpp). Paths are the user's text: UTF-8 on Windows,
// the bytes as given on POSIX. Failures throw FileError naming the path the caller gave.
#pragma once

#include "editor_state.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace disk {

enum class Kind { Missing, File, Folder, Other };

// What the file system says about a path.
struct Status {
    Kind kind = Kind::Missing;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
    std::int64_t changedNs = 0;   // when the file or its status last changed: POSIX ctime, Windows ChangeTime
    std::uint64_t device = 0;     // device and file id tell which file this is, whatever its name
    std::uint64_t fileId = 0;
    std::uint32_t mode = 0;  // permission bits; on Windows 0444 for a read-only file, else 0666
};

// The status of path, following links: Missing where nothing is there; any other failure throws.
Status StatusOf(const std::string& path);

// Where a save lives, found once: the symbolic links of its path followed to the file they name,
// and that file's folder held open. Every step taken through a Place reaches that very folder,
// whatever is renamed above it meanwhile, and that file's name in it, never following a link
// that appears there later (a read through one throws FileError; the last look before a
// replacement finds another file).
class Place {
public:
    // Throws FileError naming path where it is a link to nothing, or it or its folder cannot be
    // reached.
    explicit Place(const std::string& path);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const std::string& path() const { return path_; }  // as the user named it, for messages
    const std::string& file() const { return file_; }  // the file it names, its links followed

    struct Held;  // the folder as the platform holds it, and the file's name in it
    const Held& held() const { return *held_; }

private:
    std::string path_;
    std::string file_;
    std::unique_ptr<Held> held_;
};

// The status of the file at place, never through a link: a link there is Other.
Status StatusOf(const Place& place);

// Whether a and b are one version of one file: the same kind, file, size and times. Where the
// times are whole seconds, two writes within one second look alike: see SameVersion.
bool SameStatus(const Status& a, const Status& b);

// Throws FileError unless status is that of a regular file.
void RefuseNonRegular(const Status& status, const std::string& path);

// Throws FileChangedMeanwhile naming path unless now is the version expected (SameStatus).
void RefuseChangedSince(const Status& now, const Status& expected, const std::string& path);

struct Contents {
    ImageBytes bytes;
    Status status;        // of the file as it was read
    bool steady = false;  // it did not change while it was read, and its path still names it
};

// Reads the regular file at path once, whole: the status of the open file before and after the
// read, and the path's own afterwards, tell whether another program changed or replaced it
// meanwhile (a file that ended early counts as changed). forWriting refuses a file that may not
// be written. checkSize sees the size of the opened file before a byte is read, and throws to
// refuse it.
Contents ReadWhole(const std::string& path, bool forWriting, const std::function<void(std::int64_t)>& checkSize);

// The same for the file at place, read through no link: a link there throws FileError.
Contents ReadWhole(const Place& place, bool forWriting, const std::function<void(std::int64_t)>& checkSize);

// The regular file at path, read whole when it is no longer than limit bytes, never through a
// symbolic link; nothing where nothing is at path. Throws FileError for a link, a folder, a pipe
// or a device (none of them read from), a longer file, or a file that cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit);

// Writes bytes as a new file at path that only the user may read and write, synced. Throws
// FileError where anything is at path already, a symbolic link included, or on any failure.
void WritePrivateFile(const std::string& path, std::string_view bytes);

// Replaces the file at place with bytes: written beside it, synced, given the original's owner,
// group, permission bits, access list and extended attributes, then put in its place in one step.
// Where there is no file at place, the new one gets the permission bits newMode less the umask
// (those of the file the bytes came from, as cp gives them). On any error the original is
// unchanged and nothing is left behind. Where a new file cannot take the original's place as it
// is (its folder takes no new file; the process may not give it the original's owner and group,
// access list or attributes), NotReplaceable is thrown, having written nothing.
//
// expected is the file as the caller last read it (Missing: there was none). Right before the
// new file takes its place, the file there is looked at once more; where it is no longer that
// version of that file, nothing is written and FileChangedMeanwhile is thrown. Returns the status
// of the new file right after, or nothing where another program changed it already.
std::optional<Status> ReplaceWhole(const Place& place, std::span<const std::uint8_t> bytes, const Status& expected,
                                   std::uint32_t newMode);

// now, the status of the file just written as written, or nothing where another program has
// written or replaced it since.
std::optional<Status> IfStillWritten(const Status& now, const Status& written);

// Writes bytes over the existing file at place in place, every write checked, the length made
// theirs, synced, and returns the file's status afterwards. The opened file is first compared
// with expected, as ReplaceWhole does. A failure once the writing began has damageNote added to
// its text.
Status WriteInPlace(const Place& place, std::span<const std::uint8_t> bytes, const std::string& damageNote,
                    const Status& expected);

// Writes bytes, synced and with permission bits mode, as a new file named nameFor(1), or nameFor(2)
// where that exists, and so on up to nameFor(tries); never over an existing file. Returns the
// name taken. Errors name errorPath.
std::string WriteNewFile(std::span<const std::uint8_t> bytes, std::uint32_t mode,
                         const std::function<std::string(int)>& nameFor, int tries, const std::string& errorPath);

// Makes the folder at path, private to the user. Returns 0 where it was made or a folder is
// already there, -1 where something else is, else the platform's error code.
int MakeFolder(const std::string& path);

// Makes the folder at path and every missing folder above it, as mkdir -p does: with the
// permission bits the umask leaves. Returns 0 where they were made or are folders already, -1
// where something that is not a folder stands at path or above it, else the platform's error code.
int MakeFolders(const std::string& path);

// Names of the entries of folder; none where nothing is there yet. Throws FileError where it
// cannot be read: naming the folder (no permission, say), or the part of its path in the way (a
// file, a symbolic link to nothing).
std::vector<std::string> FolderEntries(const std::string& folder);

// Removes the file at path, if it can.
void RemoveFile(const std::string& path);

// Removes the folder at path if it is empty, and if it can.
void RemoveEmptyFolder(const std::string& path);

// What the symbolic link at path points to, as the link says it; nothing where path is no link.
std::optional<std::string> LinkTargetAt(const std::string& path);

// Whether a and b name the same existing file, through links or not.
bool SameFile(const std::string& a, const std::string& b);

// path made absolute, with links and ".." resolved as far as the path exists.
std::string FullPath(const std::string& path);

// The folder where the user's programs keep their data: $XDG_DATA_HOME (an absolute path, as the
// XDG rules have it) or ~/.local/share on POSIX, %LOCALAPPDATA% on Windows. Throws FileError where
// there is none, or where HOME is a relative path.
std::string UserDataFolder();

// The path of a user's text, and back, for std::filesystem.
std::filesystem::path PathOf(const std::string& text);
std::string TextOf(const std::filesystem::path& path);

}  // namespace disk
