// How long a file another program may be writing must stay unchanged before a read of it is
// trusted, and how long a read may wait for that: a save the game writes in several steps is
// never taken half-written.
#pragma once

#include <chrono>
#include <functional>

struct SettlePolicy {
    // Quiet this long since its last change, a file is taken to be whole. Longer than the pauses
    // of a game that writes a big save in steps (up to a second).
    std::chrono::milliseconds settle{2000};
    // A read waits at most this long for the file to settle; then it gives up.
    std::chrono::milliseconds bound{20000};
    // A face that follows the file without waiting (the window) looks again after this at the
    // latest, even when the settle time says later.
    std::chrono::milliseconds recheck{2000};
    // The clock that file times are compared with, and a wait: seams for tests. Left empty, the
    // stable read takes the system clock and a real wait (ClockNow, WaitFor in stable_read.h).
    std::function<std::chrono::system_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// The policy every face uses: the times above, the system clock and a real wait. The variable
// O3EDIT_SETTLE_MS (0 .. 60000) sets the settle time instead, for tests that write a save and
// read it at once; anything else in it is ignored.
SettlePolicy DefaultSettlePolicy();
