#pragma once

#include "TouchBar.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

// The application's own Touch Bar and those of single windows: ordinary bars that show only while one of
// our windows is active (a window's own bar wins over the application's while that window is active).
// Whatever Touch Bar the machine has reads them from here; code that attaches a bar needs no Touch Bar.
// Bars and windows are not owned; one that is destroyed is forgotten. One per program, made by main and
// handed to whoever attaches or shows bars. Main thread only.
class AttachedTouchBars : public QObject {
    Q_OBJECT

public:
    AttachedTouchBars() = default;

    TouchBar* applicationTouchBar() const { return m_applicationTouchBar; }
    void setApplicationTouchBar(TouchBar* touchBar);

    // The bar attached to window, or none.
    TouchBar* windowTouchBar(const QWidget* window) const;
    void setWindowTouchBar(QWidget* window, TouchBar* touchBar);

signals:
    void changed();

private:
    void watch(QObject* object);
    void forgetDestroyed();

    QPointer<TouchBar> m_applicationTouchBar;
    std::vector<std::pair<QPointer<QWidget>, QPointer<TouchBar>>> m_windowTouchBars;
};
