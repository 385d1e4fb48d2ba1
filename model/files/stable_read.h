// The stable read: a save that another program (the game) may be writing at any moment is
// trusted only when it did not change while it was read and had then been quiet for the settle
// time since its last change. Every face reads saves through here, and compares versions of a
// file with SameVersion.
#pragma once

#include "disk.h"
#include "editor_state.h"
#include "settle_policy.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A whole read of a file, and what tells this version of it from any other.
struct FileRead {
    ImageBytes bytes;
    disk::Status status;     // of the file as it was read
    std::uint64_t hash = 0;  // ContentHash of bytes

    FileStamp stamp() const;
};

// The time by policy's clock: its seam where a test set one, else the system clock.
std::chrono::system_clock::time_point ClockNow(const SettlePolicy& policy);

// Waits time by policy: its seam where a test set one, else for real.
void WaitFor(const SettlePolicy& policy, std::chrono::milliseconds time);

// The stamp of a file with status whose bytes hash to hash.
FileStamp StampOf(const disk::Status& status, std::uint64_t hash);

// Whether the times of status are whole seconds (as on FAT or ext3): then they cannot tell two
// writes within one second apart.
bool WholeSecondTimes(const disk::Status& status);

// Whether a and b are one version of one file: the same file (device and id), size, and
// modification and change times to the nanosecond. Where the times are whole seconds (as on FAT
// or ext3), two writes within one second look alike, so the content must be the same too.
bool SameVersion(const FileStamp& a, const FileStamp& b);

// Judges the reads of one file, one after another, until one can be trusted: a read of a file
// that did not change while it was read, and either had been quiet for the settle time by its
// own times, or was seen unchanged for that long (a file dated in the future), or is known.
class Settling {
public:
    // known: a version of the file read or written whole before, trusted again at once.
    explicit Settling(const SettlePolicy& policy, std::optional<FileStamp> known = {});

    // Nothing when read can be trusted, else how long to wait before reading the file again.
    std::optional<std::chrono::milliseconds> judge(const disk::Contents& read, std::uint64_t hash);

    // How long, by its status alone, the file needs yet to settle: zero where a read of it may
    // be trusted now.
    std::chrono::milliseconds untilSettled(const disk::Status& status) const;

private:
    const SettlePolicy& policy_;
    std::optional<FileStamp> known_;
    std::optional<FileStamp> seen_;  // the version of the last read
    std::chrono::system_clock::time_point seenSince_;
};

// Reads the file at path whole through read, again and again as policy says, until a read can
// be trusted; known as Settling's. Throws FileBeingWritten naming path when none can within
// policy.bound, and what read throws: at once for the first read, else once the file has been
// gone for the settle time (a file replaced by delete and write is waited for).
FileRead StableRead(const std::string& path, const SettlePolicy& policy, const std::function<disk::Contents()>& read,
                    const std::optional<FileStamp>& known = {});
