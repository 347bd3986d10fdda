#pragma once

#include "DesktopSurfaces.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class X11Connection;
class X11DesktopSurface;

// The floating desktop windows on X11: override-redirect windows that no window manager places, stacks,
// focuses or lists, so they keep their own place: just above the topmost window the window manager
// manages (never above other programs' menus, tooltips or screen lockers), and out of sight (unmapped)
// while a fullscreen window is active over them. Whether the stacking changed is told by the window
// manager's _NET_CLIENT_LIST_STACKING; without it (no EWMH window manager), by every map and configure of
// the root window's children, which then include each move of our own windows.
//
// Also watches whether a compositing manager runs (the owner of _NET_WM_CM_S<screen>, followed with
// XFixes selection events) and hands each surface the exposures of its window.
class X11DesktopSurfaces : public QObject, public DesktopSurfaces, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `x11` outlives this. Under XWayland the windows of quiet surfaces fit what they show (see
    // X11DesktopSurface).
    explicit X11DesktopSurfaces(X11Connection& x11);
    X11DesktopSurfaces(X11Connection& x11, bool fitWindows);
    ~X11DesktopSurfaces() override;

    std::unique_ptr<DesktopSurface> surfaceFor(QWindow& window, bool quietMoves) override;
    void setForeignFullscreen(std::optional<QRect> frame) override;

    bool compositorPresent() const { return m_compositor; }
    X11Connection& connection() const { return m_x11; }
    // Checks the stacking of the shown surfaces before the event loop next waits.
    void restackSoon();
    void forget(const X11DesktopSurface* surface);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void watchCompositor();
    bool queryCompositor() const;
    void readSupported();
    void readActiveWindow();
    // The root's child that holds `window`: the window manager's frame, or the window itself; 0 when gone.
    std::uint32_t topLevel(std::uint32_t window) const;
    void readFullscreen();
    void restack();

    X11Connection& m_x11;
    bool m_fitWindows;
    std::vector<X11DesktopSurface*> m_surfaces;
    std::uint8_t m_selectionEvent = 0; // XFixes' selection notification; 0 without XFixes
    bool m_compositor = true;
    bool m_watchesChildren = false; // no stacking list from the window manager: every child is watched
    bool m_restackPending = false;
    std::uint32_t m_active = 0;         // the window manager's active window
    std::uint32_t m_activeTopLevel = 0; // the root's child that holds it (its frame)
    bool m_activeFullscreen = false;
    std::optional<QRect> m_foreignFullscreen;
};
