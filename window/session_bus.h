// D-Bus's session bus, which Qt's accessibility bridge asks for at the window's first widget.
// Given no address, libdbus looks in the user's runtime folder and else runs dbus-launch to find
// or start one ("autolaunch"): it forks the whole process for that, which costs the start a few
// milliseconds and every page the window writes afterwards a fault, even where no dbus-launch
// is installed. Where the bus can be found neither way, D-Bus is told at the start that there is
// none, so that the bridge stays off at once, as it would after the fork.
#pragma once

#include <functional>
#include <string>

// What libdbus looks at to find the session bus, each "" where unset.
struct SessionBusClues {
    std::string address;        // DBUS_SESSION_BUS_ADDRESS
    std::string runtimeFolder;  // XDG_RUNTIME_DIR, where the user's bus socket "bus" lies
    std::string searchPath;     // PATH, where dbus-launch is looked for after libdbus's own folder
};

// True where libdbus could reach a session bus from clues: an address is given, the runtime
// folder holds "bus", or a dbus-launch is there to run. isFile tells whether a file exists at a
// path (an executable one, where executable is true).
bool SessionBusFindable(const SessionBusClues& clues,
                        const std::function<bool(const std::string& path, bool executable)>& isFile);

// Once, first thing in main, before any thread is started: it may set the environment.
void SkipUnreachableSessionBus();
