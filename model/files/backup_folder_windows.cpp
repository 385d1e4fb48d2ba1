// The backup folder on Windows: its attributes say whether it is a link (a symbolic link or a
// junction, both reparse points); who may write it is for its access list, which Windows gives
// the user's own application data folder. Names are the same whatever their letter case.
#include "backup_folder.h"

#include "disk.h"
#include "error_text.h"
#include "file_error.h"
#include "final_path_windows.h"
#include "wide_text_windows.h"

#include <filesystem>
#include <optional>

#include <windows.h>

namespace disk {
namespace {

// The number of 100 ns steps from 1601 to 1970, where FILETIME and the model's times begin.
constexpr std::int64_t kUnixEpochIn100Ns = 116444736000000000;

std::int64_t Nanoseconds(const FILETIME& time)
{
    const auto steps = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (steps - kUnixEpochIn100Ns) * 100;
}

}  // namespace

void RefuseSharedFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        ThrowFileError(static_cast<int>(GetLastError()), path);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw SharedFolder("This folder is not safe for backups: it is a link, which may lead anywhere", path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw FileError("This is a file, not a folder", path);
}

std::vector<FolderFile> FilesInPrivateFolder(const std::string& folder,
                                             const std::function<bool(const std::string&)>& wanted)
{
    if (GetFileAttributesW(WideText(folder).c_str()) == INVALID_FILE_ATTRIBUTES) {
        FolderEntries(folder);  // throws for the part of the path in the way
        return {};
    }
    RefuseSharedFolder(folder);
    std::vector<FolderFile> files;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((WideText(folder) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        ThrowFileError(static_cast<int>(GetLastError()), folder);
    do {
        const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        if ((entry.dwFileAttributes & kinds) != 0)
            continue;
        std::string name = Utf8Text(entry.cFileName);
        if (wanted(name))
            files.push_back({std::move(name), Nanoseconds(entry.ftLastWriteTime)});
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        ThrowFileError(static_cast<int>(error), folder);
    return files;
}

std::string TrueCase(const std::string& path)
{
    const std::filesystem::path whole = PathOf(path);
    if (const std::optional<std::wstring> final = FinalPath(whole.wstring()))
        return Utf8Text(*final);
    if (!whole.has_relative_path() || whole.parent_path() == whole)
        return path;
    return TextOf(PathOf(TrueCase(TextOf(whole.parent_path()))) / whole.filename());
}

bool SameName(const std::string& a, const std::string& b)
{
    const std::wstring wideA = WideText(a);
    const std::wstring wideB = WideText(b);
    return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace disk
