#pragma once

#include "DesktopSurface.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class QWindow;
class X11DesktopSurfaces;

// One override-redirect window on X11 (see X11DesktopSurfaces). With quiet moves, while the window shows
// its own event mask leaves out StructureNotify: each move would otherwise come back as a configure
// notification, and waking Qt for it costs more than the rest of a walking cat's frame. Qt needs those
// notifications around mapping and unmapping, so the mask has them from just before a show or hide until the
// window is exposed. Where the X server keeps the pixels of windows (backing store), exposures are left out
// too.
//
// A fitting window shrinks to the part of the panel that shows, in steps, kept symmetric about the panel's
// middle and reaching its bottom: KWin gives a press over an unmanaged XWayland window to XWayland
// wherever the window's rectangle is, whatever its input shape, so the empty pixels of a whole panel would
// keep clicks from the Wayland windows beneath. Qt never hears of it; before Qt paints the window through
// its backing store (after a show, and aboutToPaint) the window covers the whole panel again, and the
// next picture put fits it.
class X11DesktopSurface : public DesktopSurface {
public:
    // `fits` needs `quietMoves`.
    X11DesktopSurface(X11DesktopSurfaces& surfaces, QWindow& window, bool quietMoves, bool fits);
    ~X11DesktopSurface() override;
    X11DesktopSurface(const X11DesktopSurface&) = delete;
    X11DesktopSurface& operator=(const X11DesktopSurface&) = delete;

    // The part of a panel of `size` that a fitting window covers when `shows` is what shows and takes
    // clicks (device pixels, panel coordinates).
    static QRect fittedPart(QSize size, QRect shows);

    std::uint32_t id() const { return m_window; }
    bool shown() const { return m_shown; }
    // Where the panel is, device pixels, root coordinates: the window's place and size as Qt knows them.
    QRect frame() const;

    void aboutToShow() override;
    void aboutToHide() override;
    void move(QPoint topLeft) override;
    void setInputRegion(std::span<const QRect> rects) override;
    void clearInputRegion() override;
    void setVisibleRegion(std::span<const QRect> rects) override;
    bool present(const QImage& picture, QRect damage) override;
    void aboutToPaint() override;
    void raise() override;
    bool compositorPresent() const override;

    // Takes the shown window off the screen (unmapped behind Qt's back) or puts it back. Some window
    // managers keep unmanaged windows above all they manage (see X11DesktopSurfaces), so stacking alone
    // cannot put it under a fullscreen window. Qt's next show or hide ends it.
    void stepAside(bool aside);

    // An exposure event of this window (xcb_expose_event_t); true when it is kept from Qt.
    bool exposed(const void* message);

private:
    // Qt's whole mask, or the quiet one.
    void setEventMask(bool everything);
    // Rectangles in the panel's coordinates, sent in the window's.
    void setShape(std::uint8_t kind, std::span<const QRect> rects);
    // The part of the panel the window covers: all of it but where fitted.
    QRect covered() const;
    // The part of the panel the window would shrink to now.
    QRect fitted() const;
    // Makes the window cover `part` of the panel, its shapes following.
    void cover(QRect part);
    // Fits the window once Qt has painted it after a show.
    void fitSoon();
    // Changes the window's size and back, without Qt hearing of it: see the definition.
    void resizeUnheard();
    bool canPutImage();
    bool queryPutImage();

    X11DesktopSurfaces& m_surfaces;
    QWindow& m_qwindow;
    std::uint32_t m_window;
    bool m_quietMoves;
    std::uint32_t m_eventMask = 0; // the window's event mask as Qt made it
    std::uint32_t m_quietMask = 0; // what it leaves out while the window shows
    bool m_shown = false;
    bool m_aside = false;            // unmapped by stepAside
    bool m_awaitingExposure = false; // StructureNotify is on until the window is exposed
    QRect m_exposed;                 // exposed so far in the current series
    enum class Series { none, ours, qts };
    Series m_series = Series::none; // who answers the current series of exposures
    QPoint m_movedTo;               // device pixels
    bool m_moved = false;
    std::vector<std::uint16_t> m_buffer;   // reused for every shape request: x, y, width, height per rect
    bool m_fits = false;                   // the window shrinks to what it shows
    QRect m_covered;                       // the part of the panel the window covers; null: all of it
    std::vector<QRect> m_visible, m_input; // the shapes last asked for, panel coordinates
    bool m_visibleLimited = false;
    enum class Input { qts, limited, whole };
    Input m_inputKind = Input::qts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for work queued until the loop waits
    enum class Support { unknown, yes, no };
    Support m_putImage = Support::unknown;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    std::size_t m_maxRequestBytes = 0;
    std::vector<std::uint8_t> m_pixels; // reused rows of a put request
};
