/*
 * Finds out whether there is a display to run on and steers Qt to xcb when X11 is offered.
 * prepare() settles the platform from the environment and the arguments, then contacts the X
 * server only if that platform is xcb. It may set QT_QPA_PLATFORM, so it has to run before the
 * application object is created.
 */
#include "DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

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
    // An argument overrides the variable, and the last of several wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc)
            platform = argv[i + 1];
        else if (std::strncmp(argv[i], "-platform=", 10) == 0)
            platform = argv[i] + 10;
    }
    // Cuts the list first, then the options: "xcb:a;wayland" becomes "xcb:a" and then "xcb".
    const qsizetype end = platform.indexOf(';');
    platform = end < 0 ? platform : platform.left(end);
    const qsizetype options = platform.indexOf(':');
    return options < 0 ? platform : platform.left(options);
}

bool x11Reachable()
{
    // xcb_connect() reports failure through a connection in an error state, not through null, and
    // that connection still has to be released.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return reachable;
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
        if (x11)
            qputenv("QT_QPA_PLATFORM", "xcb");
        else
            return {}; // Wayland without X11: Qt's default, the floating windows cannot be placed globally
    }
    // Reads the variable again, so it sees the xcb set just above. Other platforms pass without a
    // check.
    const QByteArray platform = chosenPlatform(argc, argv);
    if (platform.isEmpty() || platform == "xcb") {
        if (!x11)
            return {Outcome::noDisplay, QStringLiteral("no X11 display (DISPLAY is not set)")};
        if (!x11Reachable()) {
            return {
                Outcome::noDisplay,
                QStringLiteral("cannot open the X11 display \"%1\"").arg(qEnvironmentVariable("DISPLAY"))};
        }
    }
    return {};
}
