#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class QImage;
class QWindow;

// The raw X11 requests a floating desktop window needs and Qt has no public call for: the window manager
// hints of an accessory window, a move that leaves the size hints alone, and the window's input and
// bounding shapes. Off X11 (the offscreen platform in tests, a native Wayland session) every call does
// nothing and valid() is false, so callers fall back to plain Qt.
//
// Requests are flushed before the event loop next waits: Qt's event dispatcher would otherwise hold
// requests made from a timer until the next X event arrives.
class X11Window {
public:
    // Whether the application runs on the xcb platform.
    static bool available();

    // `window` must already have its native window (QWidget::winId() creates it).
    explicit X11Window(const QWindow* window);
    ~X11Window();
    X11Window(X11Window&& other) noexcept;
    X11Window& operator=(X11Window&& other) noexcept;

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

    // Whether pictures in QImage::Format_ARGB32_Premultiplied can be put on the window as they are: its
    // visual stores 8-bit red, green and blue (and alpha) in 32-bit pixels of the host's byte order.
    // Asks the X server once.
    bool canPutImage();
    // Puts `deviceRect` of `picture` (Format_ARGB32_Premultiplied, device pixels) at the same place of
    // the window, bypassing Qt's backing store. Returns false when it cannot (see canPutImage).
    bool putImage(const QImage& picture, QRect deviceRect);

    // What a native event of Qt's xcb platform (`message`) tells about this window.
    enum class Event { other, reparented, exposed, configured };
    Event event(const void* message) const;
    // Whether a configure notification (Event::configured) reports the window at the place of the last
    // move() with the size `nativeSize`: the answer to that move, which nobody else needs to see.
    bool confirmsMove(const void* message, QSize nativeSize) const;
    // Remembers the configure notification `message`, and sends it once more to the window itself,
    // marked with `tag` (not 0) in a byte the X server passes on untouched.
    void keepConfirmation(const void* message);
    void resendConfirmation(std::uint8_t tag);
    // The mark of a copy sent by resendConfirmation; 0 for every other notification.
    static std::uint8_t resendTag(const void* message);

    // The area an exposure event asks to be drawn again (device pixels, window coordinates), and
    // whether it is the last of its series.
    static QRect exposedArea(const void* message, bool* last);

private:
    void setShape(std::uint8_t kind, std::span<const QRect> rects);

    enum class Support { unknown, yes, no };
    bool queryPutImage();

    std::uint32_t m_window = 0;
    std::vector<std::uint16_t> m_buffer; // reused for every shape request: x, y, width, height per rect
    Support m_putImage = Support::unknown;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    std::size_t m_maxRequestBytes = 0;
    std::vector<std::uint8_t> m_pixels; // reused rows of a put request
    std::uint32_t m_putSequence = 0;    // the request number of the last putImage
    QRect m_putArea;                    // and what it drew
    QPoint m_movedTo;                   // the place of the last move()
    bool m_moved = false;
    std::array<std::uint8_t, 32> m_confirmation{}; // the last configure notification kept
};
