// The save image on disk: read whole into memory by the stable read, written back whole, through
// the disk seam.
#pragma once

#include "disk.h"
#include "editor_state.h"
#include "stable_read.h"

#include <cstdint>
#include <optional>
#include <string>

// Largest file LoadImage accepts; a larger one is refused.
inline constexpr std::int64_t kMaxSaveSize = std::int64_t{64} * 1024 * 1024;

// How a file is opened for a Load: an editor refuses a save it could not write back.
enum class Access { ReadWrite, ReadOnly };

// Reads the regular file at path whole, once, refusing what LoadImage refuses.
disk::Contents ReadSaveFile(const std::string& path, Access access);

// Reads the save at path whole by the stable read, as state.Settle says; known as StableRead's.
FileRead StableReadSave(const EditorState& state, const std::string& path, Access access,
                        const std::optional<FileStamp>& known = {});

// The same for the save at place, read through no link.
FileRead StableReadSave(const EditorState& state, const disk::Place& place, Access access,
                        const std::optional<FileStamp>& known);

// Reads the regular file at path whole into fresh memory by the stable read (state.Settle), then
// makes it the image and path the SavePath, and records the version read as DiskStamp. Refuses
// folders, devices and pipes, files over kMaxSaveSize and, for ReadWrite, files that may not be
// written, and a file that another program keeps writing (FileBeingWritten). On any error state
// is unchanged.
void LoadImage(EditorState& state, const std::string& path, Access access = Access::ReadWrite);

// Makes read (a trusted read of the file at path) the image, path the SavePath, the version
// read DiskStamp and its permission bits FileMode.
void TakeImage(EditorState& state, const std::string& path, FileRead read);

// Replaces the file at place with the image: writes a temporary file beside it, syncs it, gives
// it the original's owner, group, permissions, access list and attributes, and renames it over
// the original, unless the file there is no longer the version expected (FileChangedMeanwhile);
// a file made anew gets FileMode less the umask. Where a new file cannot be the save as it is,
// throws NotReplaceable. On any error the original is unchanged and no temporary file is left.
// Returns the new file's status, as disk::ReplaceWhole.
std::optional<disk::Status> StoreImage(const EditorState& state, const disk::Place& place,
                                       const disk::Status& expected);

// The same for the file at path, the file a symbolic link there points to.
std::optional<disk::Status> StoreImage(const EditorState& state, const std::string& path, const disk::Status& expected);

// Writes the image over the file at place in place, for a save that no new file can replace:
// every write checked, the length made the image's, synced; nothing where the file is no longer
// the version expected (FileChangedMeanwhile). Only after backup of the file was made; a failure
// part way says that the file may be damaged and names backup. Returns the file's status after.
disk::Status StoreImageInPlace(const EditorState& state, const disk::Place& place, const std::string& backup,
                               const disk::Status& expected);

// Whether a and b name the same existing file, through links or not.
bool SameFile(const std::string& a, const std::string& b);
