#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Knows whether a compositing manager runs on the X screen (the owner of the selection
// _NET_WM_CM_S<screen>) and reports when one starts or stops. Without one, translucent windows show
// black where they are transparent. Off X11 composition is taken for granted.
class X11CompositorWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // One watcher for the application, created on first use and owned by the application object.
    static X11CompositorWatcher* shared();

    explicit X11CompositorWatcher(QObject* parent = nullptr);
    ~X11CompositorWatcher() override;

    bool present() const { return m_present; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Only on a real change; the X server may announce one change twice.
    void changed(bool present);

private:
    bool queryOwner() const;

    std::uint32_t m_selection = 0; // the _NET_WM_CM_S<screen> atom; 0 off X11
    std::uint8_t m_notifyEvent = 0;
    bool m_present = true;
};
