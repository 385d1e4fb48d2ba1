/*
 * Judges file versions by comparing statuses the caller has already taken, so the platform code
 * shares one set of rules; only the link query goes to the file system itself.
 */
#include "disk.h"

#include "file_error.h"

#include <system_error>

namespace disk {

void RefuseNonRegular(const Status& status, const std::string& path)
{
    if (status.kind == Kind::Folder)
        throw FileError("This is a folder, not a file", path);
    if (status.kind != Kind::File)
        throw FileError("This is a device or a pipe, not a save file", path);
}

bool SameStatus(const Status& a, const Status& b)
{
    // The mode is not compared, but on POSIX a chmod moves changedNs and so still makes another
    // version.
    return a.kind == b.kind && a.device == b.device && a.fileId == b.fileId && a.size == b.size &&
           a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

std::optional<Status> IfStillWritten(const Status& now, const Status& written)
{
    // changedNs is left out: linking or renaming the new file into place can move it after written
    // was taken.
    if (now.device != written.device || now.fileId != written.fileId || now.size != written.size ||
        now.modifiedNs != written.modifiedNs)
        return std::nullopt;
    return now;
}

void RefuseChangedSince(const Status& now, const Status& expected, const std::string& path)
{
    if (!SameStatus(now, expected))
        throw FileChangedMeanwhile("The file changed on disk just before it was to be replaced; nothing was written",
                                   path);
}

std::optional<std::string> LinkTargetAt(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(PathOf(path), error)))
        return std::nullopt;
    const std::filesystem::path target = std::filesystem::read_symlink(PathOf(path), error);
    // An unreadable link gives an empty text, not nothing, so it still counts as a link.
    return error ? std::string() : TextOf(target);
}

}  // namespace disk
