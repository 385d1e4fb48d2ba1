// The start-up benchmark's baseline: an empty Qt window of o3edit's size, started, shown and
// reported ready (window/ready_report.h) the way o3edit is.
#include "ready_report.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("An empty window"));
    window.resize(721, 521);
    ReportWhenReady(window);
    window.show();
    return QApplication::exec();
}
