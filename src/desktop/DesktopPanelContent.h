#pragma once

#include <QRect>

#include <functional>
#include <span>

// What a desktop panel asks of its content so that clicks pass through everywhere but the content's
// visible pixels, and so that, without a compositor, only the drawn pixels show instead of a black box.
class DesktopPanelContent {
public:
    virtual ~DesktopPanelContent() = default;

    // Where a click belongs to the content (logical pixels, the content's top-left origin).
    virtual std::span<const QRect> hitShape() const = 0;

    // The pixels the content draws (device pixels, top-left origin). Kept current only while tracking
    // is on, since working it out costs time on every changed picture.
    virtual std::span<const QRect> drawnShape() const = 0;
    virtual void setTracksDrawnShape(bool on) = 0;

    // Installed by the hosting panel.
    std::function<void()> onHitShapeChanged;
    std::function<void()> onDrawnShapeChanged;
};
