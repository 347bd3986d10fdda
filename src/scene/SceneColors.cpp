/*
 * Derives the scene's text font from the application font, changing only size and weight.
 */
#include "SceneColors.h"

#include <QGuiApplication>

namespace SceneColors {

QFont systemFont(int pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace SceneColors
