// o3save's standard output: a stream buffer over the process's standard output that remembers
// the first write that failed, so that a full disk, a closed stdout or a pipe nobody reads any
// more ends o3save with a message instead of losing the output without a word.
//
// Once more than a block of output has been made, a thread of its own writes it, so that o3save
// makes the next block while the reader takes the last: a long report then goes out about as fast
// as the reader takes it. At most kBlocks blocks wait for it. sync() (a flush) returns once all
// the output so far is written, so that what standard error says next comes after it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

class StandardOutput : public std::streambuf {
public:
    // On POSIX, takes descriptors 0, 1 and 2 with /dev/null, read-only, where they are closed: no
    // file o3save opens lands on them then, and a write to a closed stdout still fails.
    StandardOutput();
    // Writes what is left and ends the writing thread.
    ~StandardOutput() override;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The platform's error code of the first failed write; 0 while every write went through.
    // Complete after a flush.
    int failure() const;

    // What went wrong with the first failed write, for the user.
    std::string failureText() const;

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
    // A megabyte in all: more than a core's cache, so that a block is mostly out of the writing
    // thread's cache by the time it is filled again (with four, a long report took 10 % longer).
    static constexpr std::size_t kBlocks = 16;
    struct Block {
        std::array<char, kBlockBytes> bytes;
        std::size_t size = 0;
    };

    // The platform's write of count bytes: 0, or the error code of the first write that failed.
    static int writeOut(const char* data, std::size_t count);

    // Hands the block being filled to the writing thread (started the first time) and makes the
    // next free block the one being filled. False once a write has failed.
    bool handOn();
    // Writes the block being filled on this thread and fills it anew.
    bool writeHere();
    // Waits until every block handed on is written. False once a write has failed.
    bool waitUntilWritten();
    void writeBlocks();
    void fill(std::size_t block);

    std::unique_ptr<Block[]> blocks_ = std::make_unique_for_overwrite<Block[]>(kBlocks);
    std::size_t filling_ = 0;  // the block the put area lies in
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t oldest_ = 0;   // the block handed on first of those not written yet
    std::size_t waiting_ = 0;  // blocks handed on, not written yet
    bool ending_ = false;
    bool writerIdle_ = false;     // the writing thread waits for a block
    bool producerWaits_ = false;  // this thread waits for the writing thread
    int failure_ = 0;
    std::thread writer_;
};
