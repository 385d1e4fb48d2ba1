/*
 * Words errno values as short reasons, one for each group of related codes, with the bare number
 * for the rest.
 */
#include "file_error.h"

#include <cerrno>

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
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}
