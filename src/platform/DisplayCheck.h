#pragma once

#include <QString>

// Before Qt starts: picks the window-system platform and makes sure a display can be reached, because
// Qt aborts the process when it cannot open one.
namespace DisplayCheck {

enum class Outcome { ready, noDisplay };

struct Result {
    Outcome outcome = Outcome::ready;
    QString problem; // with noDisplay: what is missing, in a few words
    QString needs = QStringLiteral("a graphical desktop session"); // with noDisplay: what the program needs
};

// The floating windows need global placement, which Wayland does not allow: on a Wayland session that
// also offers X11, the xcb platform is chosen (through QT_QPA_PLATFORM), unless the user chose a
// platform (QT_QPA_PLATFORM or -platform); one without X11 is refused. On X11, the display must be
// reachable and have the screen DISPLAY names.
Result prepare(int argc, char** argv);

} // namespace DisplayCheck
