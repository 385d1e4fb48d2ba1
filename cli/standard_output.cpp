#include "standard_output.h"

#include <cstring>
#include <system_error>

// The buffering and the writing thread are the same everywhere; only writeOut, the constructor
// and failureText are the platform's.

StandardOutput::~StandardOutput()
{
    waitUntilWritten();
    if (writer_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
}

int StandardOutput::failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

void StandardOutput::fill(std::size_t block)
{
    filling_ = block;
    char* const begin = blocks_[block].bytes.data();
    setp(begin, begin + kBlockBytes);
}

bool StandardOutput::writeHere()
{
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    const int failed = size > 0 && failure() == 0 ? writeOut(pbase(), size) : 0;
    fill(filling_);
    const std::lock_guard lock(mutex_);
    if (failure_ == 0)
        failure_ = failed;
    return failure_ == 0;
}

bool StandardOutput::handOn()
{
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread([this] { writeBlocks(); });
        } catch (const std::system_error&) {
            return writeHere();  // no thread to be had: this one writes, as it waits for the reader
        }
    }
    blocks_[filling_].size = static_cast<std::size_t>(pptr() - pbase());
    std::unique_lock lock(mutex_);
    ++waiting_;
    if (writerIdle_)
        changed_.notify_all();
    if (waiting_ == kBlocks) {
        // Woken once half the blocks are free, not for each one.
        producerWaits_ = true;
        changed_.wait(lock, [this] { return waiting_ <= kBlocks / 2; });
        producerWaits_ = false;
    }
    fill((oldest_ + waiting_) % kBlocks);
    return failure_ == 0;
}

bool StandardOutput::waitUntilWritten()
{
    // Output that fits one block is written at once, with no thread started for it.
    if (!writer_.joinable())
        return writeHere();
    if (pptr() != pbase() && !handOn())
        return false;
    std::unique_lock lock(mutex_);
    producerWaits_ = true;
    changed_.wait(lock, [this] { return waiting_ == 0; });
    producerWaits_ = false;
    return failure_ == 0;
}

void StandardOutput::writeBlocks()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        writerIdle_ = true;
        changed_.wait(lock, [this] { return waiting_ > 0 || ending_; });
        writerIdle_ = false;
        if (waiting_ == 0)
            return;
        const Block& block = blocks_[oldest_];
        const bool failedBefore = failure_ != 0;
        lock.unlock();
        // After a failed write the rest is dropped: what follows it would be out of place.
        const int failed = failedBefore ? 0 : writeOut(block.bytes.data(), block.size);
        lock.lock();
        if (failure_ == 0)
            failure_ = failed;
        oldest_ = (oldest_ + 1) % kBlocks;
        --waiting_;
        if (producerWaits_ && (waiting_ == 0 || waiting_ == kBlocks / 2))
            changed_.notify_all();
    }
}

int StandardOutput::overflow(int c)
{
    if (!handOn())
        return traits_type::eof();
    if (c != traits_type::eof()) {
        *pptr() = static_cast<char>(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutput::xsputn(const char* data, std::streamsize count)
{
    std::streamsize taken = 0;
    while (taken < count) {
        if (pptr() == epptr() && !handOn())
            return taken;
        const auto room = static_cast<std::streamsize>(epptr() - pptr());
        const std::streamsize piece = count - taken < room ? count - taken : room;
        std::memcpy(pptr(), data + taken, static_cast<std::size_t>(piece));
        pbump(static_cast<int>(piece));
        taken += piece;
    }
    return taken;
}

int StandardOutput::sync()
{
    return waitUntilWritten() ? 0 : -1;
}
