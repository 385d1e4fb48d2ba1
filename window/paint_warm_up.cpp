#include "paint_warm_up.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {

// No wait of the warm-up lasts longer, whatever the machine's load.
constexpr int kLongestWaitMs = 100;

// Qt splits each fill taller than 96 rows into a task per 64 rows and waits for the pool to do
// them: every thread the tasks go to is woken and waited for, so the twenty or so tall fills of
// the window's first paint cost it more with a thread per core than with two.
constexpr int kPoolThreads = 2;

void LoadImagePlugins()
{
    // Bytes of no format, named as the style names its pictures: every plugin is asked.
    QByteArray nothing(8, '\0');
    QBuffer device(&nothing);
    QImageReader reader(&device, "png");
    reader.canRead();
}

// Starts as many threads as the pool may run: each task waits until all have started, so that
// no thread takes a second one.
void StartPoolThreads()
{
    struct Meeting {
        QSemaphore started;
        QSemaphore go;
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(kPoolThreads);
    const int threads = pool->maxThreadCount();
    const auto meeting = std::make_shared<Meeting>();
    for (int i = 0; i < threads; ++i) {
        pool->start([meeting] {
            meeting->started.release();
            meeting->go.tryAcquire(1, kLongestWaitMs);
        });
    }
    meeting->started.tryAcquire(threads, kLongestWaitMs);
    meeting->go.release(threads);
}

}  // namespace

PaintWarmUp::PaintWarmUp()
    : done_(std::async(std::launch::async, [] {
          StartPoolThreads();
          LoadImagePlugins();
      }))
{
}
