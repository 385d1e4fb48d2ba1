// The user's words for the platform's error codes, made where the platform is called.
#pragma once

#include "file_error.h"

#include <string>

// The user's text for a platform error code (errno on POSIX, GetLastError() on Windows): "File not found", "File access
// denied", "Disk full", on Windows "The file is in use by another program", or "I/O error <code>".
std::string ErrorText(int errorCode);

// Throws a FileError with the text of errorCode for path.
[[noreturn]] void ThrowFileError(int errorCode, const std::string& path);
