/*
 * Keeps the application's bar and a list of window and bar pairs, held through QPointers that turn
 * null when their object dies. Setters and destroyed objects both end in changed(), so whoever
 * shows bars knows to look again.
 */
#include "AttachedTouchBars.h"

#include "TouchBar.h"

void AttachedTouchBars::setApplicationTouchBar(TouchBar* touchBar)
{
    if (touchBar == m_applicationTouchBar)
        return;
    m_applicationTouchBar = touchBar;
    if (touchBar)
        watch(touchBar);
    emit changed();
}

TouchBar* AttachedTouchBars::windowTouchBar(const QWidget* window) const
{
    if (!window)
        return nullptr;
    for (const auto& [attachedWindow, bar] : m_windowTouchBars) {
        if (attachedWindow == window)
            return bar;
    }
    return nullptr;
}

void AttachedTouchBars::setWindowTouchBar(QWidget* window, TouchBar* touchBar)
{
    if (!window)
        return;
    // Removing the window's old entry first keeps at most one bar per window; dead entries go in
    // the same pass.
    std::erase_if(m_windowTouchBars, [window](const auto& entry) {
        return !entry.first || !entry.second || entry.first == window;
    });
    if (touchBar) {
        m_windowTouchBars.emplace_back(window, touchBar);
        watch(window);
        watch(touchBar);
    }
    emit changed();
}

void AttachedTouchBars::watch(QObject* object)
{
    // Queued: the object is half destroyed when this fires.
    connect(object, &QObject::destroyed, this, &AttachedTouchBars::forgetDestroyed,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
}

void AttachedTouchBars::forgetDestroyed()
{
    // The application's bar needs no sweep, because its QPointer has already cleared itself.
    std::erase_if(m_windowTouchBars, [](const auto& entry) { return !entry.first || !entry.second; });
    emit changed();
}
