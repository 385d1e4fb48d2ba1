#include "accessibility_bridge.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QPointer>

#include <climits>

namespace {

// Qt 6.4's names: the object that finds the accessibility bus and turns the bridge on and off
// by its signal, and its connection to that bus.
constexpr char busWatchClass[] = "DBusConnection";
constexpr char bridgeSwitch[] = "enabledChanged";
constexpr char bridgeConnection[] = "a11y";

// libdbus's "no time limit": the registry is waited for as long as it takes.
constexpr int noTimeLimit = INT_MAX;

// Finds Qt's bus watch by the first event it is sent (the bus address it asked for, which it
// turns the bridge on with), and holds back each turn-on until the registry has answered.
class RegistryGate : public QObject, public QAccessible::ActivationObserver {
public:
    explicit RegistryGate(QObject* parent) : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
        QAccessible::installActivationObserver(this);
    }
    ~RegistryGate() override { QAccessible::removeActivationObserver(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && watched->inherits(busWatchClass)) {
            QCoreApplication::instance()->removeEventFilter(this);
            if (watched->metaObject()->indexOfSignal("enabledChanged(bool)") >= 0)
                busWatch_ = watched;
        }
        return false;
    }

    // Called by the bridge as it turns on, just before it registers: turned off again here, it
    // skips that.
    void accessibilityActiveChanged(bool active) override
    {
        if (!active || registryAnswered_ || busWatch_.isNull())
            return;
        QMetaObject::invokeMethod(busWatch_, bridgeSwitch, Qt::DirectConnection, Q_ARG(bool, false));
        if (!pinging_)
            pingRegistry();
    }

private:
    void pingRegistry()
    {
        pinging_ = true;
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        auto* answer = new QDBusPendingCallWatcher(
            QDBusConnection(QLatin1StringView(bridgeConnection)).asyncCall(ping, noTimeLimit), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            pinging_ = false;
            const QString error = call->error().name();
            // The bus gave up waiting; the registry may still answer.
            if (error == QLatin1StringView("org.freedesktop.DBus.Error.NoReply")) {
                pingRegistry();
                return;
            }
            // An answer, or an error that Qt's own calls now get as fast.
            registryAnswered_ = true;
            if (!busWatch_.isNull())
                QMetaObject::invokeMethod(busWatch_, bridgeSwitch, Qt::DirectConnection, Q_ARG(bool, true));
        });
    }

    QPointer<QObject> busWatch_;
    bool pinging_ = false;
    bool registryAnswered_ = false;
};

}  // namespace

void RegisterAccessibilityWithoutBlocking()
{
    new RegistryGate(QCoreApplication::instance());
}
