/*
 * Turns D-Bus signals and replies, and the active window watcher's signal, into the SystemEvents
 * signals. The constructor subscribes on whichever buses are connected and sends asynchronous
 * calls for the starting state; their replies and the later signals end in the same three setters.
 * Each setter compares with the stored state and emits only on a change, so repeated or
 * overlapping reports are harmless. The session is looked up by process id, then by environment,
 * and its path is needed before its Active property can be followed.
 */
#include "DesktopSystemEvents.h"

#include "ActiveWindowWatcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <unistd.h>

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString login1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The screen savers that announce themselves on the session bus, each on its usual paths. The service is
// named after the interface.
struct ScreenSaver {
    const char* interface;
    const char* path;
};
// The first two rows share one interface name, so a screen saver announcing itself on both paths
// takes a single entry in m_activeScreenSavers.
constexpr ScreenSaver screenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

// The portal's Read wraps the value in one more variant than SettingChanged does; take off every layer.
QVariant unwrapped(QVariant value)
{
    // A value without a variant layer passes through unchanged, so callers need not know how
    // deeply theirs is wrapped.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Runs `done` with the finished call; the watcher goes with the receiver.
template <typename Done> void whenFinished(const QDBusPendingCall& call, QObject* receiver, Done done)
{
    // The receiver is both parent and connection context: if it is destroyed first, the watcher
    // goes too and `done` is not run, so callbacks may capture the receiver's `this`.
    auto* watcher = new QDBusPendingCallWatcher(call, receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                     [done](QDBusPendingCallWatcher* finished) {
                         // Deferred, because the watcher is still emitting its signal and `done`
                         // reads the reply from it next.
                         finished->deleteLater();
                         done(*finished);
                     });
}

} // namespace

DesktopSystemEvents::DesktopSystemEvents(X11Connection* x11, QObject* parent)
    : DesktopSystemEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), x11, parent)
{
}

DesktopSystemEvents::DesktopSystemEvents(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                                         X11Connection* x11, QObject* parent)
    : SystemEvents(parent), m_systemBus(systemBus), m_sessionBus(sessionBus)
{
    if (m_systemBus.isConnected()) {
        watchSleep();
        findSession();
    }
    if (m_sessionBus.isConnected()) {
        watchScreenSaver();
        readAnimations();
    }
    // Created whatever the state of the buses, since it depends on x11 instead.
    m_activeWindow = new ActiveWindowWatcher(x11, this);
    connect(m_activeWindow, &ActiveWindowWatcher::otherWindowActivated, this, &SystemEvents::frontAppChanged);
}

DesktopSystemEvents::~DesktopSystemEvents() = default;

void DesktopSystemEvents::watchSleep()
{
    m_systemBus.connect(login1Service, login1Path, login1Manager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
}

void DesktopSystemEvents::watchScreenSaver()
{
    for (const ScreenSaver& saver : screenSavers)
        m_sessionBus.connect(QString::fromLatin1(saver.interface), QString::fromLatin1(saver.path),
                             QString::fromLatin1(saver.interface), QStringLiteral("ActiveChanged"), this,
                             SLOT(screenSaverActiveChanged(bool, QDBusMessage)));
    // A screen saver that quits (or crashes) while active never says it stopped: its name losing its
    // owner says so instead.
    auto* owners = new QDBusServiceWatcher(this);
    owners->setConnection(m_sessionBus);
    owners->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    for (const ScreenSaver& saver : screenSavers) {
        const QString service = QString::fromLatin1(saver.interface);
        // The table names one service twice, for its two paths; it is watched once.
        if (!owners->watchedServices().contains(service))
            owners->addWatchedService(service);
    }
    connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& service, const QString&, const QString&) {
                // Owner changes also come when a service starts or when an idle one quits.
                // remove() returns 0 for those, so only a screen saver that had said it was active
                // changes the state.
                if (m_activeScreenSavers.remove(service) > 0)
                    setDisplayAsleep(m_systemAsleep, !m_activeScreenSavers.isEmpty());
            });
}

void DesktopSystemEvents::findSession()
{
    QDBusMessage call = QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager,
                                                       QStringLiteral("GetSessionByPID"));
    // The cast matters: the D-Bus method takes an unsigned 32-bit number, and a signed one would
    // give the call another signature.
    call << static_cast<uint>(getpid());
    whenFinished(m_systemBus.asyncCall(call), this, [this](const QDBusPendingCallWatcher& watcher) {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isValid())
            watchSession(reply.value().path());
        else
            findSessionById();
    });
}

void DesktopSystemEvents::findSessionById()
{
    // A program started outside the session's process tree (a service, a terminal multiplexer) is found
    // through the session id its environment carries.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // Without an id no session is followed, and m_sessionActive keeps its starting value, true.
    if (id.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager,
                                                       QStringLiteral("GetSession"));
    call << id;
    whenFinished(m_systemBus.asyncCall(call), this, [this](const QDBusPendingCallWatcher& watcher) {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isValid())
            watchSession(reply.value().path());
    });
}

void DesktopSystemEvents::watchSession(const QString& path)
{
    // The first session found stays for the object's lifetime; a second subscription would deliver
    // each change twice.
    if (path.isEmpty() || !m_sessionPath.isEmpty())
        return;
    m_sessionPath = path;
    m_systemBus.connect(login1Service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    // Read after subscribing, so a change between the two steps still arrives as a signal.
    readSessionActive();
}

void DesktopSystemEvents::readSessionActive()
{
    QDBusMessage call = QDBusMessage::createMethodCall(login1Service, m_sessionPath, propertiesInterface,
                                                       QStringLiteral("Get"));
    call << login1Session << QStringLiteral("Active");
    whenFinished(m_systemBus.asyncCall(call), this, [this](const QDBusPendingCallWatcher& watcher) {
        const QDBusPendingReply<QDBusVariant> reply = watcher;
        // A failed read keeps the last known state instead of guessing one.
        if (!reply.isValid())
            return;
        const QVariant active = unwrapped(reply.value().variant());
        if (active.metaType() == QMetaType::fromType<bool>())
            setSessionActive(active.toBool());
    });
}

void DesktopSystemEvents::readAnimations()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << interfaceGroup << animationsKey;
    // Subscribed before the call below is sent, so a setting changed while the reply is under way
    // is not missed.
    m_sessionBus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                         SLOT(portalSettingChanged(QDBusMessage)));
    whenFinished(m_sessionBus.asyncCall(call), this, [this](const QDBusPendingCallWatcher& watcher) {
        const QDBusPendingReply<QDBusVariant> reply = watcher;
        if (reply.isValid())
            setAnimationsEnabled(reply.value().variant());
    });
}

void DesktopSystemEvents::prepareForSleep(bool sleeping)
{
    // Changes the system half of the state and passes the screen saver half through as it was.
    setDisplayAsleep(sleeping, m_screenSaverActive);
}

void DesktopSystemEvents::screenSaverActiveChanged(bool active, const QDBusMessage& message)
{
    // Each screen saver is known by its service name, which names its interface.
    if (active)
        m_activeScreenSavers.insert(message.interface());
    else
        m_activeScreenSavers.remove(message.interface());
    // The set, not `active`, decides: if two screen savers run and one stops, one name is left and
    // the displays still count as asleep.
    setDisplayAsleep(m_systemAsleep, !m_activeScreenSavers.isEmpty());
}

void DesktopSystemEvents::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                   const QStringList& invalidated)
{
    // The signal is shared by all interfaces of the session object, and another one may have a
    // property of the same name.
    if (interface != login1Session)
        return;
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active != changed.constEnd()) {
        const QVariant value = unwrapped(*active);
        if (value.metaType() == QMetaType::fromType<bool>())
            setSessionActive(value.toBool());
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        // An invalidated property is announced without its new value, so it has to be asked for.
        readSessionActive();
    }
}

void DesktopSystemEvents::portalSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The portal sends this signal for other settings too; its arguments are the group, the key
    // and the new value.
    if (arguments.size() == 3 && arguments[0].toString() == interfaceGroup &&
        arguments[1].toString() == animationsKey)
        setAnimationsEnabled(arguments[2]);
}

void DesktopSystemEvents::setDisplayAsleep(bool systemAsleep, bool screenSaverActive)
{
    // Taken before the fields are overwritten, because the signals follow the two flags combined.
    // If the system goes to sleep while a screen saver runs, nothing is emitted, as the displays
    // were asleep already. If it then resumes with the screen saver still on, displaySleep() is
    // not repeated, and displayWake() waits until the screen saver ends.
    const bool wasAsleep = m_systemAsleep || m_screenSaverActive;
    m_systemAsleep = systemAsleep;
    m_screenSaverActive = screenSaverActive;
    const bool asleep = m_systemAsleep || m_screenSaverActive;
    if (asleep && !wasAsleep)
        emit displaySleep();
    else if (!asleep && wasAsleep)
        emit displayWake();
}

void DesktopSystemEvents::setSessionActive(bool active)
{
    // As m_sessionActive starts true, a first read that finds the session active emits nothing,
    // while one that finds it inactive emits sessionSleep().
    if (active == m_sessionActive)
        return;
    m_sessionActive = active;
    if (active)
        emit sessionWake();
    else
        emit sessionSleep();
}

void DesktopSystemEvents::setAnimationsEnabled(const QVariant& value)
{
    const QVariant enabled = unwrapped(value);
    // Both the first read and later changes come through here, with different numbers of variant
    // layers. Once unwrapped, a value that is not a bool is ignored rather than converted, so the
    // last setting stays.
    if (enabled.metaType() != QMetaType::fromType<bool>())
        return;
    // The meaning is reversed: animations enabled = false gives reduce = true. m_reduceMotion
    // starts false, so a desktop with animations on causes no signal at start-up.
    const bool reduce = !enabled.toBool();
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged(reduce);
}
