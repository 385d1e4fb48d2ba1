// The lock is LockFileEx on one byte far past the end of the save: Windows' locks are mandatory,
// and one over the data would refuse this editor's own reads of it. A Save replaces the file by
// renaming, so a waiter that finally gets the lock of the replaced file looks again and locks the
// new one.
#include "save_lock.h"

#include "file_error.h"
#include "wide_text_windows.h"

#include <thread>

#include <windows.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool SameFile(HANDLE locked, const std::wstring& path)
{
    const HANDLE named = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    const bool same = GetFileInformationByHandle(locked, &first) && GetFileInformationByHandle(named, &second) &&
                      first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
                      first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace

SaveLock::SaveLock(const std::string& path, std::chrono::milliseconds wait) : handle_(-1)
{
    const std::wstring wide = WideText(path);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return;
        const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;  // the read that follows reports why
        OVERLAPPED place{};
        place.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
            if (SameFile(file, wide)) {
                handle_ = reinterpret_cast<std::intptr_t>(file);
                return;
            }
            CloseHandle(file);  // replaced meanwhile: lock the file that is there now
            continue;
        }
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return;  // a file system without locks: the check on disk still guards the Save
        if (std::chrono::steady_clock::now() >= deadline)
            throw FileError("Another program is saving this file just now; nothing was written. Try again", path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SaveLock::~SaveLock()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));  // releases the lock
}
