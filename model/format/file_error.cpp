/*
 * Passes reason to the base as what() and keeps path and offset.
 */
#include "file_error.h"

#include <utility>

FileError::FileError(const std::string& reason, std::string path, std::optional<std::int64_t> offset)
    : std::runtime_error(reason), path_(std::move(path)), offset_(offset)
{
}
