#include "session_bus.h"

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <system_error>

namespace {

std::string Variable(const char* name)
{
    return qgetenv(name).toStdString();
}

// A file there; where executable, a regular file with any run bit set. One whose bit is another
// user's is taken for runnable: then the bus is only looked for as before.
bool IsFile(const std::string& path, bool executable)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return false;
    if (!executable)
        return true;
    using std::filesystem::perms;
    return std::filesystem::is_regular_file(status) &&
           (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

}  // namespace

void SkipUnreachableSessionBus()
{
    const SessionBusClues clues{Variable("DBUS_SESSION_BUS_ADDRESS"), Variable("XDG_RUNTIME_DIR"), Variable("PATH")};
    // An address of no transport: libdbus refuses it at once, and Qt finds no bus, as after a failed autolaunch.
    if (!SessionBusFindable(clues, IsFile))
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
}
