// Start-up: the command line, one state, one window, the event loop until the window closes.
#include "accessibility_bridge.h"
#include "command_line.h"
#include "dialogs.h"
#include "editor_state.h"
#include "process_start.h"
#include "ready_report.h"
#include "start_up.h"
#include "tfrm_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    FailWritesPastFileSizeLimit();
    UseParentConsole();  // --help, --version and complaints reach the console on Windows too
    Arguments arguments(argc, argv);
    // --help and --version before Qt starts: it needs a display, they do not.
    const CommandLine asked = ReadCommandLine(arguments.options(), arguments.files());
    if (asked.request == CommandLine::Request::Help || asked.request == CommandLine::Request::Version)
        return AnswerWithoutWindow(asked);

    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    NameApplication();
    RegisterAccessibilityWithoutBlocking();
    // Read again without the options Qt took.
    const CommandLine commandLine = ReadCommandLine(arguments.options(), arguments.files());
    if (commandLine.request != CommandLine::Request::Edit)
        return AnswerWithoutWindow(commandLine);

    EditorState state;
    QtDialogs dialogs;
    TfrmMain frmMain(state, dialogs);
    ReportWhenReady(frmMain);
    StartEditor(frmMain, commandLine.file);
    return QApplication::exec();
}
