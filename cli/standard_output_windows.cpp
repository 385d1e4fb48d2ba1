#include "standard_output.h"

#include "error_text.h"
#include "file_error.h"

#include <algorithm>

#include <windows.h>

StandardOutput::StandardOutput()
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

std::string StandardOutput::failureText() const
{
    if (failure_ == ERROR_INVALID_HANDLE)
        return "not open for writing";
    if (failure_ == ERROR_NO_DATA || failure_ == ERROR_BROKEN_PIPE || failure_ == ERROR_PIPE_NOT_CONNECTED)
        return "the program reading it has closed it";
    return ErrorText(failure_);
}

bool StandardOutput::writeOut(const char* data, std::size_t count)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (count > 0 && (out == nullptr || out == INVALID_HANDLE_VALUE))
        failure_ = ERROR_INVALID_HANDLE;
    while (count > 0 && failure_ == 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 30));
        if (!WriteFile(out, data, chunk, &written, nullptr)) {
            failure_ = static_cast<int>(GetLastError());
            continue;
        }
        data += written;
        count -= written;
    }
    return failure_ == 0;
}
