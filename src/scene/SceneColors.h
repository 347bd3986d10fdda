#pragma once

#include <QColor>
#include <QFont>

// Fixed stand-ins for the named system colours and the system font the scene uses, so every desktop
// paints the pet alike. The named colours are the light-appearance values of the system palette the
// design was drawn against.
namespace SceneColors {

inline const QColor systemPink = QColor(255, 45, 85);
inline const QColor systemYellow = QColor(255, 204, 0);
inline const QColor systemPurple = QColor(175, 82, 222);

// The application font, medium weight, `pixels` logical pixels high: the scene's text sizes are in the
// view's own units, whatever the screen's resolution.
QFont systemFont(int pixels);

} // namespace SceneColors
