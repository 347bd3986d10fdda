/*
 * Loads a script into KWin that calls report() on this object, which passes the state on to
 * setFullscreen(). Loading is a chain of asynchronous calls, each sent from the reply to the one
 * before: unloadScript, loadScript, start. m_loaded turns true once loadScript has given an id,
 * and tells the destructor whether there is a script to unload. A change of KWin's owner clears
 * the state and, if there is a new owner, runs the chain again.
 */
#include "KWinFullscreenWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QTemporaryFile>

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
constexpr int unloadTimeout = 1000; // ms: at quit, the script must go before the connection does

// KWin 6 names windows what 5.27 called clients; the script speaks both. It reports only changes.
const char* const scriptText = R"JS(
const service = "%1";
const six = typeof workspace.windowList === "function";
const activeWindow = () => six ? workspace.activeWindow : workspace.activeClient;
let last = "";
function report() {
    const window = activeWindow();
    let state = "none";
    if (window && window.fullScreen) {
        const frame = window.frameGeometry;
        state = [frame.x, frame.y, frame.width, frame.height].map(Math.round).join(" ");
    }
    if (state === last)
        return;
    last = state;
    callDBus(service, "%2", "org.tumblefur.FullscreenWatcher", "report", state);
}
function watch(window) {
    window.fullScreenChanged.connect(report);
    window.frameGeometryChanged.connect(report);
}
(six ? workspace.windowList() : workspace.clientList()).forEach(watch);
(six ? workspace.windowAdded : workspace.clientAdded).connect(watch);
(six ? workspace.windowActivated : workspace.clientActivated).connect(report);
(six ? workspace.windowRemoved : workspace.clientRemoved).connect(report);
report();
)JS";

// Only builds the message; the caller chooses whether to wait for the answer (the destructor) or
// not (load()).
QDBusMessage scriptingCall(const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, method);
    call.setArguments(arguments);
    return call;
}

} // namespace

const QString KWinFullscreenWatcher::scriptName = QStringLiteral("tumblefur-fullscreen");
const QString KWinFullscreenWatcher::objectPath = QStringLiteral("/org/tumblefur/FullscreenWatcher");

KWinFullscreenWatcher::KWinFullscreenWatcher(const QDBusConnection& bus, QObject* parent)
    : CompositorFullscreen(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Exports report(), the slot marked Q_SCRIPTABLE, under the interface name given in
    // Q_CLASSINFO. The script spells out that interface and method name itself, so they must
    // change together. Registering comes before load() so that the script's first call finds the
    // object.
    m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    auto* kwin = new QDBusServiceWatcher(kwinService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(kwin, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // A restarted KWin has none of the old one's scripts, and nothing is fullscreen meanwhile.
                m_loaded = false;
                setFullscreen(std::nullopt);
                if (!owner.isEmpty())
                    load();
            });
    // The watcher reports only changes of owner, so a KWin that already runs gets its script here.
    load();
}

// Blocks for up to a second so that KWin has handled the unloading before the connection can
// close. The object is unregistered last, while the script can no longer be expected to call it.
KWinFullscreenWatcher::~KWinFullscreenWatcher()
{
    if (m_loaded)
        m_bus.call(scriptingCall(QStringLiteral("unloadScript"), {scriptName}), QDBus::Block, unloadTimeout);
    if (m_bus.isConnected())
        m_bus.unregisterObject(objectPath);
}

// Fills %1 with the bus name and %2 with the object path in one pass, so a percent sign inside
// either value is not expanded again. Any further % followed by a digit in the script text would
// count as a placeholder too.
QString KWinFullscreenWatcher::script(const QString& service)
{
    return QString::fromUtf8(scriptText).arg(service, objectPath);
}

void KWinFullscreenWatcher::load()
{
    // KWin reads the file when the script starts, after loadScript has answered: it stays while we run.
    m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tumblefur-kwin-XXXXXX.js"));
    // KWin opens the file by its path, so the text has to be flushed out of our buffer first. The
    // script gets this connection's unique name to call back; without a complete file nothing is
    // sent to KWin.
    if (!m_file->open() || m_file->write(script(m_bus.baseService()).toUtf8()) < 0 || !m_file->flush())
        return;
    // One under our name at a time: a copy an earlier run left (killed, or on another bus name) goes first.
    auto* unloading = new QDBusPendingCallWatcher(
        m_bus.asyncCall(scriptingCall(QStringLiteral("unloadScript"), {scriptName})), this);
    connect(unloading, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* unloaded) {
        unloaded->deleteLater();
        // Only a D-Bus error ends the chain. The reply's value is not looked at, since having had
        // no script to unload is fine as well.
        if (unloaded->isError())
            return; // no KWin
        auto* loading = new QDBusPendingCallWatcher(
            m_bus.asyncCall(scriptingCall(QStringLiteral("loadScript"), {m_file->fileName(), scriptName})),
            this);
        connect(loading, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* loaded) {
            loaded->deleteLater();
            const QDBusPendingReply<int> id = *loaded;
            // A negative id counts as a refusal, like an error: m_loaded stays false and nothing
            // is started.
            if (id.isError() || id.value() < 0)
                return;
            // Set before start is sent, because from here on KWin holds a script that the
            // destructor must unload, whether or not it runs.
            m_loaded = true;
            m_bus.asyncCall(scriptingCall(QStringLiteral("start")));
        });
    });
}

// Called over D-Bus by the script. It rounds each number, so a window filling a 1920 by 1080
// monitor at the origin arrives as "0 0 1920 1080".
void KWinFullscreenWatcher::report(const QString& state)
{
    setFullscreen(parse(state));
}
