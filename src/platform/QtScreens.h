#pragma once

#include "Screens.h"

#include <QHash>
#include <QPointer>

class QScreen;

// The screens Qt knows (QGuiApplication::screens(), the primary screen as the main one, QScreen::name()
// as the display number text) and the pointer (QCursor::pos()). Follows screens added and removed, a
// new primary screen and changes of any screen's geometry or available geometry.
//
// Visible frames are Qt's available geometry. On X11, Qt intersects it with the desktop's work area
// for a single screen and after later changes, but not for several screens at start-up, unless
// QT_RELY_ON_NET_WORKAREA_ATOM is set before the application object exists: call
// `configureEnvironment()` first thing in main so every visible frame is computed the same way.
class QtScreens final : public Screens {
    Q_OBJECT
public:
    // Needs a QGuiApplication.
    explicit QtScreens(QObject* parent = nullptr);

    static void configureEnvironment();

    QPointF pointerLocation() const override;

private:
    void watch(QScreen* screen);
    void refresh(const QScreen* leaving = nullptr);

    QHash<const QScreen*, ScreenId> m_ids;
    ScreenId m_nextId = 1;
};
