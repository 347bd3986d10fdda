// Stands in for logind on a private bus given as the system bus (DBUS_SYSTEM_BUS_ADDRESS): takes its
// well-known name and sends one PrepareForSleep signal per argument, "sleep" or "wake", in order.
//   tumblefur-fake-logind sleep sleep wake
// Exits 0 once every signal has left, 1 when the bus or the name cannot be had. With the argument "stay"
// it keeps the name until it is ended instead (GNOME Shell will not start without a logind to ask).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    const QString service = QStringLiteral("org.freedesktop.login1");
    if (!bus.isConnected() || !bus.registerService(service)) {
        std::fprintf(stderr, "no private system bus, or its logind name is taken\n");
        return 1;
    }
    bool stay = false;
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument == QLatin1String("stay")) {
            stay = true;
            continue;
        }
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << (argument == QLatin1String("sleep"));
        if (!bus.send(signal))
            return 1;
    }
    // A call that waits for its reply: the signals queued before it have reached the bus by then.
    if (!bus.interface()->serviceOwner(service).isValid())
        return 1;
    return stay ? application.exec() : 0;
}
