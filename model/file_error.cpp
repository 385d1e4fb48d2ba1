/*
 * Builds the exception that joins a reason to a path and an optional offset, and words errno
 * values as such reasons.
 */
#include "file_error.h"

#include <cerrno>
#include <utility>

FileError::FileError(const std::string& reason, std::string path, std::optional<std::int64_t> offset)
    : std::runtime_error(reason), path_(std::move(path)), offset_(offset)
{
}

std::string ErrorText(int errorCode)
{
    switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
        return "File access denied";
    case EISDIR:
        return "This is a folder, not a file";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    // Other codes keep their number, so 5 reads "I/O error 5".
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

void ThrowFileError(int errorCode, const std::string& path)
{
    throw FileError(ErrorText(errorCode), path);
}
