// LoadImage and StoreImage: the only places that touch the save file on disk.
#include "file_error.h"
#include "replacement_file.h"
#include "save_image.h"
#include "posix_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void RefuseNonRegular(const struct stat& info, const std::string& path)
{
    if (S_ISDIR(info.st_mode))
        ThrowFileError(EISDIR, path);
    if (!S_ISREG(info.st_mode))
        throw FileError("This is a device or a pipe, not a save file", path);
}

void RefuseTooLarge(std::int64_t size, const std::string& path)
{
    if (size > kMaxSaveSize)
        throw FileError("The file has " + std::to_string(size) +
                            " bytes; the editor loads save files of up to 64 MiB (67108864 bytes)",
                        path);
}

void ReadAll(int fd, ImageBytes& image, const std::string& path)
{
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t count = ::read(fd, image.data() + done, image.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowFileError(errno, path);
        if (count == 0)
            throw FileError("The file became shorter while it was being read", path);
        done += static_cast<std::size_t>(count);
    }
}

void WriteAll(int fd, const ImageBytes& image, const std::string& path)
{
    if (const int error = WriteFully(fd, image.data(), image.size()))
        ThrowFileError(error, path);
}

// The file that a save through path replaces: a symbolic link is followed so that the link
// stays and the file it points to is replaced. A missing file is written anew at path.
std::string ReplacementTarget(const std::string& path)
{
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string target(real);
        std::free(real);
        return target;
    }
    if (errno != ENOENT)
        ThrowFileError(errno, path);
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0)  // a link that points nowhere
        ThrowFileError(ENOENT, path);
    return path;
}

// The file must be writable as it stands, although it is replaced rather than written:
// a read-only save stays refused.
void RefuseUnwritable(const std::string& target, const std::string& path)
{
    UniqueFd probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (probe.get() < 0)
        ThrowFileError(errno, path);
}

}  // namespace

void LoadImage(EditorState& state, const std::string& path, Access access)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        ThrowFileError(errno, path);
    RefuseNonRegular(info, path);

    // O_NONBLOCK: a pipe put in the file's place after the check must not hang the editor.
    const int mode = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    UniqueFd file(::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        ThrowFileError(errno, path);
    if (::fstat(file.get(), &info) != 0)
        ThrowFileError(errno, path);
    RefuseNonRegular(info, path);
    RefuseTooLarge(info.st_size, path);

    ImageBytes image(static_cast<std::size_t>(info.st_size));
    ReadAll(file.get(), image, path);
    if (const int error = file.close())
        ThrowFileError(error, path);

    state.SaveBuf = std::move(image);
    state.SavePath = path;
    state.DiskStamp = {info.st_size, ModifiedNs(info), 0};
}

void StoreImage(const EditorState& state, const std::string& path)
{
    const std::string target = ReplacementTarget(path);
    struct stat original {};
    const bool exists = ::stat(target.c_str(), &original) == 0;
    if (!exists && errno != ENOENT)
        ThrowFileError(errno, path);
    if (exists) {
        RefuseNonRegular(original, path);
        RefuseUnwritable(target, path);
    }

    // A new save gets mode 0666 less the umask; a replaced one its original's mode below.
    ReplacementFile replacement(target, exists ? 0600 : 0666, path);
    WriteAll(replacement.fd(), state.SaveBuf, path);
    if (exists) {
        // Owner and group only where the process may give them; the permission bits always.
        if (::fchown(replacement.fd(), original.st_uid, original.st_gid) != 0 && errno != EPERM && errno != EINVAL)
            ThrowFileError(errno, path);
        if (::fchmod(replacement.fd(), original.st_mode & 07777) != 0)
            ThrowFileError(errno, path);
    }
    if (::fsync(replacement.fd()) != 0)
        ThrowFileError(errno, path);
    replacement.replace();
}

void StoreImageInPlace(const EditorState& state, const std::string& path, const std::string& backup)
{
    const std::string target = ReplacementTarget(path);
    UniqueFd file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        ThrowFileError(errno, path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        ThrowFileError(errno, path);
    RefuseNonRegular(info, path);
    try {
        WriteAll(file.get(), state.SaveBuf, path);
        if (info.st_size != static_cast<off_t>(state.SaveBuf.size()) &&
            ::ftruncate(file.get(), static_cast<off_t>(state.SaveBuf.size())) != 0)
            ThrowFileError(errno, path);
        if (::fsync(file.get()) != 0)
            ThrowFileError(errno, path);
        if (const int error = file.close())
            ThrowFileError(error, path);
    } catch (const FileError& error) {
        throw FileError(std::string(error.what()) +
                            ". The save had to be written in place, as its folder takes no new files, and it may "
                            "now be damaged; its backup holds it as it was:\n" + backup,
                        path);
    }
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
