// Start-up: the command line, one state, one window, the event loop until the window closes.
#include "accessibility_bridge.h"
#include "command_line.h"
#include "dialogs.h"
#include "editor_state.h"
#include "font_config.h"
#include "paint_warm_up.h"
#include "process_start.h"
#include "ready_report.h"
#include "session_bus.h"
#include "start_up.h"
#include "tfrm_main.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[])
{
    FailWritesPastFileSizeLimit();
    UseParentConsole();  // --help, --version and complaints reach the console on Windows too
    Arguments arguments(argc, argv);
    // --help and --version before Qt starts: it needs a display, they do not.
    const CommandLine asked = ReadCommandLine(arguments.options(), arguments.files());
    if (asked.request == CommandLine::Request::Help || asked.request == CommandLine::Request::Version)
        return AnswerWithoutWindow(asked);

    SkipUnreachableSessionBus();  // before the first thread: it may set the environment
    const FontConfigRead fonts;
    EditorState state;
    // The file is read while Qt starts. Where Qt has options to take, the command line is read
    // again once it has taken them, and the Load waits until then.
    std::optional<StartLoad> load;
    if (asked.request == CommandLine::Request::Edit)
        load.emplace(asked.file, state.Settle);
    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    NameApplication();
    RegisterAccessibilityWithoutBlocking();
    const PaintWarmUp paintWarmUp;
    // Read again without the options Qt took.
    const CommandLine commandLine = ReadCommandLine(arguments.options(), arguments.files());
    if (commandLine.request != CommandLine::Request::Edit)
        return AnswerWithoutWindow(commandLine);

    if (!load)
        load.emplace(commandLine.file, state.Settle);
    QtDialogs dialogs;
    TfrmMain frmMain(state, dialogs);
    ReportWhenReady(frmMain);
    StartEditor(frmMain, *load);
    return QApplication::exec();
}
