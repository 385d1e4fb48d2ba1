// The lock is a named mutex for the file's full, final path. A handle held on the save itself
// would keep Windows from replacing it; a mutex also goes when its process dies.
#include "save_lock.h"

#include "file_error.h"
#include "final_path_windows.h"
#include "wide_text_windows.h"

#include <cstdint>

#include <windows.h>

namespace {

// The path Windows resolves the file to, in lower case: one name for every way to reach it.
std::wstring LowerFinalPath(const std::wstring& path)
{
    std::wstring final = FinalPath(path).value_or(L"");
    CharLowerBuffW(final.data(), static_cast<DWORD>(final.size()));
    return final;
}

// FNV-1a: the same name in every process, whatever built it.
std::wstring MutexName(const std::wstring& finalPath)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const wchar_t c : finalPath)
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 0x100000001b3;
    wchar_t name[64];
    swprintf(name, 64, L"Local\\o3edit-save-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

SaveLock::SaveLock(const std::string& path, std::chrono::milliseconds wait) : handle_(-1)
{
    const std::wstring wide = WideText(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    const std::wstring final = LowerFinalPath(wide);
    if (final.empty())
        return;  // the read that follows reports why
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(final).c_str());
    if (mutex == nullptr)
        return;  // no lock to be had: the check on disk still guards the Save
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {  // abandoned: its owner died
        CloseHandle(mutex);
        throw FileError("Another program is saving this file just now; nothing was written. Try again", path);
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

SaveLock::~SaveLock()
{
    if (handle_ != -1) {
        const auto mutex = reinterpret_cast<HANDLE>(handle_);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}
