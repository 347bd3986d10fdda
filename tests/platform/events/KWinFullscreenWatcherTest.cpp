/*
 * Checks KWinFullscreenWatcher against a fake of KWin's scripting object on a private bus. The
 * watcher loads a script into the fake and starts it; the fake only stores the text and never runs
 * it, so the tests send the script's reports themselves, straight to the watcher's connection.
 * Claiming and releasing KWin's bus name plays its start and exit. The fake lives on a second
 * thread behind a mutex, and the tests follow progress through its start count and the collected
 * reports.
 */
#include "KWinFullscreenWatcher.h"
#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int eventWait = 10000; // ms: a bound for an event that is expected to come

const QString kwinService = "org.kde.KWin";

// KWin's scripting interface as far as the watcher uses it, with KWin's rule that a name holds one
// script. It answers on a thread of its own, as KWin would from its process, so that a blocking call from
// the watcher gets its answer.
class FakeKWin : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        QMutexLocker lock(&m_mutex);
        // loadScript takes the file's path first and the script's name second, while unloadScript
        // has the name as its first argument. A start without arguments is logged with an empty
        // name.
        const QString name = message.arguments().value(message.member() == "loadScript" ? 1 : 0).toString();
        m_calls.push_back(message.member() + " " + name);
        if (message.member() == "loadScript") {
            // The text is read during the call and kept, so the tests can inspect it whatever
            // becomes of the file later. A name already in use yields -1 and leaves the old text
            // in place; otherwise ids count up from 0.
            QFile file(message.arguments().value(0).toString());
            const bool taken = m_scripts.contains(name);
            if (!taken && file.open(QIODevice::ReadOnly))
                m_scripts[name] = QString::fromUtf8(file.readAll());
            bus.send(message.createReply(taken ? -1 : m_nextId++));
            return true;
        }
        if (message.member() == "unloadScript") {
            bus.send(message.createReply(m_scripts.erase(name) > 0));
            return true;
        }
        if (message.member() == "start") {
            // Tests wait for this count and then look at the stored scripts, so they rely on
            // loadScript having been handled before start.
            ++m_starts;
            bus.send(message.createReply());
            return true;
        }
        return false;
    }

    // Returns a copy, so the caller can examine it without the lock while the fake goes on
    // answering.
    std::map<QString, QString> scripts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_scripts;
    }
    std::vector<QString> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    int starts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_starts;
    }
    // A KWin that restarts keeps none of its scripts.
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_scripts.clear();
    }
    // Puts a script in place directly, without a logged call, as if another program had loaded it
    // earlier.
    void leave(const QString& name, const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        m_scripts[name] = text;
    }

private:
    mutable QMutex m_mutex;
    std::map<QString, QString> m_scripts;
    std::vector<QString> m_calls;
    int m_starts = 0;
    int m_nextId = 0;
};

class KWinFullscreenWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        kwinThread.start();
        kwin.moveToThread(&kwinThread);
        services = bus.connect("kwin");
        // Only the object is registered here. Each test claims KWin's name itself, at the moment
        // KWin is meant to appear.
        ASSERT_TRUE(services.registerVirtualObject("/Scripting", &kwin));
    }

    void TearDown() override
    {
        // Destroying the watcher sends unloadScript, which needs the object registered and its
        // thread running to be answered, so this comes before both are taken down.
        watcher.reset();
        if (services.isConnected())
            services.unregisterObject("/Scripting");
        kwinThread.quit();
        kwinThread.wait();
    }

    void start()
    {
        watched = bus.connect("watched");
        watcher = std::make_unique<KWinFullscreenWatcher>(watched);
        watcher->onFullscreenChanged = [this](std::optional<QRect> frame) { reports.push_back(frame); };
    }

    // What the script sends: a call of the watcher's report on its own bus name.
    void scriptReports(const QString& state)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(watched.baseService(), KWinFullscreenWatcher::objectPath,
                                           "org.tumblefur.FullscreenWatcher", "report");
        call << state;
        // Sent without waiting for a reply: the watcher handles the call in this thread's event
        // loop, so a blocking call would hold up the very thread that has to answer it.
        services.send(call);
    }

    PrivateBus bus;
    QThread kwinThread;
    FakeKWin kwin;
    QDBusConnection services{QString()};
    QDBusConnection watched{QString()};
    std::unique_ptr<KWinFullscreenWatcher> watcher;
    std::vector<std::optional<QRect>> reports;
};

TEST_F(KWinFullscreenWatcherTest, RunsOneScriptThatReportsBackToIt)
{
    ASSERT_TRUE(services.registerService(kwinService));
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwin.starts() == 1; }, eventWait));
    const auto scripts = kwin.scripts();
    ASSERT_EQ(scripts.size(), 1u);
    ASSERT_TRUE(scripts.contains(KWinFullscreenWatcher::scriptName));
    const QString& script = scripts.at(KWinFullscreenWatcher::scriptName);
    EXPECT_TRUE(script.contains('"' + watched.baseService() + '"')) << "reports to this connection";
    EXPECT_TRUE(script.contains('"' + KWinFullscreenWatcher::objectPath + '"'));

    struct Report {
        const char* state;
        std::optional<QRect> frame;
    };
    // Each state changes the result of the one before, so each has to bring one new report. Too
    // few numbers, a word among them, and an empty rectangle all give nullopt.
    const std::vector<Report> sequence{
        {"0 0 1600 900", QRect(0, 0, 1600, 900)},           {"none", std::nullopt},
        {"1600 0 1920 1080", QRect(1600, 0, 1920, 1080)},   {"1600 0 1920", std::nullopt},
        {"-1920 0 1920 1080", QRect(-1920, 0, 1920, 1080)}, {"0 0 wide 900", std::nullopt},
        {"0 0 1600 900", QRect(0, 0, 1600, 900)},           {"0 0 0 0", std::nullopt},
    };
    for (const Report& report : sequence) {
        SCOPED_TRACE(report.state);
        // Waiting for the count to grow, not for a matching value, makes a wrong frame fail the
        // comparison below at once instead of running into the timeout.
        const std::size_t before = reports.size();
        scriptReports(report.state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > before; }, eventWait));
        EXPECT_EQ(reports.back(), report.frame);
        EXPECT_EQ(watcher->fullscreen(), report.frame);
    }
    // Only changes are passed on.
    scriptReports("none");
    // The sequence ended without a frame, so "none" changes nothing and only this state adds a
    // report: 8 + 1 = 9. Messages from one connection to another keep their order, so once this
    // frame is seen, "none" has been dealt with.
    scriptReports("0 0 1600 900");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.back() == QRect(0, 0, 1600, 900); }, eventWait));
    EXPECT_EQ(reports.size(), sequence.size() + 1);
}

TEST_F(KWinFullscreenWatcherTest, ReplacesTheScriptAnEarlierRunLeft)
{
    ASSERT_TRUE(services.registerService(kwinService));
    // The fake refuses a second script of the same name, so the watcher's own text can only get in
    // if the old script is unloaded first.
    kwin.leave(KWinFullscreenWatcher::scriptName, "reports to a program that is gone");
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwin.starts() == 1; }, eventWait));
    const auto scripts = kwin.scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts.at(KWinFullscreenWatcher::scriptName).contains(watched.baseService()));
}

TEST_F(KWinFullscreenWatcherTest, LoadsItAgainInARestartedKWinAndUnloadsItAtTheEnd)
{
    // KWin comes after the program.
    start();
    ASSERT_TRUE(services.registerService(kwinService));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwin.starts() == 1; }, eventWait));
    scriptReports("0 0 1600 900");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->fullscreen().has_value(); }, eventWait));

    // A restart: the fullscreen window it told of is gone with it.
    ASSERT_TRUE(services.unregisterService(kwinService));
    // Cleared before the name is claimed again; a script left over would make this an ordinary
    // replacement and not a fresh KWin.
    kwin.forget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->fullscreen(); }, eventWait));
    EXPECT_EQ(reports.back(), std::nullopt);
    ASSERT_TRUE(services.registerService(kwinService));
    // The fake object survives the pretended restart and so does its count, which is why the
    // second start makes 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwin.starts() == 2; }, eventWait));
    EXPECT_EQ(kwin.scripts().size(), 1u);

    watcher.reset();
    // Checked with no wait, so the destructor may return only after the script has been unloaded.
    EXPECT_TRUE(kwin.scripts().empty()) << "the script outlived the program";
    const std::vector<QString> calls = kwin.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "unloadScript " + KWinFullscreenWatcher::scriptName);
}

} // namespace
