// Prints what the whole-program tests take from the program's layout (WholeProgramLayout.h), from the
// program's own settings window and desktop cat metrics. Needs no display: run it on the offscreen
// platform.
//   tumblefur-e2e-layout
#include "WholeProgramLayout.h"

#include "SettingsWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The entries' texts do not move the controls.
    const SettingsWindow window({QStringLiteral("cat")}, {QStringLiteral("place")});
    std::fputs(WholeProgramLayout::text(window).toUtf8().constData(), stdout);
    return 0;
}
