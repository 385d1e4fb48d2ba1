#include "standard_output.h"

#include "file_error.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

StandardOutput::StandardOutput()
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

std::string StandardOutput::failureText() const
{
    return failure_ == ERROR_INVALID_HANDLE ? "not open for writing" : ErrorText(failure_);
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
bool StandardOutput::drain()
{
    const bool written = writeOut(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

int StandardOutput::overflow(int c)
{
    if (!drain())
        return traits_type::eof();
    if (c != traits_type::eof()) {
        *pptr() = static_cast<char>(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutput::xsputn(const char* data, std::streamsize count)
{
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, size);
        pbump(static_cast<int>(count));
        return count;
    }
    if (!drain())
        return 0;
    if (size < buffer_.size())
        return xsputn(data, count);
    return writeOut(data, size) ? count : 0;
}

int StandardOutput::sync()
{
    return drain() ? 0 : -1;
}
