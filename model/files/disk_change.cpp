/*
 * Ties the save on disk to DiskStamp by size and content hash, so a new time alone never counts as
 * a change.
 */
#include "disk_change.h"

#include "content_hash.h"
#include "image_file.h"
#include "stable_read.h"

#include <utility>

DiskFile ReadDiskFile(const EditorState& state, const disk::Place& place)
{
    // Only Missing ends here; a link is Other and goes on to the read, which refuses it.
    if (disk::StatusOf(place).kind == disk::Kind::Missing)
        return {};
    FileRead file = StableReadSave(state, place, Access::ReadWrite, state.DiskStamp);
    return {true, std::move(file.bytes), file.status, file.hash};
}

DiskChange ChangeOf(const DiskFile& disk, const FileStamp& stamp)
{
    if (!disk.exists)
        return DiskChange::Gone;
    const auto size = static_cast<std::int64_t>(disk.bytes.size());
    return size == stamp.size && disk.hash == stamp.hash ? DiskChange::None : DiskChange::Changed;
}

bool AdoptSameContent(EditorState& state, const FileStamp& disk)
{
    if (disk.size != state.DiskStamp.size || disk.hash != state.DiskStamp.hash)
        return false;
    // The whole stamp is taken, since its other fields may differ.
    state.DiskStamp = disk;
    return true;
}

void RenewDiskStamp(EditorState& state, const std::optional<disk::Status>& written)
{
    // SaveBuf must still hold the bytes just written.
    const std::uint64_t hash = ContentHash(state.SaveBuf);
    if (written) {
        state.DiskStamp = StampOf(*written, hash);
    } else {
        // Cleared first, so nothing of the previous version's status survives; ChangeOf needs only
        // size and hash.
        state.DiskStamp = {};
        state.DiskStamp.size = SaveSize(state);
        state.DiskStamp.hash = hash;
    }
}
