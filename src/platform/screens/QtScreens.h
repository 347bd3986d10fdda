#pragma once

#include "Screens.h"
#include "X11Struts.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <optional>

class QScreen;

// The screens Qt knows (QGuiApplication::screens(), the primary screen as the main one, QScreen::name()
// as the output name) and the pointer (QCursor::pos()). Follows screens added and removed, a
// new primary screen and changes of any screen's geometry or available geometry.
//
// Visible frames are Qt's available geometry. On X11, Qt intersects it with the desktop's work area
// for a single screen and after later changes, but not for several screens at start-up, unless
// QT_RELY_ON_NET_WORKAREA_ATOM is set before the application object exists: call
// `configureEnvironment()` first thing in main so every visible frame is computed the same way.
// Where the window manager publishes no work area (i3, bare window managers), a visible frame is the
// screen less the struts of the dock windows, as those window managers leave it to their clients.
// A window of our own docked at a screen's bottom (`keepClearOf`) is left out of that screen's visible
// frame like a panel, so the desktop cat walks above it rather than over it.
class QtScreens final : public Screens {
    Q_OBJECT
public:
    // Needs a QGuiApplication. `x11` (null off X11) outlives this.
    explicit QtScreens(X11Connection* x11, QObject* parent = nullptr);

    static void configureEnvironment();

    QPointF pointerLocation() const override;

    // A window of ours along the bottom of the screen it is on (Qt global coordinates), or nothing.
    void keepClearOf(std::optional<QRect> window);

private:
    void watch(QScreen* screen);
    void refresh(const QScreen* leaving = nullptr);
    // Refreshes once the events at hand are handled.
    void refreshSoon();
    QRect visibleGeometry(const QScreen* screen) const;

    X11Struts m_struts;
    QTimer m_refresh;
    std::optional<QRect> m_keptClear;

    QHash<const QScreen*, ScreenId> m_ids;
    ScreenId m_nextId = 1;
};
