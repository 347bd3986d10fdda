#pragma once

#include <QRect>

#include <memory>
#include <optional>

class DesktopSurface;
class QWindow;
class X11Connection;

// Makes the DesktopSurface of each floating desktop window, sharing what they have in common (the
// connection to the window system, the watch on the user's windows and on the compositor). One per
// application, created after the application object and outliving every surface it made.
class DesktopSurfaces {
public:
    virtual ~DesktopSurfaces() = default;

    // The X11 implementation with the application's X11 connection, else (null) the Qt-only one. `x11`
    // outlives the result.
    static std::unique_ptr<DesktopSurfaces> create(X11Connection* x11);

    // `window` must have its native window already (QWidget::winId() makes it) and be created with
    // Qt::BypassWindowManagerHint: the surface keeps its place in the stacking order by itself.
    // `quietMoves`: while the window shows it is moved through the surface only, and nobody needs Qt to
    // hear of its moves (Qt's idea of its geometry may then lag until it is hidden).
    virtual std::unique_ptr<DesktopSurface> surfaceFor(QWindow& window, bool quietMoves) = 0;

    // An active fullscreen window the window system does not show us (a Wayland-native one, told by the
    // compositor) covers `frame`, or none does: the windows step aside under it as under one of its own.
    virtual void setForeignFullscreen(std::optional<QRect> frame) { (void)frame; }
};
