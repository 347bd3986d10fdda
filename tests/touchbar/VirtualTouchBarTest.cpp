/*
 * Checks how the on-screen strip chooses what to show and how it borrows widgets it does not own.
 * A bar reaches it in two ways: presented through the presenter, or attached to the application or
 * a window, in which case it shows while a window of ours is active. A delegate builds the items
 * on request, and the tests then read the strip's content, the widgets' geometry and parents, and
 * the visibility signals of the items. Views are reparented into the strip while shown and must
 * come back parentless, because the fixture, the delegates or the items own them. That ownership
 * also sets the order of the teardown.
 */
#include "VirtualTouchBar.h"
#include "AttachedTouchBars.h"
#include "CustomTouchBarItem.h"
#include "TouchBar.h"
#include "TouchBarDelegate.h"
#include "TouchBarPresenter.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// The order matters: it is the left-to-right order the strip is expected to show, and several
// tests compare against this list's size.
const QStringList defaultIdentifiers = {"local.tumblefur.next", "local.tumblefur.scene",
                                        "local.tumblefur.play", "local.tumblefur.feed",
                                        "local.tumblefur.sleep"};

// Stands in for the pet view: 200 to 260 points wide, 30 high; remembers the touches it gets.
class PlaceholderScene : public QWidget {
public:
    PlaceholderScene()
    {
        setObjectName("scene");
        // Qt delivers touch events only to widgets with this attribute, so without it touchesBegun
        // would stay at 0.
        setAttribute(Qt::WA_AcceptTouchEvents);
        // The range from 200 to 260 gives the layout a choice, so a test can tell that the strip
        // picks the widest size when there is room.
        setMinimumWidth(200);
        setMaximumWidth(260);
        setFixedHeight(30);
    }
    int touchesBegun = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::TouchBegin) {
            ++touchesBegun;
            // Accepting the begin event claims the touch sequence for this widget; Qt would
            // otherwise offer it to the parent.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

// The pet's bar as the application builds it: buttons made per item, the scene view kept by its owner.
class PetDelegate : public TouchBarDelegate {
public:
    // Held by value, so it must have no parent when the delegate dies: a Qt parent deletes its
    // children, which would be fatal for a member.
    PlaceholderScene scene;
    // Not owned. While it is null, that identifier falls through to the nullptr branch below.
    QWidget* extraWideView = nullptr; // for "local.tumblefur.calm" when set

    // Views with an owner elsewhere are passed as raw pointers, while buttons are moved in and
    // then belong to their item. An unknown identifier yields nullptr, so no item is made for it.
    std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar&, const QString& identifier) override
    {
        static const std::map<QString, QString> titles = {{"local.tumblefur.next", "Next"},
                                                          {"local.tumblefur.play", "Play"},
                                                          {"local.tumblefur.feed", "Treat"},
                                                          {"local.tumblefur.sleep", "Sleep"}};
        auto item = std::make_unique<CustomTouchBarItem>(identifier);
        if (identifier == "local.tumblefur.scene") {
            item->setView(&scene);
            item->setVisibilityPriority(CustomTouchBarItem::priorityHigh);
        } else if (identifier == "local.tumblefur.calm" && extraWideView) {
            item->setView(extraWideView);
            // Low against the scene's high priority, so the too-wide test can expect this item to
            // give way and the scene to stay.
            item->setVisibilityPriority(CustomTouchBarItem::priorityLow);
        } else if (auto title = titles.find(identifier); title != titles.end()) {
            auto button = std::make_unique<QPushButton>(title->second);
            button->setObjectName(title->second);
            item->setView(std::move(button));
        } else {
            return nullptr;
        }
        return item;
    }
};

class VirtualTouchBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order follows the dependencies: the strip is built on the attached bars, and the
        // presenter on the strip.
        touchBar = std::make_unique<VirtualTouchBar>(attached);
        presenter.emplace(*touchBar);
        bar.setDelegate(&delegate);
        bar.setDefaultItemIdentifiers(defaultIdentifiers);
        bar.setPrincipalItemIdentifier("local.tumblefur.scene");
        // Asked for after the delegate is set, since the delegate makes the item. Having it before
        // the bar is presented lets tests attach a signal spy in time for the first change.
        sceneItem = bar.itemForIdentifier("local.tumblefur.scene");
        launcher.setObjectName("launcher");
    }

    // Members are destroyed in reverse order of declaration, which would end the launcher, bar and
    // delegate before the strip that may still host their views. Resetting the strip here makes it
    // hand them back first, and the presenter goes before the strip it was built over.
    void TearDown() override
    {
        attached.setApplicationTouchBar(nullptr);
        settingsWindow.reset();
        presenter.reset();
        touchBar.reset();
    }

    TouchBarStripWindow* strip() const { return touchBar->window(); }
    QList<QWidget*> shownItems() const { return strip()->content().items; }
    QList<QWidget*> shownControlStrip() const { return strip()->content().controlStrip; }
    // Gives null once the item's view has been deleted, as one test does on purpose.
    QWidget* view(const QString& identifier) { return bar.itemForIdentifier(identifier)->view(); }

    // Puts the launcher in the Control Strip first, then presents the bar beside it.
    void presentPet()
    {
        ASSERT_TRUE(presenter->install(launcher));
        ASSERT_TRUE(presenter->show(bar));
    }

    // One of our ordinary windows, made active.
    void activateSettingsWindow()
    {
        settingsWindow = std::make_unique<QWidget>();
        settingsWindow->setWindowTitle("Settings");
        settingsWindow->resize(300, 200);
        settingsWindow->show();
        settingsWindow->activateWindow();
        // Not qWaitForWindowActive: the offscreen platform hands activation to every window shown,
        // the strip included, which a real display never does for it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return touchBar->isOurWindowActive(); }));
    }

    // Hides the window instead of destroying it, then runs the event loop until the strip's own
    // idea of activation has caught up.
    void deactivateSettingsWindow()
    {
        settingsWindow->hide();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !touchBar->isOurWindowActive(); }));
    }

    AttachedTouchBars attached;
    std::unique_ptr<VirtualTouchBar> touchBar;
    std::optional<TouchBarPresenter> presenter; // over touchBar
    PetDelegate delegate;
    TouchBar bar;
    CustomTouchBarItem* sceneItem = nullptr;
    // A plain member, so like the scene it must be out of the strip before the strip's window is
    // destroyed.
    QPushButton launcher{"🐾 Biscuit"};
    std::unique_ptr<QWidget> settingsWindow;
};

// The scene item already exists from SetUp, so this also shows that making an item does not make
// it visible.
TEST_F(VirtualTouchBarTest, showsNothingUntilSomethingIsRegistered)
{
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_FALSE(sceneItem->isVisible());
}

TEST_F(VirtualTouchBarTest, presentedBarShowsItsDefaultItemsLeftToRightWithTheLauncherAtTheEnd)
{
    QSignalSpy sceneVisibility(sceneItem, &CustomTouchBarItem::visibilityChanged);
    presentPet();

    ASSERT_TRUE(strip()->isVisible());
    QList<QWidget*> expected;
    for (const QString& identifier : defaultIdentifiers)
        expected << view(identifier);
    // Compares pointers, so it checks identity and order together.
    EXPECT_EQ(shownItems(), expected);
    EXPECT_EQ(strip()->content().principal, &delegate.scene);
    EXPECT_EQ(shownControlStrip(), QList<QWidget*>({&launcher}));

    for (const QString& identifier : defaultIdentifiers)
        EXPECT_TRUE(bar.itemForIdentifier(identifier)->isVisible()) << identifier.toStdString();
    // Exactly one signal: laying out the strip must not flicker an item off and on again.
    ASSERT_EQ(sceneVisibility.count(), 1);
    EXPECT_TRUE(sceneVisibility.at(0).at(0).toBool());

    // Real widgets, really in the strip, in order, the scene at its preferred width.
    int previousRight = -1;
    for (QWidget* widget : expected + QList<QWidget*>{&launcher}) {
        EXPECT_EQ(widget->window(), strip());
        EXPECT_TRUE(widget->isVisible());
        const QRect inStrip(widget->mapTo(strip(), QPoint(0, 0)), widget->size());
        // QRect::right() is left + width - 1, so a widget at 0 that is 40 wide ends at 39 and the
        // next may start at 40. Starting from -1 lets the first widget sit at 0.
        EXPECT_GT(inStrip.left(), previousRight);
        EXPECT_TRUE(strip()->rect().contains(inStrip));
        previousRight = inStrip.right();
    }
    EXPECT_EQ(delegate.scene.width(), 260);
    EXPECT_EQ(delegate.scene.height(), 30);

    // A 30-point strip at the bottom centre of the primary screen's available area.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = strip()->geometry();
    EXPECT_EQ(frame.height(), 30);
    EXPECT_LE(frame.bottom(), available.bottom());
    EXPECT_GE(frame.bottom(), available.bottom() - 10);
    // One point of slack for integer rounding: a 300-wide strip at 250 in an area 801 wide has its
    // centre at 399, against 400 for the area.
    EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 1);
    EXPECT_TRUE(strip()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(strip()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(strip()->windowType(), Qt::Tool);
}

TEST_F(VirtualTouchBarTest, aHostedButtonGivenALongerTitleGetsTheRoomItNeedsAtOnce)
{
    presentPet();
    const int before = strip()->width();
    // A longer text raises the button's size hint, and Qt posts a layout request to its parent,
    // which must widen the strip as well as the button.
    launcher.setText("🐾 Dumpling (Chubby), the longest name of all");
    // Whatever the title change asked of the strip has been delivered: no waiting on a guess.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    EXPECT_GE(launcher.width(), launcher.sizeHint().width()) << "the title is cut";
    EXPECT_GT(strip()->width(), before);
    const QRect inStrip(launcher.mapTo(strip(), QPoint(0, 0)), launcher.size());
    EXPECT_TRUE(strip()->rect().contains(inStrip));
}

TEST_F(VirtualTouchBarTest, minimizeKeepsOnlyACompactControlStripAndHideRemovesIt)
{
    presentPet();
    const int fullWidth = strip()->width();
    QSignalSpy sceneVisibility(sceneItem, &CustomTouchBarItem::visibilityChanged);

    presenter->minimize(&bar);
    // Minimizing ends the presentation itself, rather than just shrinking the window.
    EXPECT_EQ(touchBar->presentedTouchBar(), nullptr);
    ASSERT_EQ(sceneVisibility.count(), 1);
    EXPECT_FALSE(sceneVisibility.at(0).at(0).toBool());
    for (const QString& identifier : defaultIdentifiers)
        EXPECT_FALSE(bar.itemForIdentifier(identifier)->isVisible()) << identifier.toStdString();
    // The scene left the strip: no window, no parent, nothing to see.
    EXPECT_EQ(delegate.scene.parentWidget(), nullptr);
    EXPECT_FALSE(delegate.scene.isVisible());

    EXPECT_TRUE(strip()->isVisible());
    EXPECT_TRUE(shownItems().isEmpty());
    EXPECT_EQ(shownControlStrip(), QList<QWidget*>({&launcher}));
    EXPECT_LT(strip()->width(), fullWidth / 2);
    EXPECT_EQ(launcher.window(), strip());

    // Shown again, the same items come back.
    ASSERT_TRUE(presenter->show(bar));
    EXPECT_TRUE(sceneItem->isVisible());
    // One signal for the minimize and one for the return.
    EXPECT_EQ(sceneVisibility.count(), 2);

    presenter->hide(&bar);
    EXPECT_FALSE(sceneItem->isVisible());
    EXPECT_FALSE(strip()->isVisible());
    // The launcher's registration must be gone too, not merely its window hidden.
    EXPECT_FALSE(touchBar->isControlStripItemPresent("local.tumblefur.controlstrip"));
    EXPECT_EQ(launcher.parentWidget(), nullptr);
    EXPECT_EQ(presenter->status(), "Normal Touch Bar restored");
}

TEST_F(VirtualTouchBarTest, closeBoxAppearsWhileOurWindowIsActiveAndDismissesTheBar)
{
    presentPet();
    ASSERT_TRUE(touchBar->showsCloseBoxWhenFrontmost());
    // The close box needs two things at once: a presented bar and an active window of ours. So far
    // there is only the bar.
    EXPECT_FALSE(strip()->closeBox()->isVisible()) << "no window of ours is active yet";

    activateSettingsWindow();
    ASSERT_TRUE(strip()->closeBox()->isVisible());
    EXPECT_LT(strip()->closeBox()->x(), view("local.tumblefur.next")->mapTo(strip(), QPoint(0, 0)).x());

    QSignalSpy sceneVisibility(sceneItem, &CustomTouchBarItem::visibilityChanged);
    QTest::mouseClick(strip()->closeBox(), Qt::LeftButton);
    ASSERT_EQ(sceneVisibility.count(), 1);
    EXPECT_FALSE(sceneItem->isVisible());
    EXPECT_EQ(touchBar->presentedTouchBar(), nullptr);
    EXPECT_EQ(shownControlStrip(), QList<QWidget*>({&launcher}));
    EXPECT_FALSE(strip()->closeBox()->isVisible());
    // Clicking the strip took no focus from our window.
    EXPECT_EQ(QApplication::activeWindow(), settingsWindow.get());

    deactivateSettingsWindow();
    // Presenting again with no active window shows that the close box follows the current
    // activation and is not left over from before.
    ASSERT_TRUE(presenter->show(bar));
    EXPECT_FALSE(strip()->closeBox()->isVisible());
}

TEST_F(VirtualTouchBarTest, applicationBarShowsOnlyWhileOneOfOurWindowsIsActive)
{
    ASSERT_TRUE(presenter->install(launcher));
    QSignalSpy sceneVisibility(sceneItem, &CustomTouchBarItem::visibilityChanged);
    // Attaching alone shows nothing, because no window of ours is active yet.
    attached.setApplicationTouchBar(&bar);
    EXPECT_FALSE(sceneItem->isVisible());
    EXPECT_TRUE(shownItems().isEmpty());

    activateSettingsWindow();
    EXPECT_TRUE(sceneItem->isVisible());
    EXPECT_EQ(shownItems().size(), defaultIdentifiers.size());
    EXPECT_EQ(shownControlStrip(), QList<QWidget*>({&launcher}));
    EXPECT_FALSE(strip()->closeBox()->isVisible()) << "the close box is for system-modal bars";

    deactivateSettingsWindow();
    EXPECT_FALSE(sceneItem->isVisible());
    EXPECT_TRUE(shownItems().isEmpty());
    EXPECT_TRUE(strip()->isVisible()) << "the launcher stays";

    // Detached before the next activation, so the activation finds no bar and the signal count
    // stays at 2: one for showing, one for hiding.
    attached.setApplicationTouchBar(nullptr);
    activateSettingsWindow();
    EXPECT_FALSE(sceneItem->isVisible());
    EXPECT_EQ(sceneVisibility.count(), 2);
}

TEST_F(VirtualTouchBarTest, windowBarWinsOverTheApplicationBarWhileItsWindowIsActive)
{
    // A second delegate brings its own scene, since a widget can have just one parent and the two
    // bars must be told apart by their views.
    PetDelegate otherDelegate;
    TouchBar windowBar;
    windowBar.setDelegate(&otherDelegate);
    windowBar.setDefaultItemIdentifiers({"local.tumblefur.scene"});
    attached.setApplicationTouchBar(&bar);
    activateSettingsWindow();
    attached.setWindowTouchBar(settingsWindow.get(), &windowBar);
    EXPECT_EQ(shownItems(), QList<QWidget*>({&otherDelegate.scene}));
    EXPECT_FALSE(sceneItem->isVisible());

    // Passing null removes the window's bar, and the strip falls back to the application's bar at
    // once.
    attached.setWindowTouchBar(settingsWindow.get(), nullptr);
    EXPECT_TRUE(sceneItem->isVisible());
}

TEST_F(VirtualTouchBarTest, attachedBarDestroyedWhileShownLeavesTheStrip)
{
    // On the heap so that it can be destroyed in mid-test while the strip is showing it.
    auto appBar = std::make_unique<TouchBar>();
    PetDelegate appDelegate;
    appBar->setDelegate(&appDelegate);
    appBar->setDefaultItemIdentifiers({"local.tumblefur.scene", "local.tumblefur.play"});
    attached.setApplicationTouchBar(appBar.get());
    activateSettingsWindow();
    ASSERT_EQ(shownItems().size(), 2);

    appBar.reset();
    // Waits, because the strip may take the bar out only once the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !strip()->isVisible(); }));
    EXPECT_EQ(attached.applicationTouchBar(), nullptr);
    // The scene outlives its bar because the delegate owns it, so it must have been released and
    // not deleted with the strip's content.
    EXPECT_EQ(appDelegate.scene.parentWidget(), nullptr);
}

TEST_F(VirtualTouchBarTest, presentedBarWinsOverTheApplicationBar)
{
    TouchBar appBar;
    PetDelegate appDelegate;
    appBar.setDelegate(&appDelegate);
    appBar.setDefaultItemIdentifiers({"local.tumblefur.play"});
    attached.setApplicationTouchBar(&appBar);
    activateSettingsWindow();
    presentPet();
    EXPECT_EQ(shownItems().size(), defaultIdentifiers.size());
    EXPECT_FALSE(appBar.itemForIdentifier("local.tumblefur.play")->isVisible());
    // With the presented bar out of the way, the application bar returns without a new activation,
    // as the settings window is still active.
    presenter->minimize(&bar);
    EXPECT_TRUE(appBar.itemForIdentifier("local.tumblefur.play")->isVisible());
    EXPECT_FALSE(sceneItem->isVisible());
}

TEST_F(VirtualTouchBarTest, mouseAndTouchReachTheHostedWidgets)
{
    presentPet();
    auto* play = qobject_cast<QPushButton*>(view("local.tumblefur.play"));
    ASSERT_NE(play, nullptr);
    QSignalSpy clicked(play, &QPushButton::clicked);
    // Through the window, so the click finds its widget by position as a real one would.
    QTest::mouseClick(strip()->windowHandle(), Qt::LeftButton, {},
                      play->mapTo(strip(), play->rect().center()));
    EXPECT_EQ(clicked.count(), 1);

    QPointingDevice* touchscreen = QTest::createTouchDevice();
    const QPoint inScene = delegate.scene.mapTo(strip(), delegate.scene.rect().center());
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // press and release arrive as two separate events. Only the press adds to the count.
    QTest::touchEvent(strip(), touchscreen).press(0, inScene);
    QTest::touchEvent(strip(), touchscreen).release(0, inScene);
    EXPECT_EQ(delegate.scene.touchesBegun, 1);
}

TEST_F(VirtualTouchBarTest, itemTooWideForTheScreenIsLeftOutAndStaysInvisible)
{
    QWidget wide;
    // Wider than the whole available area, so it could not fit even as the sole item.
    wide.setMinimumWidth(QGuiApplication::primaryScreen()->availableGeometry().width() + 100);
    // Must be set before the bar is presented, or the delegate returns nullptr for this
    // identifier.
    delegate.extraWideView = &wide;
    bar.setDefaultItemIdentifiers(defaultIdentifiers + QStringList{"local.tumblefur.calm"});
    presentPet();
    CustomTouchBarItem* calm = bar.itemForIdentifier("local.tumblefur.calm");
    EXPECT_FALSE(calm->isVisible());
    EXPECT_FALSE(shownItems().contains(&wide));
    EXPECT_TRUE(sceneItem->isVisible());
    EXPECT_LE(strip()->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    // The widget is a local that dies at the end of the test, while the delegate lives on in the
    // fixture.
    delegate.extraWideView = nullptr;
}

TEST_F(VirtualTouchBarTest, changingTheDefaultItemsOfTheShownBarRelaysIt)
{
    presentPet();
    // No second call to show: changing the list of a bar on screen must update the strip by
    // itself.
    bar.setDefaultItemIdentifiers({"local.tumblefur.scene", "local.tumblefur.sleep"});
    EXPECT_EQ(shownItems(), QList<QWidget*>({&delegate.scene, view("local.tumblefur.sleep")}));
    EXPECT_FALSE(bar.itemForIdentifier("local.tumblefur.play")->isVisible());
    // The dropped button still exists and can be reached through its item, but has left the strip.
    EXPECT_EQ(view("local.tumblefur.play")->parentWidget(), nullptr);
}

TEST_F(VirtualTouchBarTest, hostedViewDeletedByItsOwnerLeavesTheStripCleanly)
{
    presentPet();
    delete view("local.tumblefur.play"); // owned by its item: the item is left without a view
    // One fewer than the five defaults, so four views remain.
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownItems().size() == defaultIdentifiers.size() - 1; }));
    EXPECT_FALSE(bar.itemForIdentifier("local.tumblefur.play")->isVisible());
}

TEST_F(VirtualTouchBarTest, destroyingTheStripHandsTheViewsBack)
{
    presentPet();
    // A QPointer becomes null when its widget is deleted, which would reveal the strip destroying
    // a button it merely hosted.
    QPointer<QWidget> play = view("local.tumblefur.play");
    // Empty until the signal arrives, so a signal that never came is told apart from one that came
    // too early.
    std::optional<bool> sceneDetachedWhenToldInvisible;
    QObject::connect(sceneItem, &CustomTouchBarItem::visibilityChanged, [&](bool visible) {
        sceneDetachedWhenToldInvisible = !visible && !delegate.scene.parentWidget();
    });
    touchBar.reset();
    // Fixes the order: the view is detached first and the item told afterwards, so a listener may
    // already reuse or delete the view.
    EXPECT_EQ(sceneDetachedWhenToldInvisible, true);
    EXPECT_FALSE(play.isNull());
    EXPECT_EQ(delegate.scene.parentWidget(), nullptr);
    EXPECT_EQ(launcher.parentWidget(), nullptr);
    EXPECT_FALSE(sceneItem->isVisible());
}

TEST_F(VirtualTouchBarTest, dismissingABarThatIsNotPresentedLeavesThePresentedOne)
{
    TouchBar other;
    using Call = TouchBarSystem::Call;
    ASSERT_TRUE(touchBar->present(bar, Call::presentTouchBar, "x"));
    // Dismissing a bar that is not up, or null, counts as success but changes nothing.
    ASSERT_TRUE(touchBar->dismiss(&other, Call::dismissTouchBar));
    ASSERT_TRUE(touchBar->dismiss(nullptr, Call::dismissTouchBar));
    EXPECT_EQ(touchBar->presentedTouchBar(), &bar);
    EXPECT_TRUE(sceneItem->isVisible());
}

} // namespace
