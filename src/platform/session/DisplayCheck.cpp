#include "DisplayCheck.h"

#include <QtGlobal>

#include <cstring>

#include <xcb/xcb.h>

namespace {

// A platform specification's first platform, without its options: "wayland;xcb" and "wayland:opt" are
// both "wayland".
QByteArray firstPlatform(QByteArray specification)
{
    const qsizetype end = specification.indexOf(';');
    specification = end < 0 ? specification : specification.left(end);
    const qsizetype options = specification.indexOf(':');
    return (options < 0 ? specification : specification.left(options)).trimmed();
}

// The platform a -platform argument names, or nothing without one (the last one counts, as in Qt).
std::optional<QByteArray> platformArgument(int argc, const char* const* argv)
{
    std::optional<QByteArray> platform;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            platform = i + 1 < argc ? QByteArray(argv[i + 1]) : QByteArray();
        else if (std::strncmp(argv[i], "-platform=", 10) == 0)
            platform = QByteArray(argv[i] + 10);
    }
    return platform;
}

// Platforms that draw nowhere, for tests and checks: they need no display.
bool testPlatform(const QByteArray& platform)
{
    return platform == "offscreen" || platform == "minimal";
}

// Why the X11 display named by DISPLAY cannot be used, or nothing when it can: Qt aborts on a server it
// cannot reach and on a screen number the server does not have.
std::optional<QString> x11Problem()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    // Asking for the screen number makes the library check it against the server's screens.
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = connection ? xcb_connection_has_error(connection) : XCB_CONN_ERROR;
    if (connection)
        xcb_disconnect(connection);
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN)
        return QStringLiteral("the X11 display \"%1\" has no such screen").arg(display);
    if (error != 0)
        return QStringLiteral("cannot open the X11 display \"%1\"").arg(display);
    return std::nullopt;
}

} // namespace

DisplayCheck::Choice DisplayCheck::choose(const Session& session, int argc, const char* const* argv)
{
    if (const auto argument = platformArgument(argc, argv)) {
        const QByteArray platform = firstPlatform(*argument);
        if (platform != "xcb")
            return {};
        if (!session.x11)
            return {{Outcome::noDisplay, QStringLiteral("no X11 display (DISPLAY is not set)")}};
        return {.x11 = true};
    }
    if (testPlatform(firstPlatform(session.platformVariable)))
        return {};
    if (session.x11)
        return {.platformVariable = QByteArrayLiteral("xcb"), .x11 = true};
    if (session.wayland) {
        // Wayland offers global placement to X11 windows only, through XWayland.
        return {
            {Outcome::noDisplay,
             QStringLiteral("this Wayland session has no XWayland (WAYLAND_DISPLAY is set, DISPLAY is not)"),
             QStringLiteral("XWayland")}};
    }
    return {{Outcome::noDisplay, QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")}};
}

DisplayCheck::Result DisplayCheck::prepare(int argc, char** argv)
{
    const Session session{
        .platformVariable = qgetenv("QT_QPA_PLATFORM"),
        .x11 = !qEnvironmentVariableIsEmpty("DISPLAY"),
        .wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
    };
    const Choice choice = choose(session, argc, argv);
    if (choice.result.outcome != Outcome::ready)
        return choice.result;
    if (choice.platformVariable)
        qputenv("QT_QPA_PLATFORM", *choice.platformVariable);
    if (choice.x11) {
        if (const auto problem = x11Problem())
            return {Outcome::noDisplay, *problem};
    }
    return {};
}
