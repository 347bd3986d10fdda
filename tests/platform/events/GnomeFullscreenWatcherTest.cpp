/*
 * Checks GnomeFullscreenWatcher against two fake D-Bus objects on a private bus, one answering for
 * the extension's State and one for ShellVersion. The fixture puts the fakes on a second thread
 * and a connection of their own, while the watcher runs on the test's thread and its reports are
 * collected in a vector. Claiming or releasing a bus name plays the part of a program that comes
 * or goes. Tests set what a fake will answer before they claim its name, then wait with events
 * being processed, because the watcher's news arrives as events.
 */
#include "GnomeFullscreenWatcher.h"
#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int eventWait = 10000; // ms: a bound for an event that is expected to come

const QString shellService = "org.gnome.Shell";

// The extension as GNOME Shell exports it: the property State, read through the properties interface,
// answered on a thread of its own as GNOME Shell would from its process.
class FakeExtension : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // Runs on shellThread once SetUp has moved the object there, so m_mutex guards m_state against
    // setState on the test's thread. Anything but a Get of this one property returns false, which
    // tells QtDBus that it was not handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (message.interface() != "org.freedesktop.DBus.Properties" || message.member() != "Get" ||
            message.arguments().value(0).toString() != GnomeFullscreenWatcher::interfaceName ||
            message.arguments().value(1).toString() != "State")
            return false;
        QMutexLocker lock(&m_mutex);
        // Get is defined to return a D-Bus variant, hence the QDBusVariant inside the QVariant; a
        // bare string would give the reply another signature.
        bus.send(message.createReply(QVariant::fromValue(QDBusVariant(m_state))));
        return true;
    }

    void setState(const QString& state)
    {
        QMutexLocker lock(&m_mutex);
        m_state = state;
    }

private:
    QMutex m_mutex;
    QString m_state = "none";
};

// GNOME Shell's own object, for its version; counts the times it was asked.
class FakeShell : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (message.interface() != "org.freedesktop.DBus.Properties" || message.member() != "Get" ||
            message.arguments().value(0).toString() != shellService ||
            message.arguments().value(1).toString() != "ShellVersion")
            return false;
        QMutexLocker lock(&m_mutex);
        // With no version set the reply is an error, so a test can also play a shell that does not
        // tell its version.
        bus.send(m_version.isEmpty() ? message.createErrorReply(QDBusError::UnknownProperty, "no version")
                                     : message.createReply(QVariant::fromValue(QDBusVariant(m_version))));
        // Counted after the reply was sent and under the same lock: whoever sees the number grow
        // knows that the answer has already been handed to the connection.
        ++m_answers;
        return true;
    }

    void setVersion(const QString& version)
    {
        QMutexLocker lock(&m_mutex);
        m_version = version;
    }

    int answers()
    {
        QMutexLocker lock(&m_mutex);
        return m_answers;
    }

private:
    QMutex m_mutex;
    QString m_version = "43.9";
    int m_answers = 0;
};

class GnomeFullscreenWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        shellThread.start();
        // Moved before they are registered, so that the very first call is already handled on the
        // other thread.
        extension.moveToThread(&shellThread);
        shellObject.moveToThread(&shellThread);
        shell = bus.connect("shell");
        ASSERT_TRUE(shell.registerVirtualObject(GnomeFullscreenWatcher::objectPath, &extension));
        ASSERT_TRUE(shell.registerVirtualObject("/org/gnome/Shell", &shellObject));
    }

    void TearDown() override
    {
        // The watcher goes first, while its connection and the fakes still work. TearDown also
        // runs after a skipped SetUp, when shell was never connected and the thread never started:
        // the checks cover the first, and quit and wait return at once for the second.
        watcher.reset();
        if (shell.isConnected())
            shell.unregisterObject(GnomeFullscreenWatcher::objectPath);
        if (shell.isConnected())
            shell.unregisterObject("/org/gnome/Shell");
        shellThread.quit();
        shellThread.wait();
    }

    void start()
    {
        watched = bus.connect("watched");
        watcher = std::make_unique<GnomeFullscreenWatcher>(watched);
        // Set after construction, so only what the watcher reports from here on is collected.
        watcher->onFullscreenChanged = [this](std::optional<QRect> frame) { reports.push_back(frame); };
    }

    // The extension's state changes: the property first, then the signal.
    void extensionSays(const QString& state)
    {
        extension.setState(state);
        QDBusMessage signal = QDBusMessage::createSignal(GnomeFullscreenWatcher::objectPath,
                                                         GnomeFullscreenWatcher::interfaceName, "Changed");
        signal << state;
        shell.send(signal);
    }

    // Compares the latest report only, so it succeeds at once if that report already matches. A
    // caller has to expect a frame that differs from the previous one, or the wait proves nothing.
    bool reported(std::optional<QRect> frame)
    {
        return QTest::qWaitFor([&] { return !reports.empty() && reports.back() == frame; }, eventWait);
    }

    // Declared first and therefore destroyed last: the watcher and the connections are gone before
    // the daemon is stopped.
    PrivateBus bus;
    QThread shellThread;
    FakeExtension extension;
    FakeShell shellObject;
    QDBusConnection shell{QString()};
    QDBusConnection watched{QString()};
    std::unique_ptr<GnomeFullscreenWatcher> watcher;
    std::vector<std::optional<QRect>> reports;
};

TEST_F(GnomeFullscreenWatcherTest, ReadsTheStateAtStartAndFollowsEachChange)
{
    extension.setState("0 0 1600 900");
    ASSERT_TRUE(shell.registerService(shellService));
    ASSERT_TRUE(shell.registerService(GnomeFullscreenWatcher::service));
    start();
    ASSERT_TRUE(reported(QRect(0, 0, 1600, 900)));
    EXPECT_FALSE(watcher->extensionMissing());

    struct Change {
        const char* state;
        std::optional<QRect> frame;
    };
    // Frames and nullopt alternate, starting from the frame read above, so no wait can be met by
    // the report before it. Three numbers, as in "1600 0 1920", and an empty rectangle, "0 0 0 0",
    // both count as no fullscreen window, while a negative x is a valid position.
    const std::vector<Change> changes{
        {"none", std::nullopt},        {"1600 0 1920 1080", QRect(1600, 0, 1920, 1080)},
        {"1600 0 1920", std::nullopt}, {"-1920 0 1920 1080", QRect(-1920, 0, 1920, 1080)},
        {"0 0 0 0", std::nullopt},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.state);
        extensionSays(change.state);
        ASSERT_TRUE(reported(change.frame));
        EXPECT_EQ(watcher->fullscreen(), change.frame);
    }
}

TEST_F(GnomeFullscreenWatcherTest, AnExtensionEnabledLaterIsReadAndOneDisabledHidesNothing)
{
    ASSERT_TRUE(shell.registerService(shellService));
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->extensionMissing(); }, eventWait))
        << "GNOME Shell without the extension";

    extension.setState("0 0 1600 900");
    ASSERT_TRUE(shell.registerService(GnomeFullscreenWatcher::service));
    ASSERT_TRUE(reported(QRect(0, 0, 1600, 900)));
    EXPECT_FALSE(watcher->extensionMissing());

    // Disabled while a window is fullscreen: nothing tells of it any more.
    ASSERT_TRUE(shell.unregisterService(GnomeFullscreenWatcher::service));
    ASSERT_TRUE(reported(std::nullopt));
    // Read without another wait: by the time the loss of the frame has been reported, the
    // extension has to count as missing too.
    EXPECT_TRUE(watcher->extensionMissing());
}

TEST_F(GnomeFullscreenWatcherTest, WithoutGnomeShellNothingIsMissing)
{
    start();
    // A call to the bus after the watcher's own questions comes back after their answers.
    watched.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId"));
    // The blocking call above does not run this thread's event loop, so answers meant for the
    // watcher stay queued until they are delivered here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher->extensionMissing());
    EXPECT_EQ(watcher->fullscreen(), std::nullopt);
    EXPECT_TRUE(reports.empty());
}

// The extension is written as GNOME 43 and 44 load extensions: on a later GNOME Shell enabling it would
// do nothing, so the settings window must not ask for it there.
TEST_F(GnomeFullscreenWatcherTest, OnlyAGnomeShellTheExtensionRunsOnIsToldItIsMissing)
{
    struct Case {
        const char* version;
        bool missing;
    };
    // Only the major number decides: 44.10 fits, 45.0 does not, and "48.beta" is still read as 48.
    // A version without a number, such as "next", counts as fitting.
    const std::vector<Case> cases{
        {"43.9", true}, {"44.10", true}, {"45.0", false}, {"48.beta", false}, {"", true}, {"next", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(GnomeFullscreenWatcher::extensionFits(c.version), c.missing);

        shellObject.setVersion(c.version);
        // The count runs on through all the cases, so each one waits for it to pass the value it
        // had before its own watcher started.
        const int asked = shellObject.answers();
        ASSERT_TRUE(shell.registerService(shellService));
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shellObject.answers() > asked; }, eventWait));
        // A call to the bus after the answer comes back after it.
        watched.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetId"));
        QCoreApplication::processEvents();
        // A false here would mean little without the waits above, since a watcher that has not yet
        // learned the version says false as well.
        EXPECT_EQ(watcher->extensionMissing(), c.missing);
        // Dropped before the name is released, so that the next case begins with a new watcher and
        // no shell on the bus.
        watcher.reset();
        ASSERT_TRUE(shell.unregisterService(shellService));
    }
}

} // namespace
