#pragma once

#include "DesktopSurface.h"

#include <QRect>

#include <cstdint>
#include <vector>

class QWindow;
class X11DesktopSurfaces;

// One override-redirect window on X11 (see X11DesktopSurfaces). With quiet moves, while the window shows
// its own event mask leaves out StructureNotify: each move would otherwise come back as a configure
// notification, and waking Qt for it costs more than the rest of a walking cat's frame. Qt needs those
// notifications around mapping and unmapping, so the mask has them from just before a show or hide until the
// window is exposed. Where the X server keeps the pixels of windows (backing store), exposures are left out
// too.
class X11DesktopSurface : public DesktopSurface {
public:
    X11DesktopSurface(X11DesktopSurfaces& surfaces, QWindow& window, bool quietMoves);
    ~X11DesktopSurface() override;
    X11DesktopSurface(const X11DesktopSurface&) = delete;
    X11DesktopSurface& operator=(const X11DesktopSurface&) = delete;

    std::uint32_t id() const { return m_window; }
    bool shown() const { return m_shown; }
    // Where the window is, device pixels, root coordinates.
    QRect frame() const;

    void aboutToShow() override;
    void aboutToHide() override;
    void move(QPoint topLeft) override;
    void setInputRegion(std::span<const QRect> rects) override;
    void clearInputRegion() override;
    void setVisibleRegion(std::span<const QRect> rects) override;
    bool present(const QImage& picture, QRect damage) override;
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
    void setShape(std::uint8_t kind, std::span<const QRect> rects);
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
    std::vector<std::uint16_t> m_buffer; // reused for every shape request: x, y, width, height per rect
    enum class Support { unknown, yes, no };
    Support m_putImage = Support::unknown;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    std::size_t m_maxRequestBytes = 0;
    std::vector<std::uint8_t> m_pixels; // reused rows of a put request
};
