#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <span>
#include <vector>

class QWindow;

// The raw X11 requests a floating desktop window needs and Qt has no public call for: the window manager
// hints of an accessory window, a move that leaves the size hints alone, and the window's input and
// bounding shapes. Off X11 (the offscreen platform in tests, a native Wayland session) every call does
// nothing and valid() is false, so callers fall back to plain Qt.
//
// Requests are flushed at once: Qt's event dispatcher would otherwise hold requests made from a timer
// until the next X event arrives.
class X11Window {
public:
    // Whether the application runs on the xcb platform.
    static bool available();

    // `window` must already have its native window (QWidget::winId() creates it).
    explicit X11Window(const QWindow* window);

    bool valid() const { return m_window != 0; }
    std::uint32_t id() const { return m_window; }

    // Before the window is mapped: no taskbar or pager entry, on every workspace, above other windows,
    // and no compositor shadow. The window manager drops these states on every hide, so call it before
    // each show.
    void markAsDesktopAccessory();

    // Moves the window's top-left corner to `nativeTopLeft` (device pixels, root coordinates).
    void move(QPoint nativeTopLeft);

    // Clicks land only inside these rectangles (device pixels, window coordinates; none: nowhere).
    void setInputShape(std::span<const QRect> rects);
    // The window is drawn (and clicked) only inside these rectangles; none: nothing shows at all.
    void setBoundingShape(std::span<const QRect> rects);
    // Back to the plain rectangle of the window.
    void clearBoundingShape();

    // Whether `message`, a native event of Qt's xcb platform, tells that this window was reparented:
    // a window manager has just taken it in (or let it go).
    bool isReparentNotify(const void* message) const;

private:
    void setShape(std::uint8_t kind, std::span<const QRect> rects);

    std::uint32_t m_window = 0;
    std::vector<std::uint16_t> m_buffer; // reused for every shape request: x, y, width, height per rect
};
