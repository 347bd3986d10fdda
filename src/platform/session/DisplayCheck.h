#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Before Qt starts: picks the window-system platform and makes sure a display can be reached, because
// Qt aborts the process when it cannot open one.
namespace DisplayCheck {

enum class Outcome { ready, noDisplay };

struct Result {
    Outcome outcome = Outcome::ready;
    QString problem; // with noDisplay: what is missing, in a few words
    QString needs = QStringLiteral("a graphical desktop session"); // with noDisplay: what the program needs
};

// The session's variables, as the choice reads them.
struct Session {
    QByteArray platformVariable; // QT_QPA_PLATFORM
    bool x11 = false;            // DISPLAY is set
    bool wayland = false;        // WAYLAND_DISPLAY is set
};

struct Choice {
    Result result = {};
    std::optional<QByteArray> platformVariable = {}; // the value QT_QPA_PLATFORM must take, when it changes
    bool x11 = false; // the chosen platform is xcb: the display must be reachable
};

// The floating windows need global placement and stacking, which Wayland does not give a client: with
// DISPLAY set the xcb platform is chosen whatever QT_QPA_PLATFORM says (many Wayland sessions export
// "wayland" for every program); a Wayland session without X11 is refused. A -platform argument and
// the test platforms (offscreen, minimal) are kept.
Choice choose(const Session& session, int argc, const char* const* argv);

// Applies choose() to this process's environment and, on X11, checks that the display is reachable and
// has the screen DISPLAY names.
Result prepare(int argc, char** argv);

} // namespace DisplayCheck
