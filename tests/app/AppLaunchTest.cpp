// Stored settings, the launch sequence, the frame clock and its stop rules, sleep and wake, termination.
#include "AppFixture.h"

#include "DesktopPetController.h"
#include "FrameRate.h"
#include "LivingPetView.h"
#include "SettingsWindow.h"

#include <QJsonArray>

namespace {

// One row of the table below: the raw content of the settings store and what the app must make of
// it. Values are QVariants, so a row can also hold a value of the wrong type.
struct StoredCase {
    const char* name;
    QHash<QString, QVariant> stored;
    Companion companion;
    CompanionDisplay display;
    QString nickname;
    bool economical;
    bool reminders;
};

class StoredSettingsTest : public AppFixture, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSettingsTest, ReadAtConstructionWithFallbacks)
{
    const StoredCase& c = GetParam();
    // Put in place before launch(), because the app reads the store while it is being constructed.
    settings.values = c.stored;
    launch();
    EXPECT_EQ(app->companion(), c.companion);
    EXPECT_EQ(app->displayMode(), c.display);
    EXPECT_EQ(app->nickname(), c.nickname);
    EXPECT_EQ(app->economical(), c.economical);
    EXPECT_EQ(app->life().gentleReminders, c.reminders);
    EXPECT_FALSE(app->desktopLife().gentleReminders) << "the desktop pet never reminds";
    // Unusable values are not rewritten by starting.
    for (auto [key, value] : c.stored.asKeyValueRange())
        EXPECT_EQ(settings.values.value(key), value) << qPrintable(key);
}

// Each key falls back on its own. Cat and place must match exactly, so "Tuxedo" and "touchbar"
// give biscuit and the desktop. The switches also take texts: "true" turns low power on and "0"
// turns reminders off, while "sometimes", "maybe", 3.5 and a list leave the defaults, low power
// off and reminders on.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSettingsTest,
    ::testing::Values(
        StoredCase{"nothing", {}, Companion::biscuit, CompanionDisplay::desktop, "", false, true},
        StoredCase{"all set",
                   {{"companion", "tuxedo"},
                    {"companionDisplay", "both"},
                    {"petNickname", "Mochi"},
                    {"economical", true},
                    {"gentleCheers", false}},
                   Companion::tuxedo,
                   CompanionDisplay::both,
                   "Mochi",
                   true,
                   false},
        StoredCase{"capitals differ",
                   {{"companion", "Tuxedo"}, {"companionDisplay", "touchbar"}},
                   Companion::biscuit,
                   CompanionDisplay::desktop,
                   "",
                   false,
                   true},
        StoredCase{"garbage",
                   {{"companion", "Garfield"},
                    {"companionDisplay", 17},
                    {"economical", "sometimes"},
                    {"gentleCheers", "maybe"}},
                   Companion::biscuit,
                   CompanionDisplay::desktop,
                   "",
                   false,
                   true},
        StoredCase{"wrong types",
                   {{"companion", QStringList{"snow"}},
                    {"companionDisplay", QByteArray("\x01\x02", 2)},
                    {"economical", 3.5},
                    {"gentleCheers", QVariantList{true}}},
                   Companion::biscuit,
                   CompanionDisplay::desktop,
                   "",
                   false,
                   true},
        StoredCase{"texts a person writes",
                   {{"companion", "mist"},
                    {"companionDisplay", "touchBar"},
                    {"economical", "true"},
                    {"gentleCheers", "0"}},
                   Companion::mist,
                   CompanionDisplay::touchBar,
                   "",
                   true,
                   false}),
    [](const auto& info) {
        // gtest takes no spaces in a test name, so "all set" becomes all_set.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(' ', '_');
        return name.toStdString();
    });

TEST_F(AppFixture, LaunchShowsThePetWritesTheReportThenOpensSettings)
{
    settings.values = {{"desktopPetPosition", 0.7}};
    // Only constructs the app, so that the state between construction and launch can be checked:
    // the event is logged, but there is no clock, window or report yet.
    make();
    EXPECT_EQ(app->lastEvent(), "launch");
    EXPECT_FALSE(app->frameInterval()) << "construction starts no clock";
    EXPECT_FALSE(app->companionWindow());
    EXPECT_FALSE(diagnosticsWritten());

    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_TRUE(app->sprite());
    EXPECT_TRUE(app->life().arriving()) << "the Touch Bar pet comes out of its box";
    EXPECT_EQ(app->desktopLife().homePosition(), 0.7) << "the desktop pet starts at its stored place";
    EXPECT_TRUE(app->touchBarPet().touchPreview().compact());
    EXPECT_TRUE(app->desktopPet().isVisible());
    ASSERT_TRUE(app->companionWindow());
    EXPECT_TRUE(app->companionWindow()->isVisible());
    // The interval has a value only while the frame clock runs, so this checks both that it was
    // started and that it runs at 60 frames a second.
    EXPECT_EQ(app->frameInterval(), 1.0 / 60);

    // The report is written while the pet is shown, before the settings window opens; the scene item
    // was already asked for.
    const QJsonObject report = diagnostics();
    EXPECT_EQ(report["event"].toString(), "launch");
    EXPECT_EQ(report["displayMode"].toString(), "desktop");
    EXPECT_TRUE(report["desktopVisible"].toBool());
    EXPECT_FALSE(report["windowVisible"].toBool());
    EXPECT_EQ(report["itemsCreated"].toArray(), QJsonArray{"local.tumblefur.scene"});
}

TEST_F(AppFixture, LaunchInTheTouchBarAsksForItsPresentationSoon)
{
    settings.values = {{"companionDisplay", "touchBar"}};
    launch();
    EXPECT_FALSE(app->desktopPet().isVisible());
    EXPECT_TRUE(app->touchBarPet().recovery().requested);
    EXPECT_EQ(app->lastEvent(), "show requested");
    // The launch only records the request. The call to the system follows once the recovery delay
    // has passed on the hand-moved clock, which is why the same check succeeds after the advance.
    EXPECT_FALSE(presented());
    clock.advance(TouchBarPet::showRecoveryDelay);
    EXPECT_TRUE(presented());
    EXPECT_EQ(touchBarSystem.trayItems.size(), 1);
}

TEST_F(AppFixture, MissingSpritesOfTheSelectedCatAlertAndEnd)
{
    // The stored place differs from anything the failed launch could be expected to save, so the
    // last lines can tell whether ending the program overwrote it.
    settings.values = {{"companion", "midnight"}, {"desktopPetPosition", 0.3}};
    sprites.remove("midnight-v2.png");
    make();
    // The failure comes back to main, which shows it as the alert and ends the program.
    const auto launched = app->applicationDidFinishLaunching();
    // Has to stop the test on failure, since error() may be read only when there is no success
    // value.
    ASSERT_FALSE(launched);
    const LaunchFailure& alert = launched.error();
    EXPECT_EQ(alert.message, "Could not load companion");
    // The failure as designed, then the file and what is wrong with it.
    const QStringList lines = alert.informative.split('\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(alert.informative);
    EXPECT_EQ(lines[0], "Tumblefur.Sprites error 1: Missing or invalid cat sprite sheet");
    EXPECT_EQ(lines[1], sprites.file("midnight-v2.png") + ": No such file or directory");
    EXPECT_FALSE(app->companionWindow()) << "nothing but the alert is shown";
    EXPECT_FALSE(app->desktopPet().isVisible());

    // The end of the program stores nothing: the stored place stays.
    app->applicationWillTerminate();
    EXPECT_EQ(settings.values.value("desktopPetPosition"), 0.3);
    EXPECT_EQ(settings.values.value("companion"), "midnight");
}

// --- Frame clock --------------------------------------------------------------------------------------

TEST(FrameRateTest, FirstMatchingRuleWins)
{
    struct Case {
        bool economical, sleeping;
        double interval;
    };
    // Low power is looked at first, so its two rows give 0.125 s, or 8 frames a second, awake or
    // asleep. Sleep matters only without it and gives 15 a second; otherwise the rate is 60.
    for (const Case& c : {Case{true, true, 0.125}, Case{true, false, 0.125}, Case{false, true, 1.0 / 15},
                          Case{false, false, 1.0 / 60}}) {
        EXPECT_DOUBLE_EQ(FrameRate::interval(c.economical, c.sleeping), c.interval)
            << c.economical << c.sleeping;
    }
}

TEST_F(AppFixture, FrameIntervalFollowsLowPowerAndTheTouchBarPetsSleep)
{
    // The default mode shows only the desktop pet, yet the nap of the unseen Touch Bar pet still
    // slows the clock below.
    launch();
    EXPECT_EQ(app->frameInterval(), 1.0 / 60);
    app->touchBarPet().toggleSleep(); // the Touch Bar pet naps
    ASSERT_TRUE(app->life().sleeping());
    EXPECT_EQ(app->frameInterval(), 1.0 / 15) << "only the Touch Bar pet sets the sleeping rate";
    // Switched on while the pet sleeps and left on when it wakes, so both low power rows of the
    // rule are met in the running app.
    app->toggleEconomy();
    EXPECT_EQ(app->frameInterval(), 0.125);
    EXPECT_EQ(settings.values.value("economical"), true);
    app->touchBarPet().toggleSleep();
    EXPECT_EQ(app->frameInterval(), 0.125) << "low power wins whether or not the pet sleeps";
}

TEST_F(AppFixture, ClockStopsWhileNothingIsShownAndAStrayTickStopsIt)
{
    launch();
    app->togglePetVisibility(); // hides the desktop pet
    EXPECT_FALSE(app->desktopPet().isVisible());
    EXPECT_FALSE(app->frameInterval());
    // A tick that arrives after the clock was stopped must not start it again.
    app->tick();
    EXPECT_FALSE(app->frameInterval());
    app->togglePetVisibility();
    EXPECT_TRUE(app->desktopPet().isVisible());
    EXPECT_EQ(app->frameInterval(), 1.0 / 60);
}

TEST_F(AppFixture, FirstFrameAfterARestartMeasuresOnlyTheTimeSinceIt)
{
    launch();
    // Leaves a last frame time from before the sleep. If the clock still measured from it after
    // waking, the first frame would cover the whole hour.
    clock.advance(0.5);
    emit events.displaySleep();
    EXPECT_FALSE(app->frameInterval());
    const double before = app->desktopLife().time();
    clock.advance(3600); // a long sleep
    EXPECT_EQ(app->desktopLife().time(), before) << "nothing lives while the display sleeps";
    emit events.displayWake();
    // One frame's worth of time after the wake, so the pet's own time must grow by 1/60 s and not
    // by 3600 s and a bit. The tolerance allows for rounding in the subtraction.
    clock.advance(1.0 / 60);
    EXPECT_NEAR(app->desktopLife().time() - before, 1.0 / 60, 1e-9);
}

TEST_F(AppFixture, SessionAndDisplaySleepAreIndependent)
{
    settings.values = {{"companionDisplay", "both"}};
    launch();
    // Session and display go to sleep one after the other and wake in the same order, so there is
    // a stretch in which only the display sleeps. A single shared flag would be cleared by the
    // session's wake and start the clock too early.
    emit events.sessionSleep();
    EXPECT_EQ(app->lastEvent(), "session inactive");
    EXPECT_TRUE(app->touchBarPet().recovery().suspended);
    emit events.displaySleep();
    emit events.sessionWake();
    EXPECT_EQ(app->lastEvent(), "session active");
    EXPECT_FALSE(app->frameInterval()) << "the display still sleeps";
    EXPECT_TRUE(app->touchBarPet().recovery().suspended) << "recovery resumes only when both are awake";
    emit events.displayWake();
    EXPECT_EQ(app->frameInterval(), 1.0 / 60);
    EXPECT_FALSE(app->touchBarPet().recovery().suspended);
    // Waking does not present the bar at once; it leaves a recovery waiting on the clock.
    EXPECT_TRUE(app->touchBarPet().recoveryPending());
}

TEST_F(AppFixture, TouchBarPetLivesOnlyWhileItsSceneIsOnScreen)
{
    settings.values = {{"companionDisplay", "both"}};
    launch();
    // Both times are noted before the clock moves. The frame clock runs for the desktop pet in
    // either case, so only the visibility of the scene decides whether the Touch Bar pet's time
    // moves too.
    const double touchTime = app->life().time();
    const double desktopTime = app->desktopLife().time();
    clock.advance(1);
    EXPECT_EQ(app->life().time(), touchTime) << "requested, but the system never showed the scene";
    EXPECT_GT(app->desktopLife().time(), desktopTime);

    // Now the scene counts as on screen, and the same second of clock time reaches the Touch Bar
    // pet.
    showScene();
    clock.advance(1);
    EXPECT_GT(app->life().time(), touchTime);
}

// --- Termination --------------------------------------------------------------------------------------

TEST_F(AppFixture, QuitRestoresTheNormalTouchBarAndTerminationSavesThePlace)
{
    settings.values = {{"companionDisplay", "both"}};
    launch();
    clock.advance(2);
    // Forgets the calls made while launching and presenting, so the Control Strip call found below
    // must come from quit().
    touchBarSystem.calls.clear();
    app->quit();
    // The fixture's terminate only counts, so the app lives on after quit() and the test calls
    // applicationWillTerminate() itself.
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(app->touchBarPet().recovery().requested);
    EXPECT_FALSE(app->touchBarPet().recoveryPending());
    EXPECT_FALSE(
        touchBarSystem.callsStartingWith("DFRElementSetControlStripPresenceForIdentifier").isEmpty());
    EXPECT_TRUE(touchBarSystem.trayItems.isEmpty());

    app->applicationWillTerminate();
    // The place is saved on termination from where the pet is at that moment, and its height goes
    // in under a key of its own.
    EXPECT_EQ(settings.values.value("desktopPetPosition").toDouble(), app->desktopLife().position);
    EXPECT_TRUE(settings.values.contains("desktopPetY"));
}

} // namespace
