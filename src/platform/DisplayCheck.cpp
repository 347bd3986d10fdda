#include "DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <optional>

#include <xcb/xcb.h>

namespace {

bool platformChosen(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    }
    return false;
}

// The platform Qt will use: the chosen one (first of a list), or xcb by default.
QByteArray chosenPlatform(int argc, char** argv)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc)
            platform = argv[i + 1];
        else if (std::strncmp(argv[i], "-platform=", 10) == 0)
            platform = argv[i] + 10;
    }
    const qsizetype end = platform.indexOf(';');
    platform = end < 0 ? platform : platform.left(end);
    const qsizetype options = platform.indexOf(':');
    return options < 0 ? platform : platform.left(options);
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

DisplayCheck::Result DisplayCheck::prepare(int argc, char** argv)
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!platformChosen(argc, argv)) {
        if (!x11 && !wayland)
            return {Outcome::noDisplay,
                    QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")};
        if (!x11) {
            // The floating windows need X11 placement; a Wayland session offers it through XWayland only.
            return {Outcome::noDisplay,
                    QStringLiteral("this Wayland session has no XWayland (WAYLAND_DISPLAY is set, DISPLAY is "
                                   "not)"),
                    QStringLiteral("XWayland")};
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    const QByteArray platform = chosenPlatform(argc, argv);
    if (platform.isEmpty() || platform == "xcb") {
        if (!x11)
            return {Outcome::noDisplay, QStringLiteral("no X11 display (DISPLAY is not set)")};
        if (const auto problem = x11Problem())
            return {Outcome::noDisplay, *problem};
    }
    return {};
}
