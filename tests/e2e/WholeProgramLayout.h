#pragma once

#include <QString>

#include <vector>

class QWidget;
class SettingsWindow;

// What the whole-program tests take from the program's layout, told by the program's own code so that no
// test copies a number: the settings window's controls by name with their frames, the desktop cat's
// panel, how far above its bottom the cat stands, and the bounds of a stored place. tumblefur-e2e-layout
// prints it for lib.sh and e2e.py, one row a line:
//   control NAME X Y WIDTH HEIGHT   a frame in the window's content, origin at its bottom-left (the
//                                   first row, "content", is the content itself)
//   cat-panel WIDTH HEIGHT
//   cat-feet POINTS                 the cat stands this far above its panel's bottom, centred in it
//   place MIN MAX                   a stored place is a fraction of the travel width within these
namespace WholeProgramLayout {

// The settings window's controls the tests click or look at, each under its accessor's name
// ("economyButton"), the content itself first.
struct Control {
    QString name;
    const QWidget* widget;
};
std::vector<Control> settingsControls(const SettingsWindow& window);

// The rows above, as text.
QString text(const SettingsWindow& window);

} // namespace WholeProgramLayout
