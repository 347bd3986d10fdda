/*
 * Keeps the screen list in design coordinates and converts between those and Qt's. A subclass
 * calls publish(), which takes the origin from the primary screen, converts the screens with it
 * and emits changed() if anything differs. All conversions share that stored origin, so a
 * converted point holds only until the primary screen's bottom-left corner moves.
 */
#include "Screens.h"

#include "BottomLeft.h"

#include <cmath>

Screens::Screens(QObject* parent) : QObject(parent) {}

const Screen* Screens::mainScreen() const
{
    // With no screens m_main is 0, which is not below the size 0, so the answer is null.
    return m_main < m_screens.size() ? &m_screens[m_main] : nullptr;
}

const Screen* Screens::screen(ScreenId id) const
{
    for (const Screen& candidate : m_screens) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// With a 1920 by 1080 primary screen at (1920, 0), the origin is left 1920 and bottom 1080: design
// (10, 20) becomes (10, 1060), then (1930, 1060). fromNative() undoes this.
QPointF Screens::toNative(QPointF designPoint) const
{
    return BottomLeft::toTopLeft(designPoint, m_primaryBottom) + QPointF(m_primaryLeft, 0);
}

// On a primary screen 1080 high at the origin, pixel (0, 0) becomes (0.5, 0.5) and then design
// (0.5, 1079.5), just below the top edge at 1080.
QPointF Screens::pixelCentre(QPointF nativePoint) const
{
    // Qt names the pixel; its centre is inside the screen holding that pixel, also on the top row, whose
    // top edge is the screen's edge in design coordinates.
    return fromNative(QPointF(std::floor(nativePoint.x()) + 0.5, std::floor(nativePoint.y()) + 0.5));
}

QPointF Screens::fromNative(QPointF nativePoint) const
{
    return BottomLeft::fromTopLeft(nativePoint - QPointF(m_primaryLeft, 0), m_primaryBottom);
}

QRectF Screens::toNative(const QRectF& designRect) const
{
    return BottomLeft::toTopLeft(designRect, m_primaryBottom).translated(m_primaryLeft, 0);
}

QRectF Screens::fromNative(const QRectF& nativeRect) const
{
    return BottomLeft::fromTopLeft(nativeRect.translated(-m_primaryLeft, 0), m_primaryBottom);
}

void Screens::publish(const std::vector<NativeScreen>& natives, std::size_t primary)
{
    if (primary >= natives.size())
        primary = 0;
    double primaryLeft = 0.0;
    double primaryBottom = 0.0;
    if (!natives.empty()) {
        const QRect g = natives[primary].geometry;
        primaryLeft = g.x();
        // Adds the height because QRect::bottom() would be one less than the edge.
        primaryBottom = double(g.y()) + g.height();
    }
    // If all screens shift together, their design frames stay equal but the conversions change, so
    // a moved origin counts as a change too.
    const bool originMoved = primaryLeft != m_primaryLeft || primaryBottom != m_primaryBottom;
    // Must be set before the loop, since fromNative() reads both.
    m_primaryLeft = primaryLeft;
    m_primaryBottom = primaryBottom;

    std::vector<Screen> screens;
    screens.reserve(natives.size());
    for (const NativeScreen& native : natives) {
        screens.push_back(Screen{native.id, native.name, fromNative(QRectF(native.geometry)),
                                 fromNative(QRectF(native.availableGeometry))});
    }
    if (screens == m_screens && primary == m_main && !originMoved)
        return;
    m_screens = std::move(screens);
    m_main = primary;
    emit changed();
}
