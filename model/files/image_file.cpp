// LoadImage and StoreImage: the save file on disk, through the disk seam.
#include "image_file.h"

#include "disk.h"
#include "file_error.h"

#include <cstdint>
#include <string>

namespace {

// The size check of both ways to read a save: a file of exactly 67108864 bytes passes, one of
// 67108865 throws.
void RefuseTooLarge(std::int64_t size, const std::string& path)
{
    if (size > kMaxSaveSize)
        throw FileError("The file has " + std::to_string(size) +
                            " bytes; the editor loads save files of up to 64 MiB (67108864 bytes)",
                        path);
}

}  // namespace

disk::Contents ReadSaveFile(const std::string& path, Access access)
{
    return disk::ReadWhole(path, access == Access::ReadWrite, [&](std::int64_t size) { RefuseTooLarge(size, path); });
}

FileRead StableReadSave(const EditorState& state, const std::string& path, Access access,
                        const std::optional<FileStamp>& known)
{
    // Each call of the lambda is a whole read of its own, so the size limit is checked again if
    // the file has grown in between.
    return StableRead(
        path, state.Settle, [&] { return ReadSaveFile(path, access); }, known);
}

FileRead StableReadSave(const EditorState& state, const disk::Place& place, Access access,
                        const std::optional<FileStamp>& known)
{
    // The path goes to StableRead and into the size error; the bytes themselves are read through
    // place.
    const std::string& path = place.path();
    return StableRead(
        path, state.Settle,
        [&] {
            return disk::ReadWhole(place, access == Access::ReadWrite, [&](std::int64_t size) {
                RefuseTooLarge(size, path);
            });
        },
        known);
}

void LoadImage(EditorState& state, const std::string& path, Access access)
{
    // The read is complete before TakeImage changes state, so a read that throws leaves the old
    // image, stamp and path as they were.
    TakeImage(state, path, StableReadSave(state, path, access));
}

void TakeImage(EditorState& state, const std::string& path, FileRead read)
{
    // Taken while read is still whole, as the move below takes its bytes away.
    state.DiskStamp = read.stamp();
    state.FileMode = read.status.mode;
    state.SaveBuf = std::move(read.bytes);
    // Here path may be state.SavePath itself; assigning a string to itself leaves it as it was.
    state.SavePath = path;
}

std::optional<disk::Status> StoreImage(const EditorState& state, const disk::Place& place, const disk::Status& expected)
{
    // As state is const, DiskStamp still tells of the version before the store; RenewDiskStamp
    // brings it up to date from the status returned here.
    return disk::ReplaceWhole(place, state.SaveBuf, expected, state.FileMode);
}

std::optional<disk::Status> StoreImage(const EditorState& state, const std::string& path, const disk::Status& expected)
{
    return StoreImage(state, disk::Place(path), expected);
}

disk::Status StoreImageInPlace(const EditorState& state, const disk::Place& place, const std::string& backup,
                               const disk::Status& expected)
{
    // The text is a tail for an error message, hence its leading full stop; it ends with the
    // backup's path on a line of its own.
    return disk::WriteInPlace(place, state.SaveBuf,
                              ". The save had to be written in place, as no new file could take its place as it is, "
                              "and it may now be damaged; its backup holds it as it was:\n" +
                                  backup,
                              expected);
}

bool SameFile(const std::string& a, const std::string& b)
{
    return disk::SameFile(a, b);
}
