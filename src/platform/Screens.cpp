/*
 * Holds the attached screens in design coordinates, whose origin is the primary screen's
 * bottom-left corner with y growing upwards, and converts points and rectangles to and from native
 * coordinates, where y grows downwards. publish() moves the origin first, then converts the native
 * screens with it and announces the result if it differs.
 */
#include "Screens.h"

Screens::Screens(QObject* parent) : QObject(parent) {}

const Screen* Screens::mainScreen() const
{
    // Points into m_screens, so the pointer is good only until publish() replaces the list.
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

QPointF Screens::toNative(QPointF designPoint) const
{
    return {m_primaryLeft + designPoint.x(), m_primaryBottom - designPoint.y()};
}

QPointF Screens::fromNative(QPointF nativePoint) const
{
    return {nativePoint.x() - m_primaryLeft, m_primaryBottom - nativePoint.y()};
}

QRectF Screens::toNative(const QRectF& designRect) const
{
    // A rectangle's bottom edge in one system is its top edge in the other.
    return {m_primaryLeft + designRect.x(), m_primaryBottom - designRect.y() - designRect.height(),
            designRect.width(), designRect.height()};
}

QRectF Screens::fromNative(const QRectF& nativeRect) const
{
    // With a primary screen 1080 high at native y 0, a 30 high strip at native y 0 gets design y
    // 1080 - 0 - 30 = 1050.
    return {nativeRect.x() - m_primaryLeft, m_primaryBottom - nativeRect.y() - nativeRect.height(),
            nativeRect.width(), nativeRect.height()};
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
        // Not QRect::bottom(), which is one less than y plus height.
        primaryBottom = double(g.y()) + g.height();
    }
    const bool originMoved = primaryLeft != m_primaryLeft || primaryBottom != m_primaryBottom;
    m_primaryLeft = primaryLeft;
    m_primaryBottom = primaryBottom;

    std::vector<Screen> screens;
    screens.reserve(natives.size());
    for (const NativeScreen& native : natives) {
        screens.push_back(Screen{native.id, native.name, fromNative(QRectF(native.geometry)),
                                 fromNative(QRectF(native.availableGeometry))});
    }
    // A moved origin counts even if the design frames are equal, because toNative() then gives
    // other results.
    if (screens == m_screens && primary == m_main && !originMoved)
        return;
    m_screens = std::move(screens);
    m_main = primary;
    emit changed();
}
