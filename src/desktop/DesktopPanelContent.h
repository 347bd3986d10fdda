#pragma once

#include <QImage>
#include <QRect>

#include <functional>
#include <span>

// What a desktop panel asks of its content so that clicks pass through everywhere but the content's
// visible pixels, and so that, without a compositor, only the drawn pixels show instead of a black box.
class DesktopPanelContent {
public:
    virtual ~DesktopPanelContent() = default;

    // Where a click belongs to the content (device pixels, the content's top-left origin).
    virtual std::span<const QRect> hitShape() const = 0;

    // The pixels the content draws (device pixels, top-left origin). Kept current only while tracking
    // is on, since working it out costs time on every changed picture.
    virtual std::span<const QRect> drawnShape() const = 0;
    virtual void setTracksDrawnShape(bool on) = 0;

    // The content's whole picture as the window should show it (device pixels,
    // QImage::Format_ARGB32_Premultiplied), for a panel that puts changed parts on its window itself;
    // nullptr when the content paints through Qt only.
    virtual const QImage* windowPicture() const { return nullptr; }

    // Installed by the hosting panel.
    std::function<void()> onHitShapeChanged;
    std::function<void()> onDrawnShapeChanged;
    // `deviceRect` of windowPicture() changed: the panel puts it on its window and answers true, or
    // answers false and the content repaints that part through Qt.
    std::function<bool(QRect deviceRect)> onPictureChanged;
};
