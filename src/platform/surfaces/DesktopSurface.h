#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <span>

// What a floating desktop window (the desktop cat, its prop, the virtual Touch Bar strip) needs from the
// window system beyond what Qt offers: a cheap move, where clicks land, which pixels show at all, pictures
// put straight onto the window, and a place above the user's windows that it keeps by itself. One per
// window, made by DesktopSurfaces before the window is first shown. Rectangles are in device pixels,
// window coordinates; places in device pixels, root coordinates.
class DesktopSurface {
public:
    virtual ~DesktopSurface() = default;

    // Call just before the window is shown and just before it is hidden (QWidget::show / hide).
    virtual void aboutToShow() = 0;
    virtual void aboutToHide() = 0;

    // Moves the window's top-left corner; while the window is hidden, Qt's own move is what counts.
    virtual void move(QPoint nativeTopLeft) = 0;
    // Clicks land only inside these rectangles (none: nowhere).
    virtual void setInputRegion(std::span<const QRect> rects) = 0;
    // Clicks land anywhere in the window.
    virtual void clearInputRegion() = 0;
    // Only these pixels of the window show (none: nothing does); clicks are limited to them too.
    virtual void setVisibleRegion(std::span<const QRect> rects) = 0;
    // Puts `damage` of `picture` (QImage::Format_ARGB32_Premultiplied) on the window, bypassing Qt's
    // backing store. False when it cannot: the caller then repaints that part through Qt.
    virtual bool present(const QImage& picture, QRect damage) = 0;
    // Qt is about to paint the window through its backing store, which covers the whole window.
    virtual void aboutToPaint() {}
    // Puts the window back above the user's windows (never above other programs' menus and the like).
    virtual void raise() = 0;
    // Whether a compositing manager runs: without one, translucent pixels show on black.
    virtual bool compositorPresent() const = 0;

    // Installed by the window's owner: a part of the window must be drawn again, by present() or by a
    // repaint through Qt. Without it Qt sees the exposures itself.
    std::function<void(QRect damage)> onExposed;
    // A compositing manager started or stopped; nothing repaints by itself.
    std::function<void()> onCompositorChanged;
};
