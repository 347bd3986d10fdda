#pragma once

#include <QString>

// Renders the touch-strip view (compact) and the regular scene for a handful of moods, several cats, as
// the program paints them, into one labelled PNG. Needs a QApplication. Returns false with a message on
// standard error when the art cannot be loaded or the file cannot be written.
bool writeSceneSheet(const QString& path, const QString& resources);
