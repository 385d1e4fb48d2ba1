// What Qt makes at a window's first paint, made beforehand on a thread of its own while the
// window is built: the image format plugins, which Qt loads at the first picture it reads (the
// style's frame of a group box) to ask each whether it reads it, and the threads of the global
// pool, kept to two, over which Qt's painting spreads every tall fill (the notebook's frame). Made at the
// first paint, they cost it about half its time. Made once the application exists; its end
// waits for the thread.
#pragma once

#include <future>

class PaintWarmUp {
public:
    PaintWarmUp();

private:
    std::future<void> done_;
};
