/*
 * Reads a file again and again until one read can be trusted. StableRead makes each read, hashes
 * its bytes and hands both to Settling, which answers with nothing (take it) or with a time to
 * wait before the next read. Settling remembers the version it saw last and since when, so one
 * object has to judge all the reads of a file in turn. Time is taken and spent through the policy,
 * and one deadline set at the start bounds the whole loop.
 */
#include "stable_read.h"

#include "content_hash.h"
#include "file_error.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono;

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Times a file system keeps in whole seconds (FAT and exFAT sticks, ext3, ext4 with small inodes)
// cannot tell two writes within one second apart.
bool WholeSeconds(std::int64_t modifiedNs, std::int64_t changedNs)
{
    // Both times must be whole, as one fraction already proves a finer clock. A fine time that is
    // whole by chance only makes the checks stricter.
    return modifiedNs % kSecondNs == 0 && changedNs % kSecondNs == 0;
}

// The latest moment the file can have changed, as its times tell. Whole-second times may lie up
// to a second behind (FAT: two).
system_clock::time_point LastChange(const disk::Status& status)
{
    std::int64_t latest = std::max(status.modifiedNs, status.changedNs);
    // The allowance puts the change late rather than early: times of 10 s count as 12 s, so the
    // quiet time starts two seconds later.
    if (WholeSeconds(status.modifiedNs, status.changedNs))
        latest += 2 * kSecondNs;
    return system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(latest)));
}

milliseconds AtLeastAMillisecond(system_clock::duration wait)
{
    // Rounded up, so that the next read does not come just before the file has settled: 0.3 ms
    // left becomes 1 ms.
    return std::max(milliseconds(1), ceil<milliseconds>(wait));
}

std::string SecondsText(milliseconds time)
{
    // Rounded to the nearest tenth: 1250 ms gives 13 tenths, "1.3 s", and 2000 ms gives 20, "2 s".
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

system_clock::time_point ClockNow(const SettlePolicy& policy)
{
    return policy.now ? policy.now() : system_clock::now();
}

void WaitFor(const SettlePolicy& policy, milliseconds time)
{
    if (policy.sleep)
        policy.sleep(time);
    else
        std::this_thread::sleep_for(time);
}

bool WholeSecondTimes(const disk::Status& status)
{
    return WholeSeconds(status.modifiedNs, status.changedNs);
}

FileStamp FileRead::stamp() const
{
    return StampOf(status, hash);
}

FileStamp StampOf(const disk::Status& status, std::uint64_t hash)
{
    return {status.device, status.fileId, status.size, status.modifiedNs, status.changedNs, hash};
}

bool SameVersion(const FileStamp& a, const FileStamp& b)
{
    if (a.device != b.device || a.fileId != b.fileId || a.size != b.size || a.modifiedNs != b.modifiedNs ||
        a.changedNs != b.changedNs)
        return false;
    // With finer times the hashes are not compared at all.
    return !WholeSeconds(a.modifiedNs, a.changedNs) || a.hash == b.hash;
}

// The policy is kept by reference and must outlive this object; the known stamp is kept as a copy.
Settling::Settling(const SettlePolicy& policy, std::optional<FileStamp> known) : policy_(policy), known_(known) {}

std::optional<milliseconds> Settling::judge(const disk::Contents& read, std::uint64_t hash)
{
    if (!read.steady) {
        // A read mixed from two versions proves nothing, so the watch starts over with the next
        // steady one.
        seen_.reset();
        return std::max(milliseconds(1), policy_.settle);  // it is being written just now
    }
    const FileStamp stamp = StampOf(read.status, hash);
    if (known_ && SameVersion(stamp, *known_))
        return std::nullopt;
    const auto now = ClockNow(policy_);
    if (!seen_ || !SameVersion(*seen_, stamp)) {
        seen_ = stamp;
        seenSince_ = now;
    }
    // The longer of two proofs counts: the file's own age, and the time it was watched unchanged.
    // With a settle time of 2000 ms, a file changed 500 ms ago and first seen now has been quiet
    // for 500 ms and needs 1500 more.
    const auto quiet = std::max(now - LastChange(read.status), now - seenSince_);
    if (quiet >= policy_.settle)
        return std::nullopt;
    return AtLeastAMillisecond(policy_.settle - quiet);
}

milliseconds Settling::untilSettled(const disk::Status& status) const
{
    const auto now = ClockNow(policy_);
    auto quiet = now - LastChange(status);
    // A status carries no hash, so the last read's stands in and the status fields alone decide.
    if (seen_ && SameVersion(*seen_, StampOf(status, seen_->hash)))
        quiet = std::max(quiet, now - seenSince_);
    if (quiet >= policy_.settle)
        return milliseconds(0);
    return AtLeastAMillisecond(policy_.settle - quiet);
}

FileRead StableRead(const std::string& path, const SettlePolicy& policy, const std::function<disk::Contents()>& read,
                    const std::optional<FileStamp>& known)
{
    Settling settling(policy, known);
    // Set once, so the time spent in the reads counts against the bound as well.
    const auto deadline = ClockNow(policy) + policy.bound;
    bool gone = false;
    system_clock::time_point goneSince;
    for (bool first = true;; first = false) {
        milliseconds wait{};
        try {
            disk::Contents contents = read();
            const std::uint64_t hash = ContentHash(contents.bytes);
            const std::optional<milliseconds> judged = settling.judge(contents, hash);
            if (!judged)
                return {std::move(contents.bytes), contents.status, hash};
            wait = *judged;
            gone = false;
        } catch (const FileError&) {
            // Gone after it was seen: the game may be writing it anew.
            if (first || disk::StatusOf(path).kind != disk::Kind::Missing)
                throw;
            const auto now = ClockNow(policy);
            // Only the first miss in a row starts the clock; a read that succeeds clears gone and
            // ends the row.
            if (!gone)
                goneSince = now;
            gone = true;
            if (now - goneSince >= policy.settle)
                throw;
            wait = AtLeastAMillisecond(policy.settle - (now - goneSince));
        }
        // Gives up before a wait that would pass the deadline: with 1 s left and 2 s to wait, it
        // throws now.
        if (ClockNow(policy) + wait > deadline)
            throw FileBeingWritten("The file is being written by another program (it did not stay unchanged for " +
                                       SecondsText(policy.settle) + " within " + SecondsText(policy.bound) +
                                       "); nothing was changed",
                                   path);
        WaitFor(policy, wait);
    }
}
