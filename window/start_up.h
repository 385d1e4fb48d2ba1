// Start-up of o3edit apart from the event loop, so that a test can run it: the names the
// desktop knows the application by, the answers to the command line, and the first Load.
#pragma once

#include "editor_state.h"

#include <future>
#include <optional>
#include <string>

class TfrmMain;
struct CommandLine;

// Names the application for the desktop: its name, version and desktop entry. It sets no
// display name, which Qt would append to every window title.
void NameApplication();

// Answers a command line that asks for no window: the help or the version on standard output
// (status 0, or 1 when it cannot be written), what is wrong on standard error (status 2).
int AnswerWithoutWindow(const CommandLine& commandLine);

// The Load of the file the command line names, begun at once on a thread of its own, with a
// state of its own and policy: the file is read and its cities found while Qt starts and builds
// the window. Its end waits for the Load.
class StartLoad {
public:
    StartLoad(const std::optional<std::string>& file, const SettlePolicy& policy);

private:
    friend void StartEditor(TfrmMain& frmMain, StartLoad& load);
    std::optional<std::string> path_;  // the file's full path
    std::future<EditorState> loaded_;
};

// Makes load the Load of the window, as if its file had been chosen in the dialog, then shows
// the window: it first appears with the save in it. A Load that failed is told before the
// window appears. Nothing is loaded where load has no file.
void StartEditor(TfrmMain& frmMain, StartLoad& load);
