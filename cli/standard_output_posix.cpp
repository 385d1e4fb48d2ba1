#include "standard_output.h"

#include "file_error.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

StandardOutput::StandardOutput()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY | O_CLOEXEC);  // takes the lowest free descriptor: this one
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

std::string StandardOutput::failureText() const
{
    return failure_ == EBADF ? "not open for writing" : ErrorText(failure_);
}

bool StandardOutput::writeOut(const char* data, std::size_t count)
{
    while (count > 0 && failure_ == 0) {
        const ssize_t written = write(STDOUT_FILENO, data, count);
        if (written < 0) {
            if (errno != EINTR)
                failure_ = errno;
            continue;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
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
