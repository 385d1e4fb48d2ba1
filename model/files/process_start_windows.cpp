// The process on Windows.
#include "process_start.h"

#include <cstdio>

#include <windows.h>

namespace {

// GetStdHandle gives null where the process has no such stream, and INVALID_HANDLE_VALUE where the
// call fails.
bool Given(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void FailWritesPastFileSizeLimit() {}

void FailWritesToClosedPipes() {}

void UseParentConsole()
{
    // Both are asked before AttachConsole, which can itself set the standard handles and so hide
    // which were missing.
    const bool output = Given(STD_OUTPUT_HANDLE);
    const bool error = Given(STD_ERROR_HANDLE);
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE* reopened = nullptr;
    if (!output)
        freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (!error)
        freopen_s(&reopened, "CONOUT$", "w", stderr);
}
