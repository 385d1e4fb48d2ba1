// Start-up of o3edit apart from the event loop, so that a test can run it: the names the
// desktop knows the application by, and the command line, o3edit [FILE].
#pragma once

#include <QStringList>

class TfrmMain;

// Names the application for the desktop: its name, version and desktop entry. It sets no
// display name, which Qt would append to every window title.
void NameApplication();

// Reads the command line (--help, --version and a wrong one print and end the process), shows
// the window and loads the save named on it, if any, as if it had been chosen in the dialog.
void StartEditor(TfrmMain& frmMain, const QStringList& arguments);
