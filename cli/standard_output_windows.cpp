/*
 * Starts the first block, sends a block's bytes through WriteFile and puts Windows error codes
 * into words for the user.
 */
#include "standard_output.h"

#include "error_text.h"
#include "file_error.h"

#include <algorithm>

#include <windows.h>

StandardOutput::StandardOutput()
{
    fill(0);
}

std::string StandardOutput::failureText() const
{
    const int failed = failure();
    if (failed == ERROR_INVALID_HANDLE)
        return "not open for writing";
    if (failed == ERROR_NO_DATA || failed == ERROR_BROKEN_PIPE || failed == ERROR_PIPE_NOT_CONNECTED)
        return "the program reading it has closed it";
    return ErrorText(failed);
}

int StandardOutput::writeOut(const char* data, std::size_t count)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // GetStdHandle gives null where the process has no standard output; with nothing to write that
    // is no failure.
    if (count > 0 && (out == nullptr || out == INVALID_HANDLE_VALUE))
        return ERROR_INVALID_HANDLE;
    while (count > 0) {
        DWORD written = 0;
        // WriteFile counts in 32 bits, so a larger count goes out in pieces of at most 1 GiB.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 30));
        if (!WriteFile(out, data, chunk, &written, nullptr))
            return static_cast<int>(GetLastError());
        data += written;
        count -= written;
    }
    return 0;
}
