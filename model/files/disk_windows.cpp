// The disk on Windows. Every file is opened sharing reading, writing and deleting, as a POSIX
// open shares everything: the editor never stands in the game's way.
#include "disk.h"

#include "error_text.h"
#include "file_error.h"
#include "wide_text_windows.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string_view>
#include <utility>

#include <windows.h>

#include <shlobj.h>

namespace disk {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Another program (the game, a virus scanner) may hold the file for a moment: up to a second.
constexpr int kBusyRetries = 20;
constexpr DWORD kBusyPauseMs = 50;

[[noreturn]] void ThrowLastError(const std::string& path)
{
    ThrowFileError(static_cast<int>(GetLastError()), path);
}

bool Busy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Owns a handle. close() reports the error that a destructor would drop.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~UniqueHandle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Closes the handle; returns 0 or the error code.
    DWORD close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? 0 : GetLastError(); }

private:
    HANDLE handle_;
};

// CreateFileW, retrying while another program holds the file without sharing it.
HANDLE Open(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    for (int attempt = 0;; ++attempt) {
        const HANDLE handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE || !Busy(GetLastError()) || attempt == kBusyRetries)
            return handle;
        Sleep(kBusyPauseMs);
    }
}

// Where FindFirstFileW lists nothing at folder (error): returns where the folder is simply not
// there yet; throws FileError naming the nearest part of its path that is there and is no folder,
// or the folder itself when it is there and cannot be listed.
void RefuseWhatIsInTheWay(const std::string& folder, DWORD error)
{
    const std::filesystem::path whole = PathOf(folder);
    for (std::filesystem::path part = whole;; part = part.parent_path()) {
        const Status status = StatusOf(TextOf(part));
        if (status.kind == Kind::Folder) {
            if (part == whole)
                ThrowFileError(static_cast<int>(error), folder);
            return;
        }
        if (status.kind != Kind::Missing)
            throw FileError("This is a file, not a folder", TextOf(part));
        if (!part.has_relative_path() || part == part.parent_path())
            return;
    }
}

// NUL, CON, AUX.SAV and the like name devices, in any folder: Windows turns such a path into one
// of the device namespace, "\\.\NUL".
void RefuseDeviceName(const std::string& path)
{
    const std::wstring wide = WideText(path);
    const std::wstring devices = L"\\\\.\\";
    if (wide.rfind(L"\\\\", 0) == 0)
        return;  // a path in a namespace of its own, given as such
    wchar_t full[16];
    const DWORD length = GetFullPathNameW(wide.c_str(), 16, full, nullptr);
    if (length > 0 && length < 16 && std::wstring_view(full, length).substr(0, devices.size()) == devices)
        throw FileError(
            "This is the name of a device, not a file: Windows keeps NUL, CON, PRN, AUX, COM1 to COM9 "
            "and LPT1 to LPT9, with any extension, for its devices",
            path);
}

std::int64_t NanosecondsSinceEpoch(std::int64_t ticks)
{
    constexpr std::int64_t kEpochIn100ns = 116444736000000000;  // 1601-01-01 to 1970-01-01
    return (ticks - kEpochIn100ns) * 100;
}

std::int64_t NanosecondsSinceEpoch(const FILETIME& time)
{
    return NanosecondsSinceEpoch(
        static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime));
}

Status StatusFrom(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& written)
{
    const Kind kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder
                      : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? Kind::Other
                                                                   : Kind::File;
    Status status;
    status.kind = kind;
    status.size = static_cast<std::int64_t>((std::uint64_t{sizeHigh} << 32) | sizeLow);
    status.modifiedNs = NanosecondsSinceEpoch(written);
    status.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
    return status;
}

// The status of an open file, with its identity (volume and file index) and change time; false
// where the system tells neither.
bool StatusOfHandle(HANDLE file, Status& status)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    status = StatusFrom(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    status.changedNs = NanosecondsSinceEpoch(basic.ChangeTime.QuadPart);
    status.device = info.dwVolumeSerialNumber;
    status.fileId = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    if (status.kind == Kind::File && GetFileType(file) != FILE_TYPE_DISK)
        status.kind = Kind::Other;
    return true;
}

Status StatusOfHandle(HANDLE file, const std::string& path)
{
    Status status;
    if (!StatusOfHandle(file, status))
        ThrowLastError(path);
    return status;
}

// A handle that reads nothing, for the status of path: it stands in no one's way.
UniqueHandle StatusHandle(const std::wstring& path)
{
    return UniqueHandle(
        CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

void WriteAll(HANDLE file, std::span<const std::uint8_t> bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            ThrowLastError(path);
        if (written == 0)
            ThrowFileError(ERROR_DISK_FULL, path);
        bytes = bytes.subspan(written);
    }
}

// Fills bytes from file. Returns false where the file ended first: it was cut meanwhile.
bool ReadAll(HANDLE file, ImageBytes& bytes, const std::string& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD count = 0;
        if (!ReadFile(file, bytes.data() + done, chunk, &count, nullptr))
            ThrowLastError(path);
        if (count == 0)
            return false;
        done += count;
    }
    return true;
}

// The read-only attribute, checked as such: a process of an administrator (or Wine's, as root)
// could otherwise open the file for writing regardless.
void RefuseReadOnly(const Status& status, const std::string& path)
{
    if ((status.mode & 0200) == 0)
        ThrowFileError(ERROR_ACCESS_DENIED, path);
}

std::wstring FolderOf(const std::wstring& path)
{
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// A new file, written under a hidden name beside target and then moved into its place. Until
// moved, the destructor removes it.
class TemporaryFile {
public:
    TemporaryFile(const std::wstring& target, const std::string& path) : path_(path)
    {
        const std::wstring folder = FolderOf(target);
        const std::wstring hidden = folder + L"." + target.substr(folder.size(), 200) + L".o3edit-";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = hidden + std::to_wstring(random());
            file_ = UniqueHandle(
                CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file_.valid())
                return;
            const DWORD error = GetLastError();
            if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
                throw NotReplaceable("The folder of this save takes no new files", ErrorText(static_cast<int>(error)),
                                     path);
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                ThrowFileError(static_cast<int>(error), path);
        }
        ThrowFileError(ERROR_FILE_EXISTS, path);
    }
    ~TemporaryFile()
    {
        if (file_.valid())
            file_.close();
        if (!name_.empty())
            DeleteFileW(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes bytes, every write checked, and flushes them to the disk, then closes the file.
    // Returns its status as written.
    Status write(std::span<const std::uint8_t> bytes)
    {
        WriteAll(file_.get(), bytes, path_);
        if (!FlushFileBuffers(file_.get()))
            ThrowLastError(path_);
        const Status written = StatusOfHandle(file_.get(), path_);
        if (const DWORD error = file_.close())
            ThrowFileError(static_cast<int>(error), path_);
        return written;
    }

    const std::wstring& name() const { return name_; }

    // Moves the file to target; flags as MoveFileExW's. check runs right before each attempt and
    // throws to stop. Returns 0 or the error.
    DWORD moveTo(
        const std::wstring& target, DWORD flags, const std::function<void()>& check = [] {})
    {
        for (int attempt = 0;; ++attempt) {
            check();
            if (MoveFileExW(name_.c_str(), target.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
                name_.clear();
                return 0;
            }
            const DWORD error = GetLastError();
            // A file open without leave to delete it refuses its replacement for as long.
            const bool busy = Busy(error) || ((flags & MOVEFILE_REPLACE_EXISTING) != 0 && error == ERROR_ACCESS_DENIED);
            if (!busy || attempt == kBusyRetries)
                return error;
            Sleep(kBusyPauseMs);
        }
    }

private:
    std::string path_;
    std::wstring name_;
    UniqueHandle file_;
};

}  // namespace

Status StatusOf(const std::string& path)
{
    RefuseDeviceName(path);
    const std::wstring wide = WideText(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        ThrowFileError(static_cast<int>(error), path);
    }
    Status status = StatusFrom(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    if (status.kind == Kind::File) {
        const UniqueHandle file = StatusHandle(wide);
        Status full;
        if (file.valid() && StatusOfHandle(file.get(), full))
            status = full;
    }
    return status;
}

// Windows reaches a save by its path each time: a link there is the user's own to make.
struct Place::Held {};

Place::Place(const std::string& path) : path_(path), file_(path), held_(std::make_unique<Held>()) {}

Place::~Place() = default;

Status StatusOf(const Place& place)
{
    return StatusOf(place.path());
}

Contents ReadWhole(const Place& place, bool forWriting, const std::function<void(std::int64_t)>& checkSize)
{
    return ReadWhole(place.path(), forWriting, checkSize);
}

Contents ReadWhole(const std::string& path, bool forWriting, const std::function<void(std::int64_t)>& checkSize)
{
    const Status named = StatusOf(path);
    if (named.kind == Kind::Missing)
        ThrowFileError(ERROR_FILE_NOT_FOUND, path);
    RefuseNonRegular(named, path);
    if (forWriting)
        RefuseReadOnly(named, path);

    UniqueHandle file(Open(WideText(path), GENERIC_READ | (forWriting ? GENERIC_WRITE : 0), OPEN_EXISTING));
    if (!file.valid())
        ThrowLastError(path);
    const Status status = StatusOfHandle(file.get(), path);
    RefuseNonRegular(status, path);
    checkSize(status.size);

    ImageBytes bytes(static_cast<std::size_t>(status.size));
    const bool whole = ReadAll(file.get(), bytes, path);
    // Written meanwhile (the same handle), or replaced by a rename (the path).
    const bool steady = whole && SameStatus(StatusOfHandle(file.get(), path), status) &&
                        SameStatus(StatusOf(path), status);
    if (const DWORD error = file.close())
        ThrowFileError(static_cast<int>(error), path);
    return {std::move(bytes), status, steady};
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit)
{
    // A link is opened as itself, and refused; a folder is opened, and refused.
    UniqueHandle file(
        Open(WideText(path), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        ThrowFileError(static_cast<int>(error), path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        ThrowLastError(path);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw FileError("This is a symbolic link, not a file", path);
    const Status status = StatusOfHandle(file.get(), path);
    if (status.kind == Kind::Folder)
        throw FileError("This is a folder, not a file", path);
    if (status.kind != Kind::File)
        throw FileError("This is a device or a pipe, not a file", path);
    std::string text(limit + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD count = 0;
        if (!ReadFile(file.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &count, nullptr))
            ThrowLastError(path);
        if (count == 0)
            break;
        done += count;
    }
    if (done > limit)
        throw FileError("The file is longer than " + std::to_string(limit) + " bytes", path);
    text.resize(done);
    return text;
}

void WritePrivateFile(const std::string& path, std::string_view bytes)
{
    // The user's own folders on Windows are theirs alone already.
    UniqueHandle file(Open(WideText(path), GENERIC_WRITE, CREATE_NEW));
    if (!file.valid())
        ThrowLastError(path);
    WriteAll(file.get(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path);
    if (!FlushFileBuffers(file.get()))
        ThrowLastError(path);
    if (const DWORD error = file.close())
        ThrowFileError(static_cast<int>(error), path);
}

std::optional<Status> ReplaceWhole(const Place& place, std::span<const std::uint8_t> bytes, const Status& expected,
                                   std::uint32_t)
{
    const std::string& path = place.path();
    const std::wstring target = WideText(path);
    const Status original = StatusOf(path);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (original.kind != Kind::Missing) {
        RefuseNonRegular(original, path);
        // The file must be writable as it stands, although it is replaced: a read-only save stays refused.
        RefuseReadOnly(original, path);
        UniqueHandle probe(Open(target, GENERIC_WRITE, OPEN_EXISTING));
        if (!probe.valid())
            ThrowLastError(path);
        attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            ThrowLastError(path);
    }

    TemporaryFile replacement(target, path);
    const Status ours = replacement.write(bytes);
    if (!SetFileAttributesW(replacement.name().c_str(), attributes))
        ThrowLastError(path);
    if (expected.kind == Kind::Missing) {
        // A file that appeared meanwhile is never replaced: the move fails instead.
        const DWORD error = replacement.moveTo(target, 0);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            throw FileChangedMeanwhile(
                "The file appeared on disk just before it was to be written; nothing was written", path);
        if (error != 0)
            ThrowFileError(static_cast<int>(error), path);
    } else {
        // The last look, as close to the move as the system allows: the status of the file the
        // move replaces, through a handle closed again before the move.
        const DWORD error = replacement.moveTo(target, MOVEFILE_REPLACE_EXISTING, [&] {
            RefuseChangedSince(StatusOf(path), expected, path);
        });
        // The file took a write a moment ago: what refuses its replacement is another program's hold.
        if (error != 0)
            ThrowFileError(static_cast<int>(error == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : error), path);
    }
    return IfStillWritten(StatusOf(path), ours);
}

Status WriteInPlace(const Place& place, std::span<const std::uint8_t> bytes, const std::string& damageNote,
                    const Status& expected)
{
    const std::string& path = place.path();
    UniqueHandle file(Open(WideText(path), GENERIC_WRITE, OPEN_EXISTING));
    if (!file.valid())
        ThrowLastError(path);
    const Status before = StatusOfHandle(file.get(), path);
    RefuseNonRegular(before, path);
    // The last look is at the handle the writes go through.
    RefuseChangedSince(before, expected, path);
    try {
        WriteAll(file.get(), bytes, path);
        if (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get()))
            ThrowLastError(path);
        const Status after = StatusOfHandle(file.get(), path);
        if (const DWORD error = file.close())
            ThrowFileError(static_cast<int>(error), path);
        return after;
    } catch (const FileError& error) {
        throw FileError(error.what() + damageNote, path);
    }
}

std::string WriteNewFile(std::span<const std::uint8_t> bytes, std::uint32_t,
                         const std::function<std::string(int)>& nameFor, int tries, const std::string& errorPath)
{
    // The permission bits stay the folder's: a read-only backup could not be removed in its turn.
    TemporaryFile file(WideText(nameFor(1)), errorPath);
    file.write(bytes);
    for (int counter = 1; counter <= tries; ++counter) {
        std::string candidate = nameFor(counter);
        const DWORD error = file.moveTo(WideText(candidate), 0);
        if (error == 0)
            return candidate;
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            ThrowFileError(static_cast<int>(error), errorPath);
    }
    ThrowFileError(ERROR_FILE_EXISTS, errorPath);
}

int MakeFolder(const std::string& path)
{
    const std::wstring wide = WideText(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : -1;
    if (CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    return static_cast<int>(GetLastError());
}

int MakeFolders(const std::string& path)
{
    const std::filesystem::path whole = PathOf(path);
    std::filesystem::path part = whole.root_path();
    for (const std::filesystem::path& element : whole.relative_path()) {
        part /= element;
        if (const int error = MakeFolder(TextOf(part)); error != 0)
            return error;
    }
    return 0;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((WideText(folder) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        RefuseWhatIsInTheWay(folder, GetLastError());
        return names;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8Text(name));
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        ThrowFileError(static_cast<int>(error), folder);
    return names;
}

void RemoveFile(const std::string& path)
{
    DeleteFileW(WideText(path).c_str());
}

void RemoveEmptyFolder(const std::string& path)
{
    RemoveDirectoryW(WideText(path).c_str());
}

bool SameFile(const std::string& a, const std::string& b)
{
    const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const UniqueHandle file(CreateFileW(WideText(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return file.valid() && GetFileInformationByHandle(file.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::string FullPath(const std::string& path)
{
    const std::wstring wide = WideText(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return Utf8Text(full);
}

std::string UserDataFolder()
{
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    std::string text = SUCCEEDED(result) && folder ? Utf8Text(folder) : std::string();
    CoTaskMemFree(folder);
    if (text.empty())
        throw FileError("No folder for backups: Windows names no local application data folder", "");
    return text;
}

std::filesystem::path PathOf(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string TextOf(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace disk
