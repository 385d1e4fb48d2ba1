/*
 * Prepares the standard descriptors, passes a block's bytes to write() and puts errno values into
 * words for the user.
 */
#include "standard_output.h"

#include "error_text.h"
#include "file_error.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

StandardOutput::StandardOutput()
{
    // Counting up keeps the lowest free descriptor the right one: with 0 and 2 closed, starting at
    // 2 would put /dev/null on 0.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY | O_CLOEXEC);  // takes the lowest free descriptor: this one
    }
    fill(0);
}

std::string StandardOutput::failureText() const
{
    const int failed = failure();
    if (failed == EBADF)
        return "not open for writing";
    if (failed == EPIPE)
        return "the program reading it has closed it";
    return ErrorText(failed);
}

int StandardOutput::writeOut(const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, count);
        if (written < 0) {
            if (errno != EINTR)
                return errno;
            continue;
        }
        // write() may take only part of the bytes, so the loop goes on behind them.
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}
