// The system's font configuration, read on a thread of its own while Qt starts. Qt reads it at the
// first text the window measures, on the main thread, after it has connected to the display;
// read before, it is there when Qt asks. Only where Qt finds its fonts through fontconfig;
// elsewhere nothing is done.
#pragma once

#include <future>

class FontConfigRead {
public:
    // Begins the read; the end waits for it.
    FontConfigRead();

private:
    std::future<void> read_;
};
