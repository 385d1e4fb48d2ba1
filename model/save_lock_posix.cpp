// The lock is an advisory flock() on the save file itself. A Save replaces the file by renaming,
// so a waiter that finally gets the lock of the replaced file looks again and locks the new one.
#include "save_lock.h"

#include "file_error.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

SaveLock::SaveLock(const std::string& path, std::chrono::milliseconds wait) : handle_(-1)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
            return;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;  // the read that follows reports why
        struct stat locked {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && SameInode(locked, named)) {
                handle_ = fd;
                return;
            }
            ::close(fd);  // replaced meanwhile: lock the file that is there now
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
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));  // releases the lock
}
