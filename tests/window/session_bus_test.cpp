// Whether the start tells D-Bus that there is no session bus: only where libdbus could reach
// none, neither by an address, nor by the runtime folder's socket, nor by a dbus-launch to run.
#include "session_bus.h"
#include "window_test_runner.h"

#include <QTest>

#include <set>
#include <string>

// Files of a made-up machine: "x:" before a path marks it executable.
using Files = std::set<std::string>;

// Both types are columns of the table below, and QFETCH needs them known to Qt's type system.
Q_DECLARE_METATYPE(SessionBusClues)
Q_DECLARE_METATYPE(Files)

namespace {

bool Findable(const SessionBusClues& clues, const Files& files)
{
    return SessionBusFindable(clues, [&files](const std::string& path, bool executable) {
        // An entry with "x:" answers both kinds of question, a plain one only the question that
        // does not ask for an executable. So "/run/user/1000/bus" can be found as a socket but
        // never as a program.
        return files.count("x:" + path) > 0 || (!executable && files.count(path) > 0);
    });
}

}  // namespace

class SessionBusTest : public QObject {
    Q_OBJECT

private slots:
    void theBusIsSkippedOnlyWhereNoneCanBeFound_data()
    {
        QTest::addColumn<SessionBusClues>("clues");
        QTest::addColumn<Files>("files");
        QTest::addColumn<bool>("findable");
        const Files none;
        // The fields are the address, the runtime folder and the search path. Here only the path
        // is set, and no file exists on it unless a row adds one.
        const SessionBusClues bare{"", "", "/usr/local/bin:/usr/bin"};
        QTest::newRow("nothing to find it by") << bare << none << false;
        QTest::newRow("an address") << SessionBusClues{"unix:path=/run/user/1000/bus", "", ""} << none << true;
        QTest::newRow("the runtime folder's socket")
            << SessionBusClues{"", "/run/user/1000", bare.searchPath} << Files{"/run/user/1000/bus"} << true;
        QTest::newRow("a runtime folder without one")
            << SessionBusClues{"", "/run/user/1000", bare.searchPath} << Files{"/run/user/1000/other"} << false;
        // These are the paths that would come from joining an empty folder name with "bus". An
        // unset runtime folder must not be looked into at all.
        QTest::newRow("a socket but no runtime folder named") << bare << Files{"/bus", "./bus"} << false;
        QTest::newRow("dbus-launch in libdbus's folder") << bare << Files{"x:/usr/bin/dbus-launch"} << true;
        QTest::newRow("dbus-launch first on the path")
            << SessionBusClues{"", "", "/opt/dbus/bin:/usr/local/bin"} << Files{"x:/opt/dbus/bin/dbus-launch"} << true;
        // The last entry has no colon after it, so a split that stops at the last colon would miss
        // it.
        QTest::newRow("dbus-launch last on the path")
            << SessionBusClues{"", "", "/opt/a:/opt/b:/opt/dbus/bin"} << Files{"x:/opt/dbus/bin/dbus-launch"} << true;
        // An empty entry in a search path means the working folder, so "/opt/a::/opt/b" also looks
        // for ./dbus-launch.
        QTest::newRow("dbus-launch in the working folder, an empty entry")
            << SessionBusClues{"", "", "/opt/a::/opt/b"} << Files{"x:./dbus-launch"} << true;
        // The file is on the path but lacks the "x:" mark, so existing is not enough.
        QTest::newRow("dbus-launch that may not be run")
            << SessionBusClues{"", "", "/opt/dbus/bin"} << Files{"/opt/dbus/bin/dbus-launch"} << false;
        QTest::newRow("dbus-launch off the path") << bare << Files{"x:/opt/dbus/bin/dbus-launch"} << false;
        // An empty path does not mean that nowhere is searched: the default folders, /bin among
        // them, still count.
        QTest::newRow("no path: execvp's own") << SessionBusClues{"", "", ""} << Files{"x:/bin/dbus-launch"} << true;
    }
    void theBusIsSkippedOnlyWhereNoneCanBeFound()
    {
        QFETCH(SessionBusClues, clues);
        QFETCH(Files, files);
        QFETCH(bool, findable);
        QCOMPARE(Findable(clues, files), findable);
    }
};

O3_WINDOW_TEST(session_bus_test, SessionBusTest)
#include "session_bus_test.moc"
