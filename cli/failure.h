// How o3save tells what went wrong: one line on standard error, "o3save: FILE: reason", after
// what standard output took so far; and a shortage of memory told like any other failure.
#pragma once

#include "file_error.h"

#include <new>
#include <ostream>
#include <string>

inline constexpr const char* kNotEnoughMemory = "Not enough memory";

// Sends out what it holds, then the error to standard error, shown as ShownText shows text.
void ReportFailure(const FileError& error, std::ostream& out);

// The same for a failure that concerns no one file.
void ReportFailure(const std::string& reason, std::ostream& out);

// Runs work on the file at path: memory running short there becomes a FileError naming the file.
template <typename Work>
decltype(auto) ForFile(const std::string& path, Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw FileError(kNotEnoughMemory, path);
    }
}
