/*
 * Turns Windows error codes into short texts, several codes sharing one; a code without a case
 * keeps its number, so 6 gives "I/O error 6".
 */
#include "error_text.h"

#include <windows.h>

std::string ErrorText(int errorCode)
{
    switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // A name that Windows cannot parse can name no file, so it reads as not found.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return "File not found";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return "File access denied";
    // Another process holds the file open without sharing the access asked for, or has locked part
    // of it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "The file is in use by another program";
    case ERROR_DIRECTORY:
        return "This is a folder, not a file";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return "Disk full";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "Too many levels of symbolic links (a link loop)";
    case ERROR_FILENAME_EXCED_RANGE:
        return "The path is too long";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}
