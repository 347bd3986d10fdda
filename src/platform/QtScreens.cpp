#include "QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QtScreens::QtScreens(QObject* parent) : Screens(parent)
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        refresh();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        m_ids.remove(screen);
        refresh(screen);
    });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { refresh(); });
    refresh();
}

void QtScreens::configureEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_RELY_ON_NET_WORKAREA_ATOM"))
        qputenv("QT_RELY_ON_NET_WORKAREA_ATOM", "1");
}

QPointF QtScreens::pointerLocation() const
{
    // Qt names the pixel under the pointer; its centre is inside the screen holding that pixel, also on
    // the top row, whose top edge is the screen's edge in design coordinates.
    return fromNative(QPointF(QCursor::pos()) + QPointF(0.5, 0.5));
}

void QtScreens::watch(QScreen* screen)
{
    if (m_ids.contains(screen))
        return;
    m_ids.insert(screen, m_nextId++);
    connect(screen, &QScreen::geometryChanged, this, [this] { refresh(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { refresh(); });
}

void QtScreens::refresh(const QScreen* leaving)
{
    // During removal Qt may still list the leaving screen.
    const QList<QScreen*> attached = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<NativeScreen> natives;
    natives.reserve(std::size_t(attached.size()));
    std::size_t primaryIndex = 0;
    for (QScreen* screen : attached) {
        if (screen == leaving)
            continue;
        watch(screen);
        if (screen == primary)
            primaryIndex = natives.size();
        natives.push_back(NativeScreen{m_ids.value(screen), screen->name(), screen->geometry(),
                                       screen->availableGeometry()});
    }
    publish(natives, primaryIndex);
}
