// The save image: the whole file read into memory, written back whole, and the four field
// accessors through which everything else reads and patches it.
//
// Every access goes through one bounds check: nothing outside 0 .. SaveSize-1 is ever read or
// written. A refused access throws FileError naming the offset, the file's size and the file.
#pragma once

#include "disk.h"
#include "editor_state.h"

#include <cstdint>
#include <string>

// Largest file LoadImage accepts; a larger one is refused.
inline constexpr std::int64_t kMaxSaveSize = std::int64_t{64} * 1024 * 1024;

// How a file is opened for a Load: an editor refuses a save it could not write back.
enum class Access { ReadWrite, ReadOnly };

// Reads the regular file at path whole, refusing what LoadImage refuses.
disk::Contents ReadSaveFile(const std::string& path, Access access);

// Reads the regular file at path whole into fresh memory, then makes it the image and path
// the SavePath, and records the file's size and modification time in DiskStamp (its hash is
// the caller's to add). Refuses folders, devices and pipes, files over kMaxSaveSize and, for
// ReadWrite, files that may not be written. On any error state is unchanged.
void LoadImage(EditorState& state, const std::string& path, Access access = Access::ReadWrite);

// Replaces the file at path (the file a symbolic link points to) with the image: writes a
// temporary file beside it, syncs it, gives it the original's permissions and owner, and renames
// it over the original. On any error the original is unchanged and no temporary file is left.
void StoreImage(const EditorState& state, const std::string& path);

// Writes the image over the file at path in place, for a save whose folder takes no new file:
// every write checked, the length made the image's, synced. Only after backup of the file was
// made; a failure part way says that the file may be damaged and names backup.
void StoreImageInPlace(const EditorState& state, const std::string& path, const std::string& backup);

// Whether a and b name the same existing file, through links or not.
bool SameFile(const std::string& a, const std::string& b);

// Throws FileError unless bytes position .. position+width-1 all lie inside the image.
void CheckRange(const EditorState& state, std::int64_t position, std::int64_t width);

// Little-endian two's complement fields; readers sign-extend, writers store the low bits and
// note in FileBytes what the file held where they write.
std::int16_t ReadInt16(const EditorState& state, std::int64_t position);
std::int32_t ReadInt32(const EditorState& state, std::int64_t position);
void WriteInt16(EditorState& state, std::int64_t position, std::int16_t value);
void WriteInt32(EditorState& state, std::int64_t position, std::int32_t value);
