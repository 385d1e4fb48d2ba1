// Start-up: one state, one window, the event loop until the window closes.
#include "dialogs.h"
#include "editor_state.h"
#include "start_up.h"
#include "tfrm_main.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[])
{
    // A save past the file-size limit then fails with "Disk full" instead of killing the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    NameApplication();

    EditorState state;
    QtDialogs dialogs;
    TfrmMain frmMain(state, dialogs);
    StartEditor(frmMain, QApplication::arguments());
    return QApplication::exec();
}
