#include "ready_report.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

// Prints at the first wait of the event loop after the window's first paint: by then the
// window is mapped, painted and flushed, and nothing is queued.
class ReadyWatch : public QObject {
public:
    explicit ReadyWatch(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                    &ReadyWatch::report, Qt::SingleShotConnection);
        }
        return false;
    }

private:
    void report()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("ready %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stdout);
        deleteLater();
    }
};

}  // namespace

void ReportWhenReady(QWidget& window)
{
    if (qEnvironmentVariableIsSet("O3EDIT_REPORT_READY"))
        new ReadyWatch(window);
}
