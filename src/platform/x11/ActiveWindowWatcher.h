#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <vector>

class X11Connection;

// Watches the X11 window manager's active window (`_NET_ACTIVE_WINDOW` on the root windows) and reports
// whenever it names a window that is not one of ours, also when it names the same id again (ids are
// reused, and the window manager writes the property as each window is activated). Without an X11 connection
// (null), or with no window manager setting the property, it never reports.
class ActiveWindowWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `x11` (null off X11) outlives this.
    explicit ActiveWindowWatcher(X11Connection* x11, QObject* parent = nullptr);
    ~ActiveWindowWatcher() override;

    // False when there is no X11 connection to watch.
    bool watching() const { return m_x11 != nullptr; }
    // The active window last seen (an X11 window id), 0 for none or not known yet.
    std::uint32_t activeWindow() const { return m_lastActive; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void otherWindowActivated();

private:
    void activeWindowChanged(std::uint32_t root);

    X11Connection* m_x11 = nullptr; // null when not watching
    std::vector<std::uint32_t> m_roots;
    std::uint32_t m_lastActive = 0;
};
