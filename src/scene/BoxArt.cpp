/*
 * Paints the box from filled rectangles in a grid space that is moved and scaled to the caller's
 * centre and radius, so shapes are written in small whole units. Later shapes cover earlier ones,
 * and the lid comes last in its own nested transform.
 */
#include "BoxArt.h"

#include <numbers>

namespace BoxArt {

namespace {

const QColor outline = DrawingSurface::rgb(0.35, 0.23, 0.17);
const QColor body = DrawingSurface::rgb(0.77, 0.52, 0.31);
const QColor tape = DrawingSurface::rgb(0.91, 0.76, 0.51);
const QColor lidFace = DrawingSurface::rgb(0.92, 0.69, 0.43);

constexpr double gridPerRadius = 0.125; // grid units are radius / 8
constexpr double shakePerRadius = 0.18;
constexpr double lidSwing = 0.65 * std::numbers::pi; // radians when fully open

struct Fill {
    const QColor& color;
    QRectF rect;
};

} // namespace

void draw(DrawingSurface& context, QPointF center, double radius, double opening, double opacity,
          double shake)
{
    context.save();
    context.setAntialiasing(false);
    context.setAlpha(opacity);
    // The wobble is applied before the grid scale, so it is in scene units: shake 1 at radius 17
    // moves the box by 3.06.
    context.translate(center.x() + shake * radius * shakePerRadius, center.y());
    context.scale(radius * gridPerRadius, radius * gridPerRadius);

    // Order matters: the body leaves a one-unit border of the outline beneath it showing.
    const Fill shapes[] = {
        {outline, QRectF(-8, -7, 16, 12)}, // outline
        {body, QRectF(-7, -6, 14, 10)},    // body
        {tape, QRectF(-1, -6, 2, 10)},     // tape stripe
        {outline, QRectF(3, -4, 2, 2)},    // paw pad
        {outline, QRectF(2, -1, 1, 1)},    // toes
        {outline, QRectF(4, 0, 1, 1)},     {outline, QRectF(6, -1, 1, 1)},
    };
    for (const Fill& shape : shapes) {
        context.setFillColor(shape.color);
        context.fillRect(shape.rect);
    }

    // The lid swings about its hinge at the top-left corner.
    context.save();
    context.translate(-8, 5);
    // Half open gives 0.325π, or 58.5 degrees.
    context.rotate(opening * lidSwing);
    context.setFillColor(outline);
    context.fillRect(QRectF(0, -1, 16, 3));
    context.setFillColor(lidFace);
    context.fillRect(QRectF(1, 0, 14, 1));
    context.restore();

    context.restore();
}

} // namespace BoxArt
