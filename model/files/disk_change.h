// Whether someone else changed a save on disk: the file as a Save reads it, judged by its content
// against the version the editor last loaded or saved (DiskStamp), and that stamp renewed.
#pragma once

#include "disk.h"
#include "editor_state.h"

#include <cstdint>
#include <optional>

enum class DiskChange {
    None,     // the file holds what was last loaded or saved
    Changed,  // someone else wrote it
    Gone,     // it is no longer there
};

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

// Records the file at SavePath, which the editor has just written with the image, as DiskStamp:
// written is its status right after, or nothing where another program changed it already (then
// only what it was written with is known).
void RenewDiskStamp(EditorState& state, const std::optional<disk::Status>& written);
