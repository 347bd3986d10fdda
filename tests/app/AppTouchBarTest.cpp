// The Touch Bar scene and its recovery, and the diagnostics file.
#include "AppFixture.h"

#include "AttachedTouchBars.h"
#include "CustomTouchBarItem.h"
#include "DesktopPetController.h"
#include "Diagnostics.h"
#include "LivingPetView.h"
#include "SettingsWindow.h"
#include "TouchBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>
#include <QTimeZone>

namespace {

// Looks items up by identifier, as the bar's host would, and reaches each button through the
// item's view. The calm item is not among the default identifiers, yet the bar still builds it on
// request.
TEST_F(AppFixture, TouchBarItemsAndButtons)
{
    launch();
    TouchBar& bar = *app->touchBarPet().petTouchBar();
    EXPECT_EQ(bar.defaultItemIdentifiers(),
              QStringList({"local.tumblefur.next", "local.tumblefur.scene", "local.tumblefur.play",
                           "local.tumblefur.feed", "local.tumblefur.sleep"}));
    EXPECT_EQ(bar.principalItemIdentifier(), "local.tumblefur.scene");
    EXPECT_EQ(app->touchBarPet().sceneItem()->view(), &app->touchBarPet().touchPreview());
    EXPECT_EQ(app->touchBarPet().sceneItem()->visibilityPriority(), CustomTouchBarItem::priorityHigh);

    struct Button {
        const char* identifier;
        const char* title;
        const char* toolTip;
    };
    for (const Button& b :
         {Button{"local.tumblefur.play", "Play", ""}, Button{"local.tumblefur.feed", "Treat", ""},
          Button{"local.tumblefur.sleep", "Sleep", ""},
          Button{"local.tumblefur.calm", "Calm", "Take a quiet 30-second pause with your companion"},
          Button{"local.tumblefur.next", "", "Open a box to meet the next cat"}}) {
        CustomTouchBarItem* item = bar.itemForIdentifier(b.identifier);
        // A missing item ends the test here, before its view is dereferenced.
        ASSERT_TRUE(item) << b.identifier;
        auto* button = qobject_cast<QPushButton*>(item->view());
        ASSERT_TRUE(button) << b.identifier;
        EXPECT_EQ(button->text(), b.title);
        EXPECT_EQ(button->toolTip(), b.toolTip);
    }
    EXPECT_EQ(app->touchBarPet().ballButtons().front()->accessibleName(), "Meet next cat");
    EXPECT_EQ(bar.itemForIdentifier("local.tumblefur.unknown"), nullptr);
    EXPECT_EQ(app->touchBarPet().touchItemsCreated().last(), "local.tumblefur.unknown") << "still recorded";

    // The buttons act on the Touch Bar pet only.
    finishArrival();
    // Clicking the real button covers the whole path from the bar item to the pet, and the desktop
    // pet's state shows that the two lives are separate.
    qobject_cast<QPushButton*>(bar.itemForIdentifier("local.tumblefur.sleep")->view())->click();
    EXPECT_TRUE(app->life().sleeping());
    EXPECT_FALSE(app->desktopLife().sleeping());
}

TEST_F(AppFixture, TwelveBoxIconsFromClosedToOpen)
{
    launch();
    const std::vector<QIcon>& icons = app->touchBarPet().ballIcons();
    ASSERT_EQ(icons.size(), 12u);
    // 24 logical pixels at a device pixel ratio of 2 give an image of 48 × 48 pixels. The icons
    // must therefore supply a double-density pixmap.
    QImage first = icons.front().pixmap(QSize(24, 24), 2.0).toImage();
    EXPECT_EQ(first.size(), QSize(48, 48));
    EXPECT_NE(first, icons.back().pixmap(QSize(24, 24), 2.0).toImage());
    // Comparing addresses shows that a second call returns the same vector, not an equal copy.
    EXPECT_EQ(&app->touchBarPet().ballIcons(), &icons) << "built once";
}

TEST_F(AppFixture, LauncherCarriesTheCatsName)
{
    // The controller reads the settings when it is constructed, so they have to be in place before
    // launch.
    settings.values = {{"companion", "tuxedo"}, {"companionDisplay", "touchBar"}};
    launch();
    QPushButton* tray = app->touchBarPet().trayButton();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->text(), QStringLiteral("🐾 Oreo (Panda)"));
    EXPECT_EQ(tray->accessibleName(), "Open Tumblefur");
    clock.advance(0.3);
    ASSERT_EQ(touchBarSystem.trayItems.size(), 1);
    EXPECT_EQ(touchBarSystem.trayItems.front()->view(), tray);
}

// A show request presents the bar only after a delay of 0.25 s. Hiding at 0.2 s falls inside that
// delay, and the further 2 s show that the pending check does not present the bar afterwards.
TEST_F(AppFixture, ShowThenHideWithinAQuarterSecondPresentsNothing)
{
    settings.values = {{"companionDisplay", "both"}};
    launch();
    app->hideTouchBar();
    clock.advance(2);
    // Hiding and waiting let the launch's own request run out; clearing the record then makes
    // presented() answer for the second request alone.
    touchBarSystem.calls.clear();
    app->showTouchBar();
    clock.advance(0.2);
    app->hideTouchBar();
    clock.advance(2);
    EXPECT_FALSE(presented());
}

// With the default settings the display mode has no Touch Bar. The request must leave no flag and
// no pending check behind, and the 2 s of clock time confirm that nothing turns up late.
TEST_F(AppFixture, ShowRequestIsIgnoredWhenTheModeHasNoTouchBar)
{
    launch();
    app->showTouchBar();
    EXPECT_FALSE(app->touchBarPet().recovery().requested);
    EXPECT_FALSE(app->touchBarPet().recoveryPending());
    clock.advance(2);
    EXPECT_FALSE(presented());
}

TEST_F(AppFixture, AStaleScheduledCheckDoesNothing)
{
    settings.values = {{"companionDisplay", "touchBar"}};
    launch();
    clock.advance(5); // three presentations, then the policy waits
    // The launch has already presented the bar, so its calls are dropped before the stale check is
    // tried.
    touchBarSystem.calls.clear();
    app->touchBarPet().scheduleRecovery(0.4);
    emit events.displaySleep(); // a new generation: the pending check is cancelled and would be stale
    EXPECT_FALSE(app->touchBarPet().recoveryPending());
    // 0.5 s goes past the 0.4 s at which the cancelled check was due.
    clock.advance(0.5);
    EXPECT_FALSE(presented());
}

// Separates a scene the user closed from one that did not appear. A missing scene is presented
// again, while one that was on screen and then vanished withdraws the request.
TEST_F(AppFixture, ASceneSeenAndThenGoneCountsAsDismissed)
{
    settings.values = {{"companionDisplay", "touchBar"}};
    launch();
    clock.advance(0.3);
    ASSERT_TRUE(presented());
    {
        showScene();
        clock.advance(0.01); // the observation reaches the controller from the event loop
        QCoreApplication::processEvents();
        EXPECT_EQ(app->lastEvent(), "item visibility changed");
        // The scene stays up through 1.5 s of clock time, and the request must still stand for as
        // long as it is visible.
        clock.advance(1.5);
        EXPECT_TRUE(app->touchBarPet().touchBarSceneIsOnscreen());
        EXPECT_TRUE(app->touchBarPet().recovery().requested);
        hideScene();
    }
    // The visibility change is delivered through the event loop, so it has to be processed before
    // the clock moves on.
    QCoreApplication::processEvents();
    clock.advance(3);
    EXPECT_FALSE(app->touchBarPet().recovery().requested) << "the user closed it";
    EXPECT_EQ(app->lastEvent(), "hidden by user");
}

// Removes the control strip and tray calls from what the fake system offers. The controller then
// falls back to attaching the bar to the application and to the companion window, and hiding must
// detach it from both.
TEST_F(AppFixture, WithoutTheControlStripTheBarIsAttachedToOurWindows)
{
    // The calls are withdrawn before launch, so the controller finds them absent from the start.
    touchBarSystem.offered.erase(TouchBarSystem::Call::setControlStripPresence);
    touchBarSystem.offered.erase(TouchBarSystem::Call::showCloseBox);
    touchBarSystem.offered.erase(TouchBarSystem::Call::addTrayItem);
    touchBarSystem.offered.erase(TouchBarSystem::Call::removeTrayItem);
    settings.values = {{"companionDisplay", "touchBar"}};
    launch();
    clock.advance(0.3);
    AttachedTouchBars& attached = attachedTouchBars;
    EXPECT_EQ(attached.applicationTouchBar(), app->touchBarPet().petTouchBar());
    EXPECT_EQ(attached.windowTouchBar(app->companionWindow()), app->touchBarPet().petTouchBar());
    app->hideTouchBar();
    EXPECT_EQ(attached.applicationTouchBar(), nullptr);
    EXPECT_EQ(attached.windowTouchBar(app->companionWindow()), nullptr);
}

// --- Diagnostics ------------------------------------------------------------------------------------------

TEST(DiagnosticsTextTest, RectanglesAndTimestamps)
{
    EXPECT_EQ(DiagnosticsReport::rectangleText(QRectF(0, 0, 260, 30)), "{{0, 0}, {260, 30}}");
    EXPECT_EQ(DiagnosticsReport::rectangleText(QRectF(-12.5, 0.25, 220, 192)), "{{-12.5, 0.25}, {220, 192}}");
    // The zone is 3600 s ahead of UTC, so 05:06:07 local time is written as 04:06:07 +0000.
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(3600));
    EXPECT_EQ(DiagnosticsReport::timestampText(time), "2026-03-04 04:06:07 +0000");
    EXPECT_EQ(Diagnostics::locationBeside(QString("/opt/build/Tumblefur")),
              "/opt/build/touchbar-diagnostics.json");
    EXPECT_EQ(Diagnostics::locationBeside(std::nullopt), "");
}

// Follows one report through its stages: straight after launch, after the first presentation, and
// with the scene in a strip.
TEST_F(AppFixture, TheReportHoldsItsTwentySixKeys)
{
    settings.values = {{"companionDisplay", "touchBar"}};
    launch();
    const QJsonObject report = diagnostics();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
    // report is filled in. A new key must be added here in its sorted place.
    QStringList keys = report.keys();
    EXPECT_EQ(keys, QStringList({"appActive",
                                 "desktopCatSize",
                                 "desktopFrame",
                                 "desktopMood",
                                 "desktopPinned",
                                 "desktopPosition",
                                 "desktopVisible",
                                 "displayMode",
                                 "event",
                                 "itemsCreated",
                                 "pid",
                                 "propVisible",
                                 "recoveryAttempts",
                                 "requested",
                                 "sceneContainerFrame",
                                 "sceneFrame",
                                 "sceneOnscreen",
                                 "sceneVisible",
                                 "sceneWindowAttached",
                                 "status",
                                 "suspended",
                                 "timestamp",
                                 "touchMood",
                                 "touchPosition",
                                 "version",
                                 "windowVisible"}));
    EXPECT_EQ(report["version"].toString(), "1.2.3");
    EXPECT_EQ(report["pid"].toInteger(), QCoreApplication::applicationPid());
    // The scene view has its size before it has a parent, which is why the frame is filled in
    // while the container is "none".
    EXPECT_EQ(report["sceneFrame"].toString(), "{{0, 0}, {260, 30}}");
    EXPECT_EQ(report["sceneContainerFrame"].toString(), "none");
    EXPECT_FALSE(report["sceneOnscreen"].toBool());
    EXPECT_FALSE(report["sceneWindowAttached"].toBool());
    EXPECT_EQ(report["desktopCatSize"].toDouble(), 64);
    EXPECT_FALSE(report["desktopVisible"].toBool());
    EXPECT_EQ(report["touchMood"].toString(), "arriving");
    EXPECT_EQ(report["status"].toString(), "Not yet requested");
    // The time itself changes from run to run, so just its shape and the UTC offset are checked.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000$)")
                    .match(report["timestamp"].toString())
                    .hasMatch());
    // The desktop panel's last frame, bottom-left based: 220 × 192 on the bottom of the 800-high screen.
    EXPECT_TRUE(report["desktopFrame"].toString().endsWith("{220, 192}}"))
        << qPrintable(report["desktopFrame"].toString());

    // After a presentation, once at once and once more 0.3 s later.
    clock.advance(0.25);
    // The compared prefix is 24 characters long, including the space at its end; the text after it
    // is left open.
    EXPECT_EQ(diagnostics()["status"].toString().left(24), "Presentation requested: ");
    EXPECT_EQ(diagnostics()["recoveryAttempts"].toInt(), 1);
    // With the first report deleted, the file can exist again only if the delayed second write
    // took place. 0.31 s is just past its 0.3 s.
    forgetDiagnostics();
    clock.advance(0.31);
    EXPECT_TRUE(diagnosticsWritten());

    showScene();
    app->writeDiagnostics();
    // These numbers come from showScene: the view sits 10 pixels into a strip of 400 × 30.
    EXPECT_EQ(diagnostics()["sceneFrame"].toString(), "{{10, 0}, {260, 30}}");
    EXPECT_EQ(diagnostics()["sceneContainerFrame"].toString(), "{{0, 0}, {400, 30}}");
    EXPECT_TRUE(diagnostics()["sceneOnscreen"].toBool());
}

TEST_F(AppFixture, NoReportIsWrittenPerFrame)
{
    launch();
    // Removes the report written at launch, so that a write during the following 3 s of frames
    // would show up as a new file.
    forgetDiagnostics();
    clock.advance(3);
    EXPECT_FALSE(diagnosticsWritten());
}

// Each round blocks the report's path in a different way, launches a fresh controller and checks
// that the pet and windows work as usual. Files reached through a link must stay untouched.
TEST_F(AppFixture, AnUnusablePlaceForTheFileChangesNothingElse)
{
    QTemporaryDir elsewhere;
    enum class Place { folder, danglingLink, linkToFile, readOnlyFolder };
    for (Place place : {Place::folder, Place::danglingLink, Place::linkToFile, Place::readOnlyFolder}) {
        forgetDiagnostics();
        const QString target = elsewhere.filePath("target.json");
        QFile::remove(target);
        // QFile::remove does not delete a folder, so the one left by the folder round is removed
        // here. In the other rounds there is no folder at this path and the call does nothing.
        QDir().rmdir(diagnosticsPath());
        switch (place) {
        case Place::folder:
            ASSERT_TRUE(QDir().mkpath(diagnosticsPath()));
            break;
        case Place::danglingLink:
            // The target was removed above, so the link points to nothing; writing through it
            // would create the target, which is checked later.
            ASSERT_TRUE(QFile::link(target, diagnosticsPath()));
            break;
        case Place::linkToFile: {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Known content makes any overwriting through the link visible.
            file.write("theirs");
            file.close();
            ASSERT_TRUE(QFile::link(target, diagnosticsPath()));
            break;
        }
        case Place::readOnlyFolder:
            // Without write permission on the folder no file can be created in it, although paths
            // inside it can still be looked up.
            QFile::setPermissions(QFileInfo(diagnosticsPath()).absolutePath(),
                                  QFile::ReadOwner | QFile::ExeOwner);
            break;
        }
        launch();
        app->touchBarPet().feed();
        EXPECT_EQ(app->lastEvent(), "treat given");
        EXPECT_TRUE(app->desktopPet().isVisible());
        EXPECT_TRUE(app->companionWindow()->isVisible());
        if (place == Place::danglingLink) {
            EXPECT_FALSE(QFile::exists(target)) << "nothing is written through a link";
        }
        if (place == Place::linkToFile) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "theirs");
        }
        // Write permission comes back before the removal, because deleting an entry needs it on
        // the folder. Removing a link deletes the link and leaves its target.
        QFile::setPermissions(QFileInfo(diagnosticsPath()).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(diagnosticsPath());
        // make() constructs the new controller before it releases the old one, so without this
        // reset two would overlap in the next round.
        app.reset();
    }
}

} // namespace
