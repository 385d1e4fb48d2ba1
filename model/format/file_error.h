// FileError: the one error type of the model. It carries the user's text, the file it concerns
// and, for an access outside the data, the offset. Anything that fails on a file throws it;
// the caller decides how to show it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

class FileError : public std::runtime_error {
public:
    FileError(const std::string& reason, std::string path, std::optional<std::int64_t> offset = {});

    const std::string& path() const { return path_; }
    const std::optional<std::int64_t>& offset() const { return offset_; }

private:
    std::string path_;
    std::optional<std::int64_t> offset_;
};

// A new file cannot take a save's place as the save itself, so only a write in place keeps it
// what it is. reason() says why: its folder takes no new file (its permissions, a read-only or an
// immutable folder), or the new file could not be given the save's owner and group, access list
// or extended attributes; what() is the system's error.
class NotReplaceable : public FileError {
public:
    NotReplaceable(std::string reason, const std::string& error, std::string path)
        : FileError(error, std::move(path)), reason_(std::move(reason))
    {
    }

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A Save stopped because no backup of the file could be made: nothing was written. cause() is
// why, path() what stood in the way.
class BackupFailed : public FileError {
public:
    BackupFailed(const std::string& cause, std::string path)
        : FileError("No backup could be made, so nothing was saved: " + cause, std::move(path)), cause_(cause)
    {
    }

    const std::string& cause() const { return cause_; }

private:
    std::string cause_;
};

// The file on disk is no longer the version a Save read and judged: it was not written.
class FileChangedMeanwhile : public FileError {
public:
    using FileError::FileError;
};

// An existing file that is not replaced by a save, as it does not load as one.
class NotASave : public FileError {
public:
    using FileError::FileError;
};

// The file kept changing, or never stayed unchanged long enough, for as long as a read may wait.
class FileBeingWritten : public FileError {
public:
    using FileError::FileError;
};
