/*
 * Joins the platform's words for a code to the path in one FileError.
 */
#include "error_text.h"

void ThrowFileError(int errorCode, const std::string& path)
{
    throw FileError(ErrorText(errorCode), path);
}
