#pragma once

#include "SystemEvents.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ActiveWindowWatcher;
class QDBusPendingCallWatcher;
class X11Connection;

// System events from a Linux desktop:
// - logind's PrepareForSleep on the system bus, and the screen saver's ActiveChanged on the session bus
//   (freedesktop and GNOME names): the displays sleep while either the system sleeps or a screen saver
//   runs, and wake when neither does; a screen saver that leaves the bus no longer runs;
// - the Active property of this process's logind session: session inactive and active again;
// - the X11 active window becoming a window of another program: another application came to the front;
// - the desktop's animation setting, read once and then followed through the settings portal
//   (org.gnome.desktop.interface enable-animations): reduce motion when animations are off.
// Every call is asynchronous, so nothing waits at start-up; a missing bus, service or window manager only
// means that its events never come.
class DesktopSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    // Watches the system and session buses of this login and the active window through `x11` (null off
    // X11), which outlives this.
    explicit DesktopSystemEvents(X11Connection* x11, QObject* parent = nullptr);
    // Watches the given buses; either may be disconnected.
    DesktopSystemEvents(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                        X11Connection* x11, QObject* parent = nullptr);
    ~DesktopSystemEvents() override;

    bool reduceMotion() const override { return m_reduceMotion; }

private slots:
    void prepareForSleep(bool sleeping);
    void screenSaverActiveChanged(bool active, const QDBusMessage& message);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
    // Takes the whole message: a slot naming QDBusVariant is only found once that type is known by name.
    void portalSettingChanged(const QDBusMessage& message);

private:
    void watchSleep();
    void watchScreenSaver();
    void findSession();
    void findSessionById();
    void watchSession(const QString& path);
    void readSessionActive();
    void readAnimations();

    void setDisplayAsleep(bool systemAsleep, bool screenSaverActive);
    void setSessionActive(bool active);
    void setAnimationsEnabled(const QVariant& value);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    ActiveWindowWatcher* m_activeWindow = nullptr;
    QString m_sessionPath;
    bool m_systemAsleep = false;
    bool m_screenSaverActive = false;
    QSet<QString> m_activeScreenSavers; // service names of the screen savers that said they are active
    bool m_sessionActive = true;
    bool m_reduceMotion = false;
};
