/*
 * Follows the extension's state over D-Bus and hands it to setFullscreen() by two routes: the
 * Changed signal, and a read of the State property at start and when the service name gains an
 * owner. Separate calls find out whether GNOME Shell runs and which version it is. Replies arrive
 * later through the event loop, and together these routes set the three flags that
 * extensionMissing() combines.
 */
#include "GnomeFullscreenWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString shellService = QStringLiteral("org.gnome.Shell");
const QString shellPath = QStringLiteral("/org/gnome/Shell");
constexpr int firstModuleShell = 45; // the first GNOME Shell that loads extensions as ES modules

} // namespace

const QString GnomeFullscreenWatcher::extensionUuid = QStringLiteral("fullscreen@tumblefur.org");
const QString GnomeFullscreenWatcher::service = QStringLiteral("org.tumblefur.Fullscreen");
const QString GnomeFullscreenWatcher::objectPath = QStringLiteral("/org/tumblefur/Fullscreen");
const QString GnomeFullscreenWatcher::interfaceName = QStringLiteral("org.tumblefur.Fullscreen");

GnomeFullscreenWatcher::GnomeFullscreenWatcher(const QDBusConnection& bus, QObject* parent)
    : CompositorFullscreen(parent), m_bus(bus)
{
    // Without a bus no flag leaves its default, so m_shell stays false and extensionMissing()
    // answers false.
    if (!m_bus.isConnected())
        return;
    // Whoever owns the name sends the signal; the bus tells us of a new owner before its first signal.
    m_bus.connect(service, objectPath, interfaceName, QStringLiteral("Changed"), this,
                  SLOT(changed(QString)));
    auto* extension = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(extension, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // The new owner is empty when the name was given up and nobody took it over.
                m_extension = !owner.isEmpty();
                if (m_extension)
                    read();
                else
                    setFullscreen(std::nullopt); // disabled, or GNOME Shell gone
            });
    auto* shell =
        new QDBusServiceWatcher(shellService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(shell, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                m_shell = !owner.isEmpty();
                if (m_shell)
                    readShellVersion(); // a new GNOME Shell may be another version
            });
    // The watchers above report only changes of owner, so a name that already has one is asked
    // about here. Asking after they are set up leaves no gap in which a newly started service goes
    // unnoticed.
    read();
    askWhetherTheShellRuns();
}

void GnomeFullscreenWatcher::read()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interfaceName << QStringLiteral("State");
    auto* reading = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(reading, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> state = *call;
        if (state.isError())
            return; // not there (yet): its name appearing reads it again
        // An answer proves that the extension runs. At start this matters, because no change of
        // owner is reported for a service that was there before us.
        m_extension = true;
        setFullscreen(parse(state.value().variant().toString()));
    });
}

// Asks the bus rather than the shell, so there is an answer also when no shell runs. A "no" or an
// error changes nothing: the owner watcher reports a shell that starts later.
void GnomeFullscreenWatcher::askWhetherTheShellRuns()
{
    auto* asking = new QDBusPendingCallWatcher(
        m_bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), shellService), this);
    connect(asking, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<bool> owned = *call;
        if (owned.isError() || !owned.value())
            return;
        m_shell = true;
        readShellVersion();
    });
}

void GnomeFullscreenWatcher::readShellVersion()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        shellService, shellPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << shellService << QStringLiteral("ShellVersion");
    auto* reading = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(reading, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> version = *call;
        // A failed read passes on a null string, which extensionFits() takes for an unknown
        // version and accepts. Until the reply comes, the earlier value of m_extensionFits stands.
        m_extensionFits = extensionFits(version.isError() ? QString() : version.value().variant().toString());
    });
}

// Compares only the part before the first dot: "43.9" gives 43, below 45, so true; "45.1" gives
// 45, so false. Text that does not start with a whole number before the dot, such as "unknown",
// counts as fitting.
bool GnomeFullscreenWatcher::extensionFits(const QString& shellVersion)
{
    bool isNumber = false;
    const int major = shellVersion.section(QLatin1Char('.'), 0, 0).toInt(&isNumber);
    return !isNumber || major < firstModuleShell;
}

void GnomeFullscreenWatcher::changed(const QString& state)
{
    // A signal is as good a sign of a running extension as a reply to read(), and may come before
    // it.
    m_extension = true;
    setFullscreen(parse(state));
}
