// The disk on POSIX systems.
#include "disk.h"

#include "error_text.h"
#include "file_error.h"
#include "folder_entries_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace disk {
namespace {

namespace fs = std::filesystem;

// Owns a file descriptor. close() reports the error that a destructor would drop.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }

    // Closes the descriptor; returns 0 or the error code.
    int close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_;
};

std::int64_t Nanoseconds(const struct timespec& time)
{
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

Status StatusFrom(const struct stat& info)
{
    const Kind kind = S_ISREG(info.st_mode) ? Kind::File : S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
    return {kind,
            info.st_size,
            Nanoseconds(info.st_mtim),
            Nanoseconds(info.st_ctim),
            static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint32_t>(info.st_mode & 07777)};
}

// Where a file is reached: a folder (AT_FDCWD for the working folder) and a name in it, and
// whether a symbolic link there is followed. path names it in errors.
struct Where {
    int folder;
    const char* name;
    bool followLinks;
    const std::string& path;

    int statFlags() const { return followLinks ? 0 : AT_SYMLINK_NOFOLLOW; }
    int openFlags() const { return followLinks ? 0 : O_NOFOLLOW; }
};

Where WhereOf(const std::string& path)
{
    return {AT_FDCWD, path.c_str(), true, path};
}

// The status of what is there now, Missing where nothing is.
Status StatusOrMissing(const Where& where)
{
    struct stat info {};
    if (::fstatat(where.folder, where.name, &info, where.statFlags()) == 0)
        return StatusFrom(info);
    if (errno != ENOENT)
        ThrowFileError(errno, where.path);
    return {};
}

[[noreturn]] void ThrowLinkAppeared(const std::string& path)
{
    throw FileError(
        "A symbolic link has taken this save's place since it was found; it is not followed, and "
        "nothing was written",
        path);
}

// Opens the file there with flags; a link where none is followed is refused by name.
UniqueFd OpenAt(const Where& where, int flags)
{
    UniqueFd file(::openat(where.folder, where.name, flags | where.openFlags() | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == ELOOP && !where.followLinks)
            ThrowLinkAppeared(where.path);
        ThrowFileError(errno, where.path);
    }
    return file;
}

// Writes size bytes from data to fd, however many calls that takes. Returns 0 or the error code.
int WriteFully(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::write(fd, data + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path)
{
    if (const int error = WriteFully(fd, bytes.data(), bytes.size()))
        ThrowFileError(error, path);
}

// Asks for large pages behind the whole large pages of a block not yet touched: a save is read
// into fresh memory, and one fault per 4 KiB page costs more than the read. Only a hint.
void PreferLargePages(ImageBytes& image)
{
    const std::size_t skip = (kLargePageBytes - reinterpret_cast<std::uintptr_t>(image.data()) % kLargePageBytes) %
                             kLargePageBytes;
    if (skip >= image.size())
        return;
    const std::size_t whole = (image.size() - skip) / kLargePageBytes * kLargePageBytes;
    if (whole > 0)
        ::madvise(image.data() + skip, whole, MADV_HUGEPAGE);
}

// Fills image from fd. Returns false where the file ended first: it was cut meanwhile.
bool ReadAll(int fd, ImageBytes& image, const std::string& path)
{
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t count = ::read(fd, image.data() + done, image.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowFileError(errno, path);
        if (count == 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Unnamed files can be linked into a folder through /proc without privileges.
bool CanLinkUnnamedFiles()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

[[noreturn]] void ThrowCreateError(int error, const std::string& path)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        throw NotReplaceable("The folder of this save takes no new files", ErrorText(error), path);
    // A file system the system itself makes (/proc, /sys) has files that cannot be replaced.
    const fs::path folder = fs::path(path).parent_path();
    struct stat info {};
    if (error == ENOENT && ::stat(folder.empty() ? "." : folder.c_str(), &info) == 0)
        throw FileError("This file cannot be replaced: its folder takes no new files", path);
    ThrowFileError(error, path);
}

// The new content of a file, written beside it in its folder and then renamed over it, so that
// the file is at every moment either wholly old or wholly new.
//
// Where the system allows, the file has no name while it is written (O_TMPFILE): a save killed
// part way leaves nothing behind. It gets a hidden name only just before the rename. Until
// replace() succeeds, the destructor removes whatever was created.
class ReplacementFile {
public:
    // A new file in folder (held open by the caller) for the file named name there, with mode
    // (less the umask). Errors name path; a folder that refuses new files throws NotReplaceable.
    ReplacementFile(int folder, std::string name, mode_t mode, const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int fd() const { return file_.get(); }

    // Names the file if need be, closes it, runs check (which throws to stop) right before it
    // renames the file over name, and syncs the folder.
    void replace(const std::function<void()>& check);

    // Gives the file the name other in the folder instead, never replacing a file of that name:
    // false, with nothing changed, when one exists. Closes the file and syncs the folder on success.
    bool publishAs(const std::string& other);

private:
    void closeAndSyncFolder();

    // Gives the file a fresh hidden name beside name through create, which returns false with
    // errno set when it cannot. Returns 0 or the error.
    int nameFreshly(const std::function<bool(const std::string&)>& create);

    int folder_;
    std::string name_;
    std::string path_;  // the user's name of the file, for errors
    UniqueFd file_;
    std::string temporaryName_;  // empty while the file has none
};

ReplacementFile::ReplacementFile(int folder, std::string name, mode_t mode, const std::string& path)
    : folder_(folder), name_(std::move(name)), path_(path)
{
    if (CanLinkUnnamedFiles()) {
        file_ = UniqueFd(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file_.get() >= 0)
            return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)  // else: the file system has none
            ThrowCreateError(errno, path_);
    }
    const int error = nameFreshly([&](const std::string& hidden) {
        file_ = UniqueFd(::openat(folder_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        return file_.get() >= 0;
    });
    if (error != 0)
        ThrowCreateError(error, path_);
}

ReplacementFile::~ReplacementFile()
{
    if (!temporaryName_.empty())
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
}

int ReplacementFile::nameFreshly(const std::function<bool(const std::string&)>& create)
{
    // Appended, not "." + ...: GCC 12 warns falsely (-Wrestrict) on that sum in a Release build.
    std::string hidden = ".";
    hidden.append(name_, 0, 200).append(".o3edit-");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hidden + std::to_string(random());
        if (create(name)) {
            temporaryName_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void ReplacementFile::replace(const std::function<void()>& check)
{
    if (temporaryName_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        const int error = nameFreshly([&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
        if (error != 0)
            ThrowFileError(error, path_);
    }
    if (const int error = file_.close())
        ThrowFileError(error, path_);
    check();
    // In a shared folder with the sticky bit (mode 1777) only the file's owner may replace it,
    // though anyone may write it: that folder takes no new file in the save's place. The rename
    // replaces the name itself, whatever is there: a link put there meanwhile is not followed.
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0)
        ThrowCreateError(errno, path_);
    temporaryName_.clear();
    closeAndSyncFolder();
}

bool ReplacementFile::publishAs(const std::string& other)
{
    if (temporaryName_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        if (::linkat(AT_FDCWD, self.c_str(), folder_, other.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                return false;
            ThrowFileError(errno, path_);
        }
    } else {
        if (::linkat(folder_, temporaryName_.c_str(), folder_, other.c_str(), 0) != 0) {
            if (errno == EEXIST)
                return false;
            ThrowFileError(errno, path_);
        }
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
    closeAndSyncFolder();
    return true;
}

void ReplacementFile::closeAndSyncFolder()
{
    if (file_.get() >= 0) {
        if (const int error = file_.close())
            ThrowFileError(error, path_);
    }
    // Makes the new name itself durable. EINVAL: the file system cannot sync folders; EBADF: the
    // folder could only be held, not read, so it cannot be synced from here.
    if (::fsync(folder_) != 0 && errno != EINVAL && errno != EBADF)
        ThrowFileError(errno, path_);
}

// Opens folder to work in it: for reading where the user may, else only to hold it (O_PATH),
// which is enough to reach the files in it. -1 with errno set where it cannot.
int OpenFolder(const std::string& folder)
{
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened >= 0 || errno != EACCES)
        return opened;
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A file's access list, as an extended attribute: its mode's group bits are the list's mask.
constexpr const char* kAccessList = "system.posix_acl_access";

// Gives copy every extended attribute of original, its access list among them, and takes from
// copy an access list that original lacks (one inherited from the folder's default). Throws
// NotReplaceable where copy cannot have them.
void CopyAttributes(int original, int copy, const std::string& path)
{
    const auto names = [&](int fd) {
        std::string list;
        for (;;) {
            const ssize_t size = ::flistxattr(fd, nullptr, 0);
            if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
                return std::vector<std::string>{};  // no attributes on this file system
            if (size < 0)
                ThrowFileError(errno, path);
            list.resize(static_cast<std::size_t>(size));
            const ssize_t got = ::flistxattr(fd, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE)  // ERANGE: one was added meanwhile
                ThrowFileError(errno, path);
        }
        std::vector<std::string> all;
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            all.push_back(list.substr(at, end - at));
            at = end == std::string::npos ? list.size() : end + 1;
        }
        return all;
    };
    const auto refuse = [&](const std::string& name) {
        const int error = errno;
        throw NotReplaceable("A new file in this save's place could not be given its " +
                                 (name == kAccessList ? std::string("access list") : "extended attribute " + name),
                             ErrorText(error), path);
    };
    const std::vector<std::string> kept = names(original);
    for (const std::string& name : kept) {
        std::string value;
        ssize_t size = 0;
        do {
            size = ::fgetxattr(original, name.c_str(), nullptr, 0);
            if (size >= 0) {
                value.resize(static_cast<std::size_t>(size));
                size = ::fgetxattr(original, name.c_str(), value.data(), value.size());
            }
        } while (size < 0 && errno == ERANGE);  // it grew meanwhile
        if (size < 0)
            ThrowFileError(errno, path);
        value.resize(static_cast<std::size_t>(size));
        if (::fsetxattr(copy, name.c_str(), value.data(), value.size(), 0) != 0)
            refuse(name);
    }
    if (std::find(kept.begin(), kept.end(), kAccessList) == kept.end() && ::fremovexattr(copy, kAccessList) != 0 &&
        errno != ENODATA && errno != ENOTSUP)
        refuse(kAccessList);
}

// Where opendir finds nothing at folder, or a part of its path that is no folder: throws
// FileError naming the first part in the way, a file or a symbolic link to nothing; returns
// where the path simply ends in what is not there yet.
void RefuseWhatIsInTheWay(const std::string& folder)
{
    fs::path part;
    for (const fs::path& element : fs::path(folder)) {
        part /= element;
        struct stat link {};
        if (::lstat(part.c_str(), &link) != 0) {
            if (errno == ENOENT)
                return;
            ThrowFileError(errno, part.string());
        }
        struct stat target = link;
        if (S_ISLNK(link.st_mode) && ::stat(part.c_str(), &target) != 0) {
            if (errno == ENOENT)
                throw FileError("This is a symbolic link to something that is not there", part.string());
            ThrowFileError(errno, part.string());
        }
        if (!S_ISDIR(target.st_mode))
            throw FileError("This is a file, not a folder", part.string());
    }
}

}  // namespace

struct Place::Held {
    UniqueFd folder;
    std::string name;

    Where where(const std::string& path) const { return {folder.get(), name.c_str(), false, path}; }
};

Place::Place(const std::string& path) : path_(path), held_(std::make_unique<Held>())
{
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        file_ = real;
        std::free(real);
    } else {
        if (errno != ENOENT)
            ThrowFileError(errno, path);
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0)  // a link that points nowhere
            ThrowFileError(ENOENT, path);
        // No file yet: the links of its folder's path are followed, and its name kept.
        const fs::path named(path);
        const std::string parent = named.has_parent_path() ? named.parent_path().string() : ".";
        char* folder = ::realpath(parent.c_str(), nullptr);
        if (!folder)
            ThrowFileError(errno, path);
        file_ = (fs::path(folder) / named.filename()).string();
        std::free(folder);
    }
    const std::size_t slash = file_.rfind('/');
    held_->name = file_.substr(slash + 1);
    held_->folder = UniqueFd(OpenFolder(slash == 0 ? "/" : file_.substr(0, slash)));
    if (held_->folder.get() < 0)
        ThrowFileError(errno, path);
}

Place::~Place() = default;

Status StatusOf(const std::string& path)
{
    return StatusOrMissing(WhereOf(path));
}

Status StatusOf(const Place& place)
{
    return StatusOrMissing(place.held().where(place.path()));
}

namespace {

Contents ReadWholeAt(const Where& where, bool forWriting, const std::function<void(std::int64_t)>& checkSize)
{
    const std::string& path = where.path;
    struct stat info {};
    if (::fstatat(where.folder, where.name, &info, where.statFlags()) != 0)
        ThrowFileError(errno, path);
    if (S_ISLNK(info.st_mode))
        ThrowLinkAppeared(path);
    RefuseNonRegular(StatusFrom(info), path);

    // O_NONBLOCK: a pipe put in the file's place after the check must not hang the editor.
    UniqueFd file = OpenAt(where, (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    if (::fstat(file.get(), &info) != 0)
        ThrowFileError(errno, path);
    const Status status = StatusFrom(info);
    RefuseNonRegular(status, path);
    checkSize(status.size);

    ImageBytes bytes(static_cast<std::size_t>(status.size));
    PreferLargePages(bytes);
    const bool whole = ReadAll(file.get(), bytes, path);
    // Written meanwhile (the same descriptor), or replaced by a rename (the name).
    struct stat after {};
    if (::fstat(file.get(), &after) != 0)
        ThrowFileError(errno, path);
    const bool steady = whole && SameStatus(StatusFrom(after), status) && SameStatus(StatusOrMissing(where), status);
    if (const int error = file.close())
        ThrowFileError(error, path);
    return {std::move(bytes), status, steady};
}

}  // namespace

Contents ReadWhole(const std::string& path, bool forWriting, const std::function<void(std::int64_t)>& checkSize)
{
    return ReadWholeAt(WhereOf(path), forWriting, checkSize);
}

Contents ReadWhole(const Place& place, bool forWriting, const std::function<void(std::int64_t)>& checkSize)
{
    return ReadWholeAt(place.held().where(place.path()), forWriting, checkSize);
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit)
{
    // O_NOFOLLOW: a link is refused, not followed; O_NONBLOCK: a pipe does not hang the open.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            throw FileError("This is a symbolic link, not a file", path);
        ThrowFileError(errno, path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        ThrowFileError(errno, path);
    if (S_ISDIR(info.st_mode))
        throw FileError("This is a folder, not a file", path);
    if (!S_ISREG(info.st_mode))
        throw FileError("This is a device or a pipe, not a file", path);
    std::string text(limit + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::read(file.get(), text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowFileError(errno, path);
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    if (done > limit)
        throw FileError("The file is longer than " + std::to_string(limit) + " bytes", path);
    text.resize(done);
    return text;
}

void WritePrivateFile(const std::string& path, std::string_view bytes)
{
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (file.get() < 0)
        ThrowFileError(errno, path);
    WriteAll(file.get(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path);
    if (::fsync(file.get()) != 0)
        ThrowFileError(errno, path);
    if (const int error = file.close())
        ThrowFileError(error, path);
}

std::optional<Status> ReplaceWhole(const Place& place, std::span<const std::uint8_t> bytes, const Status& expected,
                                   std::uint32_t newMode)
{
    const std::string& path = place.path();
    const Where where = place.held().where(path);
    // The file replaced, open to read its attributes; it must be writable as it stands, although
    // it is replaced: a read-only save stays refused.
    UniqueFd original;
    struct stat originalInfo {};
    if (expected.kind != Kind::Missing) {
        const Status now = StatusOrMissing(where);
        RefuseChangedSince(now, expected, path);
        RefuseNonRegular(now, path);
        original = OpenAt(where, O_WRONLY | O_NONBLOCK);
        if (::fstat(original.get(), &originalInfo) != 0)
            ThrowFileError(errno, path);
        RefuseNonRegular(StatusFrom(originalInfo), path);
        RefuseChangedSince(StatusFrom(originalInfo), expected, path);
    }

    // A new save gets the mode of the file it comes from less the umask; a replaced one its
    // original's owner, group, attributes and mode below.
    const int folder = place.held().folder.get();
    ReplacementFile replacement(folder, place.held().name,
                                original.get() >= 0 ? 0600 : static_cast<mode_t>(newMode & 0777), path);
    WriteAll(replacement.fd(), bytes, path);
    if (original.get() >= 0) {
        // Whoever may not give the new file the save's owner and group must not take the save over.
        if (::fchown(replacement.fd(), originalInfo.st_uid, originalInfo.st_gid) != 0) {
            if (errno == EPERM || errno == EINVAL)
                throw NotReplaceable(
                    "A new file in this save's place could not be given its owner and group, as "
                    "only they or root may",
                    ErrorText(errno), path);
            ThrowFileError(errno, path);
        }
        CopyAttributes(original.get(), replacement.fd(), path);
        if (::fchmod(replacement.fd(), originalInfo.st_mode & 07777) != 0)
            ThrowFileError(errno, path);
        if (const int error = original.close())
            ThrowFileError(error, path);
    }
    if (::fsync(replacement.fd()) != 0)
        ThrowFileError(errno, path);
    struct stat written {};
    if (::fstat(replacement.fd(), &written) != 0)
        ThrowFileError(errno, path);

    if (expected.kind == Kind::Missing) {
        // A file that appeared meanwhile is never replaced: the link fails instead.
        if (!replacement.publishAs(place.held().name))
            throw FileChangedMeanwhile(
                "The file appeared on disk just before it was to be written; nothing was written", path);
    } else {
        // The last look, as close to the rename as the system allows: the status of what the
        // rename replaces, a link not followed, which must be the very file read.
        replacement.replace([&] { RefuseChangedSince(StatusOrMissing(where), expected, path); });
    }
    return IfStillWritten(StatusOrMissing(where), StatusFrom(written));
}

Status WriteInPlace(const Place& place, std::span<const std::uint8_t> bytes, const std::string& damageNote,
                    const Status& expected)
{
    const std::string& path = place.path();
    UniqueFd file = OpenAt(place.held().where(path), O_WRONLY | O_NONBLOCK);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        ThrowFileError(errno, path);
    RefuseNonRegular(StatusFrom(info), path);
    // The last look is at the descriptor the writes go through.
    RefuseChangedSince(StatusFrom(info), expected, path);
    try {
        WriteAll(file.get(), bytes, path);
        if (info.st_size != static_cast<off_t>(bytes.size()) &&
            ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
            ThrowFileError(errno, path);
        if (::fsync(file.get()) != 0 || ::fstat(file.get(), &info) != 0)
            ThrowFileError(errno, path);
        if (const int error = file.close())
            ThrowFileError(error, path);
    } catch (const FileError& error) {
        throw FileError(error.what() + damageNote, path);
    }
    return StatusFrom(info);
}

std::string WriteNewFile(std::span<const std::uint8_t> bytes, std::uint32_t mode,
                         const std::function<std::string(int)>& nameFor, int tries, const std::string& errorPath)
{
    const fs::path first(nameFor(1));
    const UniqueFd folder(OpenFolder(first.has_parent_path() ? first.parent_path().string() : "."));
    if (folder.get() < 0)
        ThrowFileError(errno, errorPath);
    ReplacementFile file(folder.get(), first.filename().string(), 0600, errorPath);
    WriteAll(file.fd(), bytes, errorPath);
    if (::fchmod(file.fd(), static_cast<mode_t>(mode)) != 0 || ::fsync(file.fd()) != 0)
        ThrowFileError(errno, errorPath);
    for (int counter = 1; counter <= tries; ++counter) {
        std::string candidate = nameFor(counter);
        if (file.publishAs(fs::path(candidate).filename().string()))
            return candidate;
    }
    ThrowFileError(EEXIST, errorPath);
}

int MakeFolder(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : -1;
    if (errno != ENOENT || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
        return errno;
    return 0;
}

int MakeFolders(const std::string& path)
{
    fs::path part;
    for (const fs::path& element : fs::path(path)) {
        part /= element;
        struct stat info {};
        if (::stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return -1;
            continue;
        }
        if (errno != ENOENT || (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST))
            return errno;
    }
    return 0;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    DIR* const opened = ::opendir(folder.c_str());
    if (!opened) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            ThrowFileError(error, folder);
        RefuseWhatIsInTheWay(folder);
        return {};
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opened, &::closedir);
    std::vector<std::string> names;
    EachEntry(entries.get(), folder, [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

void EachEntry(DIR* entries, const std::string& folder, const std::function<void(std::string_view)>& each)
{
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (!entry) {
            if (errno != 0)
                ThrowFileError(errno, folder);
            return;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            each(name);
    }
}

void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

void RemoveEmptyFolder(const std::string& path)
{
    ::rmdir(path.c_str());
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string FullPath(const std::string& path)
{
    std::error_code error;
    fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : full.string();
}

std::string UserDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && fs::path(dataHome).is_absolute())
        return dataHome;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        throw FileError("No folder for backups: neither XDG_DATA_HOME nor HOME is set", "");
    if (!fs::path(home).is_absolute())  // it would put the backups wherever the program was started
        throw FileError("No folder for backups: HOME is not an absolute path", home);
    return (fs::path(home) / ".local/share").string();
}

std::filesystem::path PathOf(const std::string& text)
{
    return text;
}

std::string TextOf(const std::filesystem::path& path)
{
    return path.string();
}

}  // namespace disk
