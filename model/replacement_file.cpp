/*
 * Writes a new file beside its target and gives it the final name in one step. The constructor
 * opens either an unnamed file or, where that fails, one with a hidden name; temporaryName_
 * records which, and both replace() and publishAs() branch on it. The caller writes and syncs
 * through fd() first, then calls one of the two once, as success closes the descriptor.
 */
#include "replacement_file.h"

#include "file_error.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Unnamed files can be linked into a folder through /proc without privileges.
bool CanLinkUnnamedFiles()
{
    // Asked before the file is opened: without /proc, an unnamed file could be written but not
    // named by the linkat calls below.
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Sets apart a folder that takes no new files, the case StoreImageInPlace serves, from errors such
// as a full disk.
[[noreturn]] void ThrowCreateError(int error, const std::string& path)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        throw FolderRefusesNewFiles(ErrorText(error), path);
    ThrowFileError(error, path);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target, mode_t mode, const std::string& path)
    : target_(target), path_(path)
{
    const auto slash = target.rfind('/');
    // Keeps the slash, so that folder_ plus a name is a path: "/a/b" gives "/a/", "/b" gives "/"
    // and "b" gives "".
    folder_ = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);

    if (CanLinkUnnamedFiles()) {
        file_ = UniqueFd(::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file_.get() >= 0)
            return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)  // else: the file system has none
            ThrowCreateError(errno, path_);
    }
    const int error = nameFreshly([&](const std::string& name) {
        // O_EXCL turns a taken name into EEXIST, on which nameFreshly tries another. file_ holds
        // -1 before each attempt, so the assignment closes nothing and errno survives.
        file_ = UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        return file_.get() >= 0;
    });
    if (error != 0)
        ThrowCreateError(error, path_);
}

ReplacementFile::~ReplacementFile()
{
    if (!temporaryName_.empty())
        ::unlink(temporaryName_.c_str());
}

int ReplacementFile::nameFreshly(const std::function<bool(const std::string&)>& create)
{
    // At most 1 + 200 + 8 bytes and 10 digits, 219 in all, within the usual limit of 255.
    const std::string hidden = folder_ + "." + target_.substr(folder_.size(), 200) + ".o3edit-";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hidden + std::to_string(random());
        if (create(name)) {
            // Set only once create has made the file, so the destructor cannot remove someone
            // else's.
            temporaryName_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void ReplacementFile::replace()
{
    // linkat cannot replace an existing file, so an unnamed one takes a hidden name first and
    // rename does the replacing.
    if (temporaryName_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        const int error = nameFreshly([&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
        if (error != 0)
            ThrowFileError(error, path_);
    }
    // Closed before the rename: if close reports an error, the target still has its old content.
    if (const int error = file_.close())
        ThrowFileError(error, path_);
    if (::rename(temporaryName_.c_str(), target_.c_str()) != 0)
        ThrowFileError(errno, path_);
    temporaryName_.clear();
    closeAndSyncFolder();
}

// Uses link rather than rename, since link fails on an existing name in the same step that would
// create it; a separate check would leave a gap.
bool ReplacementFile::publishAs(const std::string& target)
{
    if (temporaryName_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                return false;
            ThrowFileError(errno, path_);
        }
    } else {
        if (::link(temporaryName_.c_str(), target.c_str()) != 0) {
            if (errno == EEXIST)
                return false;
            ThrowFileError(errno, path_);
        }
        ::unlink(temporaryName_.c_str());
        temporaryName_.clear();
    }
    closeAndSyncFolder();
    return true;
}

void ReplacementFile::closeAndSyncFolder()
{
    // replace() has closed the file by now; publishAs() has not, as its /proc path needs the open
    // descriptor.
    if (file_.get() >= 0) {
        if (const int error = file_.close())
            ThrowFileError(error, path_);
    }
    // Makes the new name itself durable.
    UniqueFd folder(::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        ThrowFileError(errno, path_);
    if (::fsync(folder.get()) != 0 && errno != EINVAL)  // EINVAL: the file system cannot sync folders
        ThrowFileError(errno, path_);
}
