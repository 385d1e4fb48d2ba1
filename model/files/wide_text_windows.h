// UTF-8, the model's text for paths, to and from the wide text of Windows' file calls.
#pragma once

#include "file_error.h"

#include <string>

#include <windows.h>

// Converts text in two system calls: the first has no buffer and returns the length needed, the
// second fills a string of that length. Bytes that are not valid UTF-8 end in a FileError instead
// of a changed name.
inline std::wstring WideText(const std::string& text)
{
    // The system call fails for a size of 0, which would pass for invalid UTF-8 below.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        throw FileError("The file name is not valid UTF-8", text);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

inline std::string Utf8Text(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    // The size is given, so no closing zero is counted in length.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}
