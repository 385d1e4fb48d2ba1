// The backup folder on POSIX systems: looked at with lstat and opened with O_NOFOLLOW, its
// entries with fstatat(AT_SYMLINK_NOFOLLOW) from the folder opened.
#include "backup_folder.h"

#include "disk.h"
#include "error_text.h"
#include "file_error.h"
#include "folder_entries_posix.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disk {
namespace {

void RefuseShared(const struct stat& info, const std::string& path)
{
    const std::string reason = "This folder is not safe for backups: ";
    if (S_ISLNK(info.st_mode))
        throw SharedFolder(reason + "it is a symbolic link, which may lead anywhere", path);
    if (!S_ISDIR(info.st_mode))
        throw FileError("This is a file, not a folder", path);
    // Root's folders are safe for everyone: whoever could plant a link in one could do anything.
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        throw SharedFolder(reason + "it belongs to another user", path);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw SharedFolder(reason + "other users may write in it", path);
}

}  // namespace

void RefuseSharedFolder(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        ThrowFileError(errno, path);
    RefuseShared(info, path);
}

std::vector<FolderFile> FilesInPrivateFolder(const std::string& folder,
                                             const std::function<bool(const std::string&)>& wanted)
{
    struct stat seen {};
    if (::lstat(folder.c_str(), &seen) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            ThrowFileError(errno, folder);
        FolderEntries(folder);  // throws for the part of the path in the way
        return {};
    }
    RefuseShared(seen, folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(errno, folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(fd), &::closedir);
    if (!entries) {
        const int error = errno;
        ::close(fd);
        ThrowFileError(error, folder);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        ThrowFileError(errno, folder);
    RefuseShared(opened, folder);  // what was opened, should the path have changed meanwhile

    std::vector<FolderFile> files;
    EachEntry(entries.get(), folder, [&](std::string_view entry) {
        const std::string name(entry);
        if (!wanted(name))
            return;
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            files.push_back(
                {name, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
    });
    return files;
}

std::string TrueCase(const std::string& path)
{
    return path;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a == b;
}

}  // namespace disk
