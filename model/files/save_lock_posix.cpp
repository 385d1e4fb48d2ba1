// The lock is an advisory flock() on a lock file of the save's own, in a folder only the user may
// enter: $XDG_RUNTIME_DIR/o3edit, else /tmp/o3edit-<uid>. Not on the save itself: flock() asks
// for no more than a way to open the file, so anyone who may read a save could hold its lock,
// and an fcntl() write lock, which wants a descriptor open for writing, is still held up by any
// reader's read lock. Where the user has no such folder of their own, a Save takes no lock: the
// last look at the file on disk still guards it. The lock file goes when its Save ends.
#include "save_lock.h"

#include "content_hash.h"
#include "file_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the folder name in the folder at, made private to the user where it is missing; -1
// unless it is a real folder (no link) of the user's that no one else may write.
int OpenPrivateFolder(int at, const char* name)
{
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return -1;
    const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (folder >= 0 && ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0)
        return folder;
    if (folder >= 0)
        ::close(folder);
    return -1;
}

// The folder of the user's lock files, or nothing where the user has none to themselves.
std::optional<std::string> LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const int base = OpenPrivateFolder(AT_FDCWD, runtime);
        if (base >= 0) {
            const int folder = OpenPrivateFolder(base, "o3edit");
            ::close(base);
            if (folder >= 0) {
                ::close(folder);
                return std::string(runtime) + "/o3edit";
            }
        }
    }
    std::string shared = "/tmp/o3edit-" + std::to_string(::geteuid());
    const int folder = OpenPrivateFolder(AT_FDCWD, shared.c_str());
    if (folder < 0)
        return std::nullopt;
    ::close(folder);
    return shared;
}

// The lock file of the save at path, one name for every way to reach it; nothing where there is
// no place for it.
std::optional<std::string> LockFileOf(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    const std::string whole(real);
    std::free(real);
    const std::optional<std::string> folder = LockFolder();
    if (!folder)
        return std::nullopt;
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.lock",
                  static_cast<unsigned long long>(
                      ContentHash({reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()})));
    return *folder + name;
}

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

SaveLock::SaveLock(const std::string& path, std::chrono::milliseconds wait) : handle_(-1)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    const std::optional<std::string> file = LockFileOf(path);
    if (!file)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = ::open(file->c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before removes the file before it lets go: lock the one there now.
            struct stat locked {};
            struct stat there {};
            if (::fstat(fd, &locked) == 0 && ::lstat(file->c_str(), &there) == 0 && SameInode(locked, there)) {
                handle_ = fd;
                file_ = *file;
                return;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR)
            return;  // a file system without locks: the check on disk still guards the Save
        if (std::chrono::steady_clock::now() >= deadline)
            throw FileError("Another program is saving this file just now; nothing was written. Try again", path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SaveLock::~SaveLock()
{
    if (handle_ < 0)
        return;
    ::unlink(file_.c_str());  // first, so that no one locks this file once it is let go
    ::close(static_cast<int>(handle_));
}
