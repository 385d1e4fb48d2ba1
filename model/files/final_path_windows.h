// Where Windows resolves a path to, for the backup folder's true letter case and the Save lock's
// one name for every way to reach a file.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

// The final path of an existing file or folder, without the "\\?\" the call puts before it;
// nothing where it cannot be opened.
inline std::optional<std::wstring> FinalPath(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length);
        length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    }
    CloseHandle(file);
    if (length == 0 || length >= final.size())
        return std::nullopt;
    final.resize(length);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + final.substr(8);
    if (final.rfind(L"\\\\?\\", 0) == 0)
        return final.substr(4);
    return final;
}
