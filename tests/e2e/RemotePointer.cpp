// The compositor's own pointer in a GNOME Wayland session, for the whole-program desktop tests: XTEST
// input stays inside XWayland, while mutter's RemoteDesktop interface moves and presses the pointer
// that Wayland-native windows see too. A remote desktop session with a screen cast of the primary
// monitor (absolute motion is given in a stream's coordinates), kept while this runs; commands come one
// a line on standard input, each answered by one line, "ok" or "error: WHAT":
//   move X Y      (the monitor's logical pixels)
//   down | up     (the left button)
//   click X Y     (move, press, release)
//   key KEYSYM    (a key pressed and released, by its X keysym: 0xff1b is Escape)
// It exits 0 at the end of its input, 1 when the session cannot be had.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString screenCastService = QStringLiteral("org.gnome.Mutter.ScreenCast");
constexpr int leftButton = 0x110; // BTN_LEFT, as evdev numbers it

QString errorOf(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto failed = [](const QString& what) {
        std::fprintf(stderr, "%s\n", qPrintable(what));
        return 1;
    };
    if (!bus.isConnected())
        return failed(QStringLiteral("no session bus"));

    QDBusInterface remoteDesktop(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service, bus);
    const QDBusReply<QDBusObjectPath> created = remoteDesktop.call(QStringLiteral("CreateSession"));
    if (!created.isValid())
        return failed(QStringLiteral("CreateSession: ") + created.error().message());
    const QString sessionPath = created.value().path();
    QDBusInterface session(service, sessionPath, service + QStringLiteral(".Session"), bus);
    const QString sessionId = session.property("SessionId").toString();
    if (sessionId.isEmpty())
        return failed(QStringLiteral("the remote desktop session has no id"));

    QDBusInterface screenCast(screenCastService, QStringLiteral("/org/gnome/Mutter/ScreenCast"),
                              screenCastService, bus);
    const QDBusReply<QDBusObjectPath> cast =
        screenCast.call(QStringLiteral("CreateSession"),
                        QVariantMap{{QStringLiteral("remote-desktop-session-id"), sessionId}});
    if (!cast.isValid())
        return failed(QStringLiteral("ScreenCast CreateSession: ") + cast.error().message());
    QDBusInterface castSession(screenCastService, cast.value().path(),
                               screenCastService + QStringLiteral(".Session"), bus);
    // An empty connector names the primary monitor.
    const QDBusReply<QDBusObjectPath> recorded =
        castSession.call(QStringLiteral("RecordMonitor"), QString(), QVariantMap());
    if (!recorded.isValid())
        return failed(QStringLiteral("RecordMonitor: ") + recorded.error().message());
    const QString stream = recorded.value().path();
    if (const QString error = errorOf(session.call(QStringLiteral("Start"))); !error.isEmpty())
        return failed(QStringLiteral("Start: ") + error);

    const auto move = [&](double x, double y) {
        return errorOf(session.call(QStringLiteral("NotifyPointerMotionAbsolute"), stream, x, y));
    };
    const auto button = [&](bool pressed) {
        return errorOf(session.call(QStringLiteral("NotifyPointerButton"), leftButton, pressed));
    };

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        double x = 0, y = 0;
        words >> command;
        QString error;
        if (command == "move" && words >> x >> y) {
            error = move(x, y);
        } else if (command == "down" || command == "up") {
            error = button(command == "down");
        } else if (std::string keysym; command == "key" && words >> keysym) {
            const unsigned key = unsigned(std::stoul(keysym, nullptr, 0));
            for (bool pressed : {true, false}) {
                if (error.isEmpty())
                    error = errorOf(session.call(QStringLiteral("NotifyKeyboardKeysym"), key, pressed));
            }
        } else if (command == "click" && words >> x >> y) {
            error = move(x, y);
            if (error.isEmpty())
                error = button(true);
            if (error.isEmpty())
                error = button(false);
        } else {
            error = QStringLiteral("unknown command");
        }
        if (error.isEmpty())
            std::printf("ok\n");
        else
            std::printf("error: %s\n", qPrintable(error));
        std::fflush(stdout);
    }
    session.call(QStringLiteral("Stop"));
    return 0;
}
