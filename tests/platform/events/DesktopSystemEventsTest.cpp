#include "DesktopSystemEvents.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int eventWait = 10000; // ms: a bound for an event that is expected to come

const QString propertiesInterface = "org.freedesktop.DBus.Properties";
const QString sessionInterface = "org.freedesktop.login1.Session";
// Both session lookups answer with this path, and the fake serves the Active property only here.
// Signals about any other session path must be ignored.
const QString ourSession = "/org/freedesktop/login1/session/_34";

// logind as far as the program asks it: sessions by process or by id, and the session's Active property.
class FakeLogin : public QDBusVirtualObject {
public:
    // When false, the lookup by process fails and only GetSession with a matching sessionId still
    // finds the session.
    bool knowsOurProcess = true;
    QString sessionId = "34";
    bool active = true;
    // Counts lookups by process and by id together, failed ones included, so a fallback from one
    // to the other shows as 2.
    int sessionLookups = 0;
    // start() waits for this to reach 1, and a later increase shows that the object read the
    // property again.
    int activeReads = 0;

    QString introspect(const QString&) const override { return {}; }

    // Returning true means the call was answered here, even if with an error; false leaves it
    // unhandled. Each branch sends its own reply, because QtDBus sends none for a virtual object
    // that returns true.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (message.member() == "GetSessionByPID") {
            ++sessionLookups;
            bus.send(knowsOurProcess ? message.createReply(QVariant::fromValue(QDBusObjectPath(ourSession)))
                                     : message.createErrorReply("org.freedesktop.login1.NoSessionForPID",
                                                                "not in a session"));
            return true;
        }
        if (message.member() == "GetSession") {
            ++sessionLookups;
            const bool known = message.arguments().value(0).toString() == sessionId;
            bus.send(
                known ? message.createReply(QVariant::fromValue(QDBusObjectPath(ourSession)))
                      : message.createErrorReply("org.freedesktop.login1.NoSuchSession", "no such session"));
            return true;
        }
        // Get takes the interface name and then the property name, so argument 1 is the property.
        // The path check comes before the count, so a read of some other session never satisfies
        // start().
        if (message.interface() == propertiesInterface && message.member() == "Get" &&
            message.path() == ourSession && message.arguments().value(1).toString() == "Active") {
            ++activeReads;
            // Get is declared to return a variant, so the Boolean goes out inside a QDBusVariant
            // and not as a bare value.
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(active))));
            return true;
        }
        return false;
    }
};

// The settings portal: answers Read for the animation setting, wrapped twice as the portal's Read does.
class FakePortal : public QDBusVirtualObject {
public:
    // True and false are the values of enable-animations; an empty optional makes Read fail with
    // NotFound, as on a desktop without the setting.
    std::optional<bool> animations = true;
    int reads = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (message.member() != "Read")
            return false;
        // Counted before the key is checked, so a refused Read also lets start() finish.
        ++reads;
        const QStringList key{message.arguments().value(0).toString(),
                              message.arguments().value(1).toString()};
        if (!animations || key != QStringList{"org.gnome.desktop.interface", "enable-animations"}) {
            bus.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
            return true;
        }
        // The inner variant holds the Boolean and the reply wraps it once more. The SettingChanged
        // signal sent by settingChanged() wraps its value only once, so the object under test has
        // to unpack both forms.
        const QVariant inner = QVariant::fromValue(QDBusVariant(*animations));
        bus.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
};

// Every report of the object under test, in order.
struct Recorder {
    std::vector<QString> events;

    // The lambdas capture this recorder and the connections last as long as the source, so the
    // recorder must neither move nor go away while the source can still emit.
    void attach(SystemEvents& source)
    {
        QObject::connect(&source, &SystemEvents::displaySleep, [this] { events.push_back("displaySleep"); });
        QObject::connect(&source, &SystemEvents::displayWake, [this] { events.push_back("displayWake"); });
        QObject::connect(&source, &SystemEvents::sessionSleep, [this] { events.push_back("sessionSleep"); });
        QObject::connect(&source, &SystemEvents::sessionWake, [this] { events.push_back("sessionWake"); });
        QObject::connect(&source, &SystemEvents::frontAppChanged, [this] { events.push_back("frontApp"); });
        QObject::connect(&source, &SystemEvents::reduceMotionChanged, [this](bool reduce) {
            events.push_back(reduce ? "reduceMotion on" : "reduceMotion off");
        });
    }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own PrivateBus,
// fresh counters and an empty list of reports.
class DesktopSystemEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        services = bus.connect("services");
        ASSERT_TRUE(services.isConnected());
        // SubPath routes calls for paths below this one to the fake too, which it needs to answer
        // property reads on ourSession. The portal is called on its own path only and does without
        // it.
        ASSERT_TRUE(
            services.registerVirtualObject("/org/freedesktop/login1", &login, QDBusConnection::SubPath));
        ASSERT_TRUE(services.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
        // The names are claimed after the objects are registered, so whoever finds a name on the
        // bus can already call the object behind it. The screen savers need no object, since here
        // they only send signals.
        for (const char* name : {"org.freedesktop.login1", "org.freedesktop.portal.Desktop",
                                 "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
            ASSERT_TRUE(services.registerService(name)) << name;
    }

    void TearDown() override
    {
        // The object under test goes first, while the recorder its connections write to still
        // exists; plain member destruction would end the recorder before it.
        events.reset();
        // TearDown also runs when SetUp skipped or failed, and then services may never have been
        // connected.
        if (services.isConnected()) {
            services.unregisterObject("/org/freedesktop/login1", QDBusConnection::UnregisterTree);
            services.unregisterObject("/org/freedesktop/portal/desktop");
        }
    }

    // Starts the object under test on the private bus and waits until it has looked everything up: its
    // last lookups go out after its subscriptions, so from then on no signal is missed.
    void start()
    {
        // A connection separate from services, so signals really cross the bus and arrive with the
        // sender that owns the service names. It serves as both bus arguments of the constructor.
        const QDBusConnection watched = bus.connect("watched");
        events = std::make_unique<DesktopSystemEvents>(watched, watched, nullptr);
        recorder.attach(*events);
        // The recorder is attached before this wait runs the event loop, so reports caused by the
        // startup replies are recorded as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.reads == 1 && login.activeReads == 1; }, eventWait));
    }

    // The connection that sends decides the sender the receiver sees: services owns the well-known
    // names, while a connection passed as `from` need not.
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments, QDBusConnection* from = nullptr)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        ASSERT_TRUE((from ? *from : services).send(message));
    }

    // logind sends true just before the system sleeps and false after it has woken.
    void sleepSignal(bool sleeping)
    {
        emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                   {sleeping});
    }

    // `changed` carries new values, while `invalidated` only names properties whose value must be
    // fetched again. The default path and interface are those of our own session.
    void sessionChanged(const QVariantMap& changed, const QStringList& invalidated = {},
                        const QString& path = ourSession, const QString& interface = sessionInterface)
    {
        emitSignal(path, propertiesInterface, "PropertiesChanged", {interface, changed, invalidated});
    }

    void settingChanged(const QString& group, const QString& key, const QVariant& value)
    {
        emitSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
                   {group, key, QVariant::fromValue(QDBusVariant(value))});
    }

    // Waits until `count` reports have come; any report that should not have come arrives before the last
    // expected one, since every signal here travels in order from one sender.
    std::vector<QString> reportsOnceThereAre(std::size_t count)
    {
        // The count covers the whole test and not just the reports since the last call. Waiting
        // for at least that many lets an extra report through to the caller's comparison, which
        // then fails and shows the full list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.events.size() >= count; }, eventWait));
        QCoreApplication::processEvents();
        return recorder.events;
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so this is an unconnected placeholder until
    // SetUp assigns the real one.
    QDBusConnection services{QString()};
    FakeLogin login;
    FakePortal portal;
    std::unique_ptr<DesktopSystemEvents> events;
    Recorder recorder;
};

using Reports = std::vector<QString>;

} // namespace

TEST_F(DesktopSystemEventsTest, DisplaysSleepWhileTheSystemSleepsOrTheScreenSaverRuns)
{
    start();
    const QVariantList on{true};
    const QVariantList off{false};
    sleepSignal(true);
    sleepSignal(false);
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", on);
    // The same screen saver on its second path, and the system sleeping and waking behind the screen saver:
    // the displays stay asleep until the screen saver ends.
    emitSignal("/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", on);
    sleepSignal(true);
    sleepSignal(false);
    // One "off" on the first path is enough although "on" came on both, so the state belongs to
    // the service and not to the path. Of the nine signals in this test six cause a report; the
    // repeated "on" and the sleep and wake behind it cause none.
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", off);
    emitSignal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", on);
    emitSignal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", off);
    const Reports expected{"displaySleep", "displayWake",  "displaySleep",
                           "displayWake",  "displaySleep", "displayWake"};
    EXPECT_EQ(reportsOnceThereAre(expected.size()), expected);
}

TEST_F(DesktopSystemEventsTest, AScreenSaverThatLeavesTheBusWhileActiveNoLongerKeepsTheDisplaysAsleep)
{
    start();
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    // One that was never active leaving changes nothing; the active one leaving (quit, crashed) wakes.
    ASSERT_TRUE(services.unregisterService("org.gnome.ScreenSaver"));
    ASSERT_TRUE(services.unregisterService("org.freedesktop.ScreenSaver"));
    EXPECT_EQ(reportsOnceThereAre(2), (Reports{"displaySleep", "displayWake"}));

    // A new screen saver under the same name starts out inactive, and is followed like the first.
    ASSERT_TRUE(services.registerService("org.freedesktop.ScreenSaver"));
    // Sent without another start(): the same object must pick up the new owner of the name by
    // itself.
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false});
    EXPECT_EQ(reportsOnceThereAre(4),
              (Reports{"displaySleep", "displayWake", "displaySleep", "displayWake"}));
}

TEST_F(DesktopSystemEventsTest, OnlyTheRealServicesAreHeard)
{
    start();
    // This connection owns none of the service names. Its signals match the real ones in path,
    // interface and member, so the sender is all that tells them apart.
    QDBusConnection impostor = bus.connect("impostor");
    // Once the bus has answered the impostor, it has passed on whatever the impostor sent before.
    auto settle = [&] { impostor.interface()->isServiceRegistered("org.freedesktop.login1"); };
    emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true},
               &impostor);
    emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true},
               &impostor);
    emitSignal(ourSession, propertiesInterface, "PropertiesChanged",
               {sessionInterface, QVariantMap{{"Active", false}}, QStringList()}, &impostor);
    settle();
    sleepSignal(true);
    EXPECT_EQ(reportsOnceThereAre(1), Reports{"displaySleep"});
}

TEST_F(DesktopSystemEventsTest, FollowsTheActiveStateOfItsOwnSession)
{
    start();
    sessionChanged({{"Active", false}});
    sessionChanged({{"Active", false}});                                          // no change
    sessionChanged({{"Active", true}}, {}, "/org/freedesktop/login1/session/_9"); // someone else's session
    sessionChanged({{"Active", true}}, {}, ourSession, "org.example.Other");      // another interface
    sessionChanged({{"State", "online"}});
    sessionChanged({{"Active", "yes"}}); // not a Boolean
    sessionChanged({{"Active", true}});
    // Set before the signal, because the signal carries no value and the object answers it by
    // reading the property from the fake.
    login.active = false;
    sessionChanged({}, {"Active"}); // changed, value to be read
    const Reports expected{"sessionSleep", "sessionWake", "sessionSleep"};
    EXPECT_EQ(reportsOnceThereAre(expected.size()), expected);
    // One read at startup and one for the invalidated property; values carried in the signal
    // itself need no read.
    EXPECT_EQ(login.activeReads, 2);
}

TEST_F(DesktopSystemEventsTest, ASessionInactiveAtStartIsReported)
{
    // Must come before start(), which is when the property is first read.
    login.active = false;
    start();
    EXPECT_EQ(reportsOnceThereAre(1), Reports{"sessionSleep"});
}

TEST_F(DesktopSystemEventsTest, FindsItsSessionByIdWhenNotByProcess)
{
    login.knowsOurProcess = false;
    const QByteArray original = qgetenv("XDG_SESSION_ID");
    qputenv("XDG_SESSION_ID", "34");
    start();
    // Restored only now, since the object needs the variable while it looks up its session. A null
    // value means it was not set before, so it is removed and not left behind empty.
    if (original.isNull())
        qunsetenv("XDG_SESSION_ID");
    else
        qputenv("XDG_SESSION_ID", original);
    // The lookup by process, which fails, and then the one by id.
    EXPECT_EQ(login.sessionLookups, 2);
    sessionChanged({{"Active", false}});
    EXPECT_EQ(reportsOnceThereAre(1), Reports{"sessionSleep"});
}

TEST_F(DesktopSystemEventsTest, ReduceMotionFollowsTheDesktopsAnimationSetting)
{
    portal.animations = false;
    start();
    // The sense is inverted: animations off means reduced motion on. This first state comes from
    // the portal's Read, and of the five signals below only the last, with a real Boolean under
    // the right group and key, changes it.
    EXPECT_TRUE(events->reduceMotion());
    settingChanged("org.gnome.desktop.interface", "enable-animations", false); // unchanged
    settingChanged("org.gnome.desktop.interface", "gtk-theme", true);          // another key
    settingChanged("org.example.other", "enable-animations", true);            // another group
    settingChanged("org.gnome.desktop.interface", "enable-animations", 1);     // not a Boolean
    settingChanged("org.gnome.desktop.interface", "enable-animations", true);
    const Reports expected{"reduceMotion on", "reduceMotion off"};
    EXPECT_EQ(reportsOnceThereAre(expected.size()), expected);
    EXPECT_FALSE(events->reduceMotion());
}

TEST_F(DesktopSystemEventsTest, WithoutThePortalMotionIsNotReduced)
{
    portal.animations.reset();
    start();
    // The absence of a report cannot be waited for, so this signal gives the wait something to end
    // on. A motion report before it would show up in the comparison.
    sleepSignal(true);
    EXPECT_EQ(reportsOnceThereAre(1), Reports{"displaySleep"});
    EXPECT_FALSE(events->reduceMotion());
}

TEST_F(DesktopSystemEventsTest, ABusWithoutAnyOfTheServicesStaysQuiet)
{
    // Objects and names both go, so no fake can count a call. That is why this test does not use
    // start() and waits by round trips to the bus.
    services.unregisterObject("/org/freedesktop/login1", QDBusConnection::UnregisterTree);
    services.unregisterObject("/org/freedesktop/portal/desktop");
    for (const char* name : {"org.freedesktop.login1", "org.freedesktop.portal.Desktop",
                             "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
        services.unregisterService(name);
    const QByteArray original = qgetenv("XDG_SESSION_ID");
    // With an id present, the lookup by id is tried too once the one by process has failed.
    qputenv("XDG_SESSION_ID", "34");
    QDBusConnection watched = bus.connect("watched");
    {
        DesktopSystemEvents lonely(watched, watched, nullptr);
        recorder.attach(lonely);
        // Every lookup failed by the time the bus has answered two more calls (the second lookup goes
        // out only after the first one's failure).
        for (int round = 0; round < 3; ++round) {
            // This call blocks until the bus answers, by which time the replies to earlier calls
            // have come in; processEvents() then delivers them and lets the next lookup go out.
            watched.interface()->isServiceRegistered("org.freedesktop.login1");
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(lonely.reduceMotion());
    }
    // Destroyed with nothing pending or with calls still under way: either way nothing more happens.
    {
        // Destroyed at once without running the event loop, so its lookups may still be
        // unanswered. The processEvents() after the block delivers any late replies when their
        // receiver is gone.
        DesktopSystemEvents hasty(watched, watched, nullptr);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.empty());
    if (original.isNull())
        qunsetenv("XDG_SESSION_ID");
    else
        qputenv("XDG_SESSION_ID", original);
}

// A plain TEST without the fixture, so it runs even where dbus-daemon is not available.
TEST(DesktopSystemEvents, WithNoBusAtAllNothingHappens)
{
    // No connection was ever opened under these names, so both arguments are disconnected and
    // every call or subscription on them fails.
    DesktopSystemEvents events(QDBusConnection(QStringLiteral("no such bus")),
                               QDBusConnection(QStringLiteral("no such bus either")), nullptr);
    Recorder recorder;
    recorder.attach(events);
    QCoreApplication::processEvents();
    EXPECT_FALSE(events.reduceMotion());
    EXPECT_TRUE(recorder.events.empty());
}
