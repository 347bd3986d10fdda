#include "SceneColors.h"

#include <QGuiApplication>

namespace SceneColors {

QFont systemFont(double points)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace SceneColors
