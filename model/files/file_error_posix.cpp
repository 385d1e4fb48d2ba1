/*
 * Turns errno values into short texts, several codes sharing one; a code without a case keeps its
 * number in the text.
 */
#include "error_text.h"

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
    // A spent quota reads as a full disk too, as does EFBIG, which a write past the file-size
    // limit gives once SIGXFSZ is ignored.
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    case ELOOP:
        return "Too many levels of symbolic links (a link loop)";
    case ENAMETOOLONG:
        return "The path is too long";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}
