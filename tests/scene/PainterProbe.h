#pragma once

#include "DrawingSurface.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

// An offscreen scene to paint into and probe in the painters' own coordinates (bottom-left origin).
struct PainterProbe {
    QImage image;

    PainterProbe(int width, int height, const std::function<void(DrawingSurface&)>& paint)
    {
        auto surface = DrawingSurface::create(width, height);
        paint(*surface);
        image = surface->takeImage();
    }

    // The pixel whose lower-left corner is (x, y).
    QColor at(double x, double y) const { return image.pixelColor(int(x), image.height() - 1 - int(y)); }
    int alpha(double x, double y) const { return at(x, y).alpha(); }
    bool filled(double x, double y) const { return alpha(x, y) > 0; }
};

// Colour equality to within rounding of 0...1 components into bytes.
inline bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}
