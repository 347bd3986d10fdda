/*
 * Turns Qt's screens into NativeScreen records and publishes them. Changes of geometry, struts or
 * the primary screen go through refreshSoon(), which merges a burst into one refresh, while added
 * or removed screens and keepClearOf() refresh at once. Each refresh rebuilds the full list, and
 * publish() stays silent if nothing differs.
 */
#include "QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

QtScreens::QtScreens(X11Connection* x11, QObject* parent) : Screens(parent), m_struts(x11)
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        refresh();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        // Ids are kept by the screen's address. Dropping the entry gives a later QScreen at the
        // same address a fresh id.
        m_ids.remove(screen);
        refresh(screen);
    });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { refreshSoon(); });
    connect(&m_struts, &X11Struts::changed, this, [this] { refreshSoon(); });
    // Another client rewriting the work area thousands of times a second changes Qt's available geometry
    // as often: one refresh for each burst.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

void QtScreens::configureEnvironment()
{
    // A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_RELY_ON_NET_WORKAREA_ATOM"))
        qputenv("QT_RELY_ON_NET_WORKAREA_ATOM", "1");
}

QPointF QtScreens::pointerLocation() const
{
    return pixelCentre(QPointF(QCursor::pos()));
}

void QtScreens::watch(QScreen* screen)
{
    // refresh() calls this for each screen it lists, so a known one must keep its id and not be
    // connected twice.
    if (m_ids.contains(screen))
        return;
    m_ids.insert(screen, m_nextId++);
    connect(screen, &QScreen::geometryChanged, this, [this] { refreshSoon(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { refreshSoon(); });
}

void QtScreens::refreshSoon()
{
    if (!m_refresh.isActive())
        m_refresh.start();
}

void QtScreens::keepClearOf(std::optional<QRect> window)
{
    if (window == m_keptClear)
        return;
    m_keptClear = window;
    refresh();
}

QRect QtScreens::visibleGeometry(const QScreen* screen) const
{
    const QRect geometry = screen->geometry();
    QRect available = screen->availableGeometry();
    if (!m_struts.hasWorkArea() && !m_struts.struts().empty()) {
        // Struts are in device pixels of the root window; Qt keeps a screen's top-left corner and scales
        // its size, so the cuts from each side scale the same way.
        const double ratio = screen->devicePixelRatio();
        // With ratio 2, a 1920 by 1080 screen at the origin is 3840 by 2160 device pixels. A
        // 60-pixel strut at the bottom moves the room's bottom from 2159 to 2099; the cut of 60
        // becomes 30 logical pixels, and the available bottom goes from 1079 to 1049.
        const QRect native(geometry.topLeft(), (QSizeF(geometry.size()) * ratio).toSize());
        const QRect room = availableWithin(native, m_struts.rootSize(), m_struts.struts());
        const auto logical = [ratio](int pixels) { return int(std::lround(pixels / ratio)); };
        available = geometry.adjusted(
            logical(room.left() - native.left()), logical(room.top() - native.top()),
            -logical(native.right() - room.right()), -logical(native.bottom() - room.bottom()));
    }
    // The window counts for the screen that holds its centre. QRect's bottom is inclusive, so a
    // window with its top at 1040 leaves rows up to 1039, and a panel reaching higher still wins.
    // Requiring its top to lie below the available top keeps at least one row.
    if (m_keptClear && geometry.contains(m_keptClear->center()) && m_keptClear->top() > available.top())
        available.setBottom(std::min(available.bottom(), m_keptClear->top() - 1));
    return available;
}

void QtScreens::refresh(const QScreen* leaving)
{
    // This run also covers a request still waiting on the timer.
    m_refresh.stop();
    m_struts.rescan();
    // During removal Qt may still list the leaving screen.
    const QList<QScreen*> attached = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<NativeScreen> natives;
    natives.reserve(std::size_t(attached.size()));
    std::size_t primaryIndex = 0;
    for (QScreen* screen : attached) {
        // Skipped before watch(), which would give the leaving screen a new id.
        if (screen == leaving)
            continue;
        watch(screen);
        // Counts in natives, since a skipped screen shifts the positions. If the primary screen is
        // the one leaving, the index stays 0 and the first remaining screen becomes the main one.
        if (screen == primary)
            primaryIndex = natives.size();
        natives.push_back(
            NativeScreen{m_ids.value(screen), screen->name(), screen->geometry(), visibleGeometry(screen)});
    }
    publish(natives, primaryIndex);
}
