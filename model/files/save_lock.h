// SaveLock: one Save of a file at a time, across every process of this editor and o3save. Held
// from the check of the file on disk to the end of the write, so that a second writer sees the
// first one's result and cannot overwrite it unnoticed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class SaveLock {
public:
    // Takes the lock of the file at path, waiting up to wait for another Save to end. Takes
    // nothing for a path that is not an existing regular file (it has nothing to protect yet).
    // Throws FileError naming path when the wait runs out.
    explicit SaveLock(const std::string& path, std::chrono::milliseconds wait = std::chrono::seconds(10));
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    std::intptr_t handle_;  // the platform's handle of the lock, or -1
    std::string file_;      // a lock file to remove when done, where the platform keeps one
};
