#include "standard_output.h"

#include <cstring>

// The buffering is the same everywhere; only writeOut, the constructor and failureText are the
// platform's.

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
