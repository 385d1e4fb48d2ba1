#include "session_bus.h"

#include <cstdlib>

#include <unistd.h>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): no other thread runs yet
    return value ? value : "";
}

}  // namespace

void SkipUnreachableSessionBus()
{
    const SessionBusClues clues{Variable("DBUS_SESSION_BUS_ADDRESS"), Variable("XDG_RUNTIME_DIR"), Variable("PATH")};
    const bool findable = SessionBusFindable(clues, [](const std::string& path, bool executable) {
        return access(path.c_str(), executable ? X_OK : F_OK) == 0;
    });
    // An address of no transport: libdbus refuses it at once, and Qt finds no bus, as after a failed autolaunch.
    if (!findable)
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // NOLINT(concurrency-mt-unsafe): no other thread runs yet
}
