// Start-up of o3edit apart from the event loop, so that a test can run it: the names the
// desktop knows the application by, the answers to the command line, and the first Load.
#pragma once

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

// Shows the window and loads file, if given, as if it had been chosen in the dialog.
void StartEditor(TfrmMain& frmMain, const std::optional<std::string>& file);
