// Pet actions and their event phrases, choosing a cat, refresh of buttons and settings controls, naming
// and the settings window's actions.
#include "AppFixture.h"

#include "DesktopPetController.h"
#include "DesktopPetView.h"
#include "LivingPetView.h"
#include "SettingsWindow.h"
#include "TouchBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace {

// One row of the table below: what is done to the running app, the phrase lastEvent() must then
// hold, and whether a diagnostics report must follow.
struct PhraseCase {
    const char* name;
    // Gets the app and the fake system events, so a row can act as the user or as the system.
    std::function<void(AppDelegate&, FakeSystemEvents&)> act;
    const char* phrase; // null: the event log is unchanged
    // Independent of the phrase: "show" logs a phrase without writing a report, and "screens"
    // writes a report without a new phrase.
    bool writes;
};

class EventPhraseTest : public AppFixture, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(EventPhraseTest, RecordsThePhraseAndWritesTheReportWhenItShould)
{
    const PhraseCase& c = GetParam();
    // Both pets must be there, since the rows act on the Touch Bar pet and on the desktop pet.
    settings.values = {{"companionDisplay", "both"}};
    launch();
    showScene();
    finishArrival();
    // Taken after the arrival, so that a null phrase means unchanged by the action rather than
    // unchanged since launch.
    const QString before = app->lastEvent();
    // Launching and arriving may have written reports; without this the check below could count
    // one of those as the action's.
    forgetDiagnostics();
    c.act(*app, events);
    EXPECT_EQ(app->lastEvent(), c.phrase ? QString::fromUtf8(c.phrase) : before);
    EXPECT_EQ(diagnosticsWritten(), c.writes);
    // A row that writes without a phrase has nothing to compare the report's event with, and a
    // null pointer must not reach the comparison.
    if (c.writes && c.phrase) {
        EXPECT_EQ(diagnostics()["event"].toString(), c.phrase);
    }
}

// Calls the tap handler directly and leaves the test clock alone between taps, so five taps fall
// at one moment. That is what tells "playful puff triggered" from the plain "pet tapped" of a
// single tap.
void tapTimes(AppDelegate& app, int times)
{
    for (int i = 0; i < times; ++i)
        app.touchBarPet().touchPreview().onTapPet();
}

// On the desktop pet a tap and a stroke share one phrase, while the Touch Bar pet logs them apart.
// The names must stay distinct, as they become the names of the tests.
INSTANTIATE_TEST_SUITE_P(
    Table, EventPhraseTest,
    ::testing::Values(
        PhraseCase{"feed", [](AppDelegate& a, auto&) { a.touchBarPet().feed(); }, "treat given", true},
        PhraseCase{"play", [](AppDelegate& a, auto&) { a.touchBarPet().playTouchBar(); },
                   "Touch Bar toy play started", true},
        PhraseCase{"calm", [](AppDelegate& a, auto&) { a.touchBarPet().calm(); }, "calm pause requested",
                   true},
        PhraseCase{"toggleSleep", [](AppDelegate& a, auto&) { a.touchBarPet().toggleSleep(); }, nullptr,
                   false},
        PhraseCase{"tap", [](AppDelegate& a, auto&) { tapTimes(a, 1); }, "pet tapped", true},
        PhraseCase{"fifth tap", [](AppDelegate& a, auto&) { tapTimes(a, 5); }, "playful puff triggered",
                   true},
        PhraseCase{"stroke", [](AppDelegate& a, auto&) { a.touchBarPet().touchPreview().onStrokePet(); },
                   "pet stroked", true},
        PhraseCase{"drop treat",
                   [](AppDelegate& a, auto&) { a.touchBarPet().touchPreview().onDropTreat(0.5); }, nullptr,
                   false},
        PhraseCase{"desktop tap", [](AppDelegate& a, auto&) { a.desktopPet().view().onTap(); },
                   "desktop pet stroked", true},
        PhraseCase{"desktop stroke", [](AppDelegate& a, auto&) { a.desktopPet().view().onStroke(); },
                   "desktop pet stroked", true},
        PhraseCase{"show", [](AppDelegate& a, auto&) { a.showTouchBar(); }, "show requested", false},
        PhraseCase{"hide", [](AppDelegate& a, auto&) { a.hideTouchBar(); }, "hidden by user", true},
        PhraseCase{"display sleep", [](auto&, FakeSystemEvents& e) { emit e.displaySleep(); },
                   "screen/system sleep", true},
        PhraseCase{"display wake", [](auto&, FakeSystemEvents& e) { emit e.displayWake(); },
                   "screen/system wake", true},
        PhraseCase{"session sleep", [](auto&, FakeSystemEvents& e) { emit e.sessionSleep(); },
                   "session inactive", true},
        PhraseCase{"session wake", [](auto&, FakeSystemEvents& e) { emit e.sessionWake(); }, "session active",
                   true},
        PhraseCase{"front app", [](auto&, FakeSystemEvents& e) { emit e.frontAppChanged(); },
                   "frontmost application changed", false},
        PhraseCase{"display mode", [](AppDelegate& a, auto&) { a.selectDisplay(QString("desktop")); },
                   "display mode changed", true},
        PhraseCase{"next cat", [](AppDelegate& a, auto&) { a.nextPet(); }, "cardboard box opened", true},
        PhraseCase{"screens", [](AppDelegate& a, auto&) { a.screensChanged(); }, nullptr, true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "fifth tap"
        // becomes fifth_tap.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(' ', '_');
        return name.toStdString();
    });

// Plays a whole drag through the view's callbacks, in the order pick up, drag, release, and
// follows the position from the desktop life into the settings.
TEST_F(AppFixture, DesktopHoldDragAndReleaseStoreTheNewPlace)
{
    launch();
    finishArrival();
    DesktopPetView& view = app->desktopPet().view();
    view.onPickUp();
    EXPECT_TRUE(app->desktopLife().carrying());
    view.onDrag(QPointF(1000, 300));
    // Read before the release, so the checks below show that letting go neither moves the cat nor
    // rounds the stored place.
    const double position = app->desktopLife().position;
    EXPECT_GT(position, 0.6);
    view.onRelease();
    EXPECT_FALSE(app->desktopLife().carrying());
    EXPECT_EQ(app->desktopLife().homePosition(), position) << "it settles where it was dropped";
    EXPECT_EQ(settings.values.value("desktopPetPosition").toDouble(), position);
}

// --- Choosing a cat ----------------------------------------------------------------------------------------

TEST_F(AppFixture, NextPetAfterTheLastCatIsTheFirst)
{
    // Dumpling is the last cat in the order, so the next one wraps round to Biscuit.
    settings.values = {{"companion", "dumpling"}};
    launch();
    finishArrival();
    app->nextPet();
    EXPECT_EQ(app->companion(), Companion::biscuit);
    EXPECT_EQ(settings.values.value("companion"), "biscuit");
    EXPECT_TRUE(app->life().arriving());
    // Both lives start a new arrival, although just one of the pets is on screen with the default
    // display mode.
    EXPECT_TRUE(app->desktopLife().arriving());
    EXPECT_EQ(app->touchBarPet().trayButton()->text(), QStringLiteral("🐾 Biscuit (Rust)"));
}

TEST_F(AppFixture, RequestsThatNameNoCatAreIgnored)
{
    launch();
    finishArrival();
    forgetDiagnostics();
    // A missing value, a number, a wrong capital, an empty string, and a right name in the wrong
    // type: the raw value must match exactly and come as a QString.
    for (const QVariant& request : {QVariant(), QVariant(3), QVariant(QString("Snow")), QVariant(QString("")),
                                    QVariant(QByteArray("snow"))}) {
        app->selectPet(request);
        EXPECT_EQ(app->companion(), Companion::biscuit) << qPrintable(request.toString());
    }
    EXPECT_FALSE(diagnosticsWritten());
    // With no choice stored, Biscuit is still the default here and not a saved cat.
    EXPECT_FALSE(settings.values.contains("companion"));
}

TEST_F(AppFixture, SecondChoiceWhileTheBoxOpensIsIgnored)
{
    launch();
    finishArrival();
    app->selectPet(QString("snow"));
    EXPECT_EQ(app->companion(), Companion::snow);
    // Asserted because without the block the second choice below would prove nothing.
    ASSERT_TRUE(app->selectionBlocked());
    EXPECT_FALSE(app->companionWindow()->petPicker()->isEnabled());
    app->selectPet(QString("mist"));
    EXPECT_EQ(app->companion(), Companion::snow);
    finishArrival();
    // The block is looked at again two seconds after the arrival has ended; by then the flag and
    // the pop-up must both be free.
    clock.advance(2);
    EXPECT_FALSE(app->selectionBlocked());
    EXPECT_TRUE(app->companionWindow()->petPicker()->isEnabled());
    app->selectPet(QString("snow")); // the same cat may arrive again
    EXPECT_TRUE(app->desktopLife().arriving());
}

TEST_F(AppFixture, ACatWhoseSpritesAreBrokenIsRefusedAndThePreviousStays)
{
    // Taken away before the launch, which still succeeds with Biscuit; the gap is met when Mist is
    // chosen.
    sprites.remove("mist-v2.png");
    launch();
    finishArrival();
    clock.advance(2);
    const QString event = app->lastEvent();
    forgetDiagnostics();
    // The icon stands for the whole sprite set: a refused cat must not leave its pictures behind
    // in place of the old ones.
    const QImage iconBefore = app->sprite()->icon;
    // Takes a row of the pop-up, not a raw value, so the cat is turned into its index first. Row 0
    // is Biscuit, which the last check expects to find selected.
    app->pickerChanged(Companion(Companion::mist).index());
    EXPECT_EQ(app->companion(), Companion::biscuit);
    EXPECT_EQ(app->sprite()->icon, iconBefore);
    EXPECT_FALSE(settings.values.contains("companion"));
    EXPECT_EQ(app->lastEvent(), event);
    EXPECT_FALSE(diagnosticsWritten());
    EXPECT_EQ(app->companionWindow()->petPicker()->currentIndex(), 0) << "the pop-up goes back to the cat";
}

TEST_F(AppFixture, ANewCatIsNotHeldUpByABoxNobodySees)
{
    // Desktop only: the Touch Bar pet is not shown, so its box never opens; choosing still works.
    launch();
    finishArrival();
    clock.advance(2);
    // Even after finishArrival() and two more seconds this life is still arriving. A block that
    // waited for it would not lift, so the case is asserted before the choice is tried.
    ASSERT_TRUE(app->life().arriving());
    EXPECT_FALSE(app->selectionBlocked());
    // Row 2 is Snow.
    app->pickerChanged(2);
    EXPECT_EQ(app->companion(), Companion::snow);
}

// --- Refresh -----------------------------------------------------------------------------------------------

TEST_F(AppFixture, RefreshKeepsTheTouchBarButtonsInStep)
{
    settings.values = {{"companionDisplay", "touchBar"}};
    launch();
    TouchBar& bar = *app->touchBarPet().petTouchBar();
    // The items themselves are not used: asking for each one makes the bar build its buttons,
    // which the checks below need.
    for (const QString& id : bar.defaultItemIdentifiers())
        bar.itemForIdentifier(id);
    ASSERT_TRUE(app->touchBarPet().napButton());
    EXPECT_EQ(app->touchBarPet().napButton()->text(), "Sleep");
    // The label names what the button will do next, so a sleeping cat's button says "Wake".
    app->touchBarPet().toggleSleep();
    EXPECT_EQ(app->touchBarPet().napButton()->text(), "Wake");
    app->touchBarPet().toggleSleep();
    EXPECT_EQ(app->touchBarPet().napButton()->text(), "Sleep");

    // The scene on screen: the Touch Bar pet lives and its box opens on the next-cat button.
    showScene();
    ASSERT_EQ(app->touchBarPet().ballButtons().size(), 1u);
    QPushButton* next = app->touchBarPet().ballButtons().front();
    app->selectPet(QString("sunny"));
    // The next-cat button stays disabled while its box opens, and must be usable again once the
    // arrival is over.
    EXPECT_FALSE(next->isEnabled());
    // Holds the icon steps without repeats: an icon that lasts several frames is entered once, so
    // the order can be judged whatever the timing.
    std::vector<int> icons;
    // Steps the clock one sixtieth of a second at a time, so that no icon of the opening is
    // skipped between two looks.
    while (app->life().arriving()) {
        clock.advance(1.0 / 60);
        const int icon = next->property("ballIcon").toInt();
        if (icons.empty() || icons.back() != icon)
            icons.push_back(icon);
    }
    EXPECT_EQ(icons.front(), 0);
    EXPECT_EQ(icons.back(), 0) << "closed again once the cat is out";
    EXPECT_NE(std::find(icons.begin(), icons.end(), 11), icons.end()) << "opens all the way";
    // The last entry is left out because it is the return to 0. Steps such as 0, 5, 11, 0 pass,
    // while 0, 11, 5, 0 would fail.
    EXPECT_TRUE(std::is_sorted(icons.begin(), icons.end() - 1));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(app->touchBarPet().trayButton()->toolTip(), "Choose another cat");
    EXPECT_FALSE(app->touchBarPet().trayButton()->icon().isNull());
}

TEST_F(AppFixture, RefreshBringsTheSettingsControlsInLine)
{
    // These saved values must reach the controls during launch, before anything is clicked.
    settings.values = {{"companion", "snow"},   {"companionDisplay", "both"}, {"economical", true},
                       {"gentleCheers", false}, {"desktopPetSize", 80},       {"compactDesktopSizeV2", true}};
    launch();
    SettingsWindow& window = *app->companionWindow();
    EXPECT_EQ(window.petPicker()->currentText(), "Snow (White)");
    EXPECT_EQ(window.locationPicker()->currentText(), "Desktop + Touch Bar");
    EXPECT_EQ(window.sizePicker()->currentText(), "Medium");
    EXPECT_TRUE(window.economyButton()->isChecked());
    EXPECT_FALSE(window.remindersButton()->isChecked());

    // The pop-up has entries for certain sizes: 80 shows as "Medium" and 112 as "Large".
    app->desktopSizeChanged(112);
    EXPECT_EQ(window.sizePicker()->currentText(), "Large");
    EXPECT_EQ(settings.values.value("desktopPetSize").toDouble(), 112);
    app->desktopSizeChanged(100); // no entry: the pop-up stays
    EXPECT_EQ(window.sizePicker()->currentText(), "Large");
    // An empty request changes nothing. The stored 100 also shows that the size before it was
    // kept, although the pop-up had no entry for it.
    app->desktopSizeChanged(std::nullopt);
    EXPECT_EQ(settings.values.value("desktopPetSize").toDouble(), 100);

    app->toggleReminders();
    EXPECT_TRUE(window.remindersButton()->isChecked());
    EXPECT_EQ(settings.values.value("gentleCheers"), true);
    // The setting does not decide this flag alone: with economical saved as on, it stays false
    // here while the button is checked.
    EXPECT_FALSE(app->desktopLife().gentleReminders);
}

// A save that fails, whichever part of the program made it, shows in the settings window in place of the
// promise that everything saves, until a save succeeds.
TEST_F(AppFixture, FailedSavesShowInTheSettingsWindowUntilOneSucceeds)
{
    launch();
    const QLabel& subtitle = *app->companionWindow()->subtitle();
    const QString saving = "Choose your cat and where it lives. Everything saves automatically.";
    const QString failing = "Settings can't be saved: writes fail in this test.";
    EXPECT_EQ(subtitle.text(), saving);

    // The fake store refuses writes from here until the error is reset.
    settings.failWrites = WriteError::notWritable;
    app->toggleReminders();
    EXPECT_EQ(subtitle.text(), failing);
    // The refused write still changes the value in memory, so the toggle holds although nothing
    // was saved.
    EXPECT_EQ(settings.values.value("gentleCheers"), false) << "kept for the run";
    // A second failure, from a different control, must leave the message standing.
    app->desktopSizeChanged(112);
    EXPECT_EQ(subtitle.text(), failing);

    settings.failWrites.reset();
    // Lifting the error saves nothing by itself; this toggle is the save that succeeds and brings
    // the usual text back.
    app->toggleReminders();
    EXPECT_EQ(subtitle.text(), saving);
}

TEST_F(AppFixture, AMissingShellExtensionIsSaidWithItsCommandWhileSavesSucceed)
{
    // Set before the launch, so the command must already be the first text shown.
    missingExtension = "fullscreen@tumblefur.org";
    launch();
    const QLabel& subtitle = *app->companionWindow()->subtitle();
    const QString missing = "Fullscreen: gnome-extensions enable fullscreen@tumblefur.org";
    EXPECT_EQ(subtitle.text(), missing);
    // Measured in the label's own font, since a command cut short could not be copied from the
    // window.
    EXPECT_LE(subtitle.fontMetrics().horizontalAdvance(missing), subtitle.width())
        << "the command fits whole";
    EXPECT_TRUE(subtitle.toolTip().contains("fullscreen windows"));

    // A failed save outranks the missing extension. When saving works again the command comes
    // back, not the usual promise, because the extension is still missing.
    settings.failWrites = WriteError::notWritable;
    app->toggleReminders();
    EXPECT_EQ(subtitle.text(), "Settings can't be saved: writes fail in this test.");
    settings.failWrites.reset();
    app->toggleReminders();
    EXPECT_EQ(subtitle.text(), missing);

    missingExtension.clear(); // enabled
    // The toggle is what makes the window look again; the tooltip has to go along with the text.
    app->toggleReminders();
    EXPECT_EQ(subtitle.text(), "Choose your cat and where it lives. Everything saves automatically.");
    EXPECT_TRUE(subtitle.toolTip().isEmpty());
}

TEST_F(AppFixture, LocationChoicesShowAndHideThePets)
{
    // The saved place of 0.3 is there to show whether hiding the pet overwrites it.
    settings.values = {{"companionDisplay", "both"}, {"desktopPetPosition", 0.3}};
    launch();
    clock.advance(0.5);
    // The pop-up reports a row, so the mode is turned into its index.
    app->locationChanged(CompanionDisplay(CompanionDisplay::touchBar).index());
    EXPECT_EQ(settings.values.value("companionDisplay"), "touchBar");
    EXPECT_FALSE(app->desktopPet().isVisible());
    EXPECT_EQ(settings.values.value("desktopPetPosition"), 0.3) << "leaving the desktop stores no place";
    EXPECT_TRUE(app->touchBarPet().recovery().requested);

    app->locationChanged(CompanionDisplay(CompanionDisplay::desktop).index());
    EXPECT_FALSE(app->touchBarPet().recovery().requested);
    EXPECT_TRUE(touchBarSystem.trayItems.isEmpty()) << "the Control Strip launcher goes";
    EXPECT_TRUE(app->desktopPet().isVisible());
    EXPECT_EQ(app->companionWindow()->locationPicker()->currentText(), "Desktop");

    // Neither a wrong capital nor a number counts as a raw value, although locationChanged() does
    // take an index. Both requests must leave the mode and the stored setting alone.
    app->selectDisplay(QString("Desktop")); // not a raw value
    app->selectDisplay(QVariant(1));
    EXPECT_EQ(app->displayMode(), CompanionDisplay::desktop);
    EXPECT_EQ(settings.values.value("companionDisplay"), "desktop");
}

TEST_F(AppFixture, ToggleVisibilityWithBothCountsTheDesktopPetAsShown)
{
    settings.values = {{"companionDisplay", "both"}};
    launch();
    // Hides the Touch Bar pet alone, so exactly one of the two is showing when the toggle comes.
    app->hideTouchBar();
    ASSERT_TRUE(app->desktopPet().isVisible());
    // One visible pet is enough for the toggle to mean hide. It must not bring the Touch Bar pet
    // back instead.
    app->togglePetVisibility();
    EXPECT_FALSE(app->desktopPet().isVisible());
    EXPECT_FALSE(app->touchBarPet().recovery().requested);
    EXPECT_TRUE(settings.values.contains("desktopPetPosition")) << "hiding the desktop pet stores its place";
    EXPECT_EQ(app->companionWindow()->visibilityButton()->text(), "Show Cat");
    // Showing again brings both pets, including the one that was hidden separately before.
    app->togglePetVisibility();
    EXPECT_TRUE(app->desktopPet().isVisible());
    EXPECT_TRUE(app->touchBarPet().recovery().requested);
    EXPECT_EQ(app->companionWindow()->visibilityButton()->text(), "Hide Cat");
}

// --- Naming and the window ------------------------------------------------------------------------------

TEST_F(AppFixture, NamingStoresTheTrimmedNameAndCancelChangesNothing)
{
    settings.values = {{"petNickname", "Old"}};
    launch();
    // Trimmed, this is 42 characters long; the first 30 are kept, which ends the name at "Magni".
    namingAnswer = QStringLiteral("  Princess Fluffington the Magnificent Third \n");
    app->nameCat();
    ASSERT_EQ(namingPrompts.size(), 1u);
    // The prompt gets the stored nickname and the name of the current cat.
    EXPECT_EQ(namingPrompts[0], std::make_pair(QString("Old"), QString("Biscuit")));
    EXPECT_EQ(app->nickname(), "Princess Fluffington the Magni");
    EXPECT_EQ(settings.values.value("petNickname"), "Princess Fluffington the Magni");

    // No answer at all stands for cancel, so the name and the setting keep their values.
    namingAnswer.reset();
    app->nameCat();
    EXPECT_EQ(namingPrompts[1].first, "Princess Fluffington the Magni") << "the field shows the stored name";
    EXPECT_EQ(app->nickname(), "Princess Fluffington the Magni");

    // Blanks alone are an answer, unlike cancel: they trim to an empty name, which replaces the
    // stored one.
    namingAnswer = QStringLiteral("   ");
    app->nameCat();
    EXPECT_EQ(app->nickname(), "");
    EXPECT_EQ(settings.values.value("petNickname"), "");
}

TEST_F(AppFixture, ReopeningBringsTheClosedSettingsWindowBack)
{
    launch();
    SettingsWindow* window = app->companionWindow();
    // Closing must hide the window and not delete it, since the same pointer is used below.
    window->close();
    EXPECT_FALSE(window->isVisible());
    clock.advance(0.1);
    EXPECT_TRUE(app->applicationShouldHandleReopen());
    EXPECT_EQ(app->companionWindow(), window) << "built once, kept";
    EXPECT_TRUE(window->isVisible());
}

} // namespace

// The new cat's gait frames are made while its box opens; by the time a pet leaves the box every
// sequence is there, exactly as a full build makes it.
TEST_F(AppFixture, ANewCatHasAllItsFramesWhenItLeavesTheBox)
{
    launch();
    finishArrival();
    app->selectPet(QString("tuxedo"));
    ASSERT_EQ(app->companion(), Companion::tuxedo);
    ASSERT_TRUE(app->desktopLife().arriving());
    // No extra time is given after this: the frames must be complete the moment the arrival ends.
    finishArrival();
    ASSERT_FALSE(app->desktopLife().arriving());
    // The reference is a full build from the same sprite folder, independent of the one the app
    // made in steps.
    const auto full = Sprite::create(Companion::tuxedo, sprites.root());
    ASSERT_TRUE(full);
    const SpriteAtlas& atlas = app->sprite()->atlas;
    // The loop walks the reference alone, so a surplus sequence in the app's atlas would go
    // unnoticed without this count.
    ASSERT_EQ(atlas.sequences.size(), full->atlas.sequences.size());
    for (const auto& [animation, sequence] : full->atlas.sequences) {
        const SpriteSequence* shown = atlas.sequence(animation);
        ASSERT_TRUE(shown) << PetAnimations::name(animation);
        // Asserted so that the loop below cannot read past the end of a shorter sequence.
        ASSERT_EQ(shown->frameCount(), sequence.frameCount()) << PetAnimations::name(animation);
        for (std::size_t k = 0; k < sequence.frameCount(); ++k)
            EXPECT_EQ(shown->frame(k), sequence.frame(k)) << PetAnimations::name(animation) << " frame " << k;
    }
}
