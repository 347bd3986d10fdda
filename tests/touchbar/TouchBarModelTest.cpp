/*
 * Checks the Touch Bar model on real widgets, without a presenter. A bar builds its items through
 * a delegate and keeps them, an item owns or borrows its view and reports visibility changes, and
 * a registry links bars to windows and to the application. The delegate below supplies the items,
 * signal spies count the notifications, and QPointer shows when a view has really been deleted.
 */
#include "AttachedTouchBars.h"
#include "CustomTouchBarItem.h"
#include "TouchBar.h"
#include "TouchBarDelegate.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Makes items for "a" and "b" and declines everything else; records every request.
class RecordingDelegate : public TouchBarDelegate {
public:
    QStringList asked;

    std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar&, const QString& identifier) override
    {
        // Recorded before the check, so declined identifiers are logged as well.
        asked << identifier;
        if (identifier != QLatin1String("a") && identifier != QLatin1String("b"))
            return nullptr;
        auto item = std::make_unique<CustomTouchBarItem>(identifier);
        item->setView(std::make_unique<QWidget>());
        return item;
    }
};

TEST(TouchBar, asksTheDelegateOncePerIdentifierAndKeepsTheItem)
{
    RecordingDelegate delegate;
    TouchBar bar;
    bar.setDelegate(&delegate);

    CustomTouchBarItem* first = bar.itemForIdentifier("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->identifier(), "a");
    EXPECT_EQ(bar.itemForIdentifier("a"), first);
    EXPECT_EQ(bar.itemForIdentifier("nope"), nullptr);
    EXPECT_EQ(bar.itemForIdentifier("nope"), nullptr);
    EXPECT_NE(bar.itemForIdentifier("b"), first);
    // A declined identifier is asked again; a kept item is not.
    EXPECT_EQ(delegate.asked, QStringList({"a", "nope", "nope", "b"}));
}

TEST(TouchBar, withoutDelegateHasNoItems)
{
    TouchBar bar;
    // Listing an identifier does not create its item; with no delegate to ask, the lookup gives
    // null.
    bar.setDefaultItemIdentifiers({"a"});
    EXPECT_EQ(bar.itemForIdentifier("a"), nullptr);
}

TEST(TouchBar, announcesLayoutChanges)
{
    TouchBar bar;
    QSignalSpy changed(&bar, &TouchBar::itemsChanged);
    bar.setDefaultItemIdentifiers({"a", "b"});
    bar.setPrincipalItemIdentifier("b");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(bar.defaultItemIdentifiers(), QStringList({"a", "b"}));
    EXPECT_EQ(bar.principalItemIdentifier(), "b");
}

TEST(CustomTouchBarItem, deletesOnlyTheViewsItOwns)
{
    QWidget kept;
    // QPointer turns null when its widget is deleted, so the test can see the deletion without
    // reading freed memory.
    QPointer<QWidget> owned = new QWidget;
    {
        CustomTouchBarItem item("x");
        item.setView(&kept);
        EXPECT_EQ(item.view(), &kept);
        // Replacing the borrowed view must leave kept alone: it lives on the stack, so deleting it
        // would be an error.
        item.setView(std::unique_ptr<QWidget>(owned.data()));
        EXPECT_EQ(item.view(), owned.data());
    }
    EXPECT_TRUE(owned.isNull());

    QPointer<QWidget> replaced = new QWidget;
    CustomTouchBarItem item("y");
    item.setView(std::unique_ptr<QWidget>(replaced.data()));
    item.setView(&kept); // an owned view is released when it is replaced
    EXPECT_TRUE(replaced.isNull());
}

TEST(CustomTouchBarItem, toldObserversOfEveryVisibilityChangeOnlyOnce)
{
    CustomTouchBarItem item("x");
    EXPECT_FALSE(item.isVisible());
    EXPECT_EQ(item.visibilityPriority(), CustomTouchBarItem::priorityNormal);
    QSignalSpy spy(&item, &CustomTouchBarItem::visibilityChanged);
    // Starting from hidden, only the first, third and fifth calls change the state, so five calls
    // give three signals: true, false, true.
    for (bool visible : {true, true, false, false, true})
        item.setVisible(visible);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_EQ(spy.at(2).at(0).toBool(), true);
    // Observable through the property system too, as key-value observers expect.
    EXPECT_TRUE(item.property("isVisible").toBool());
}

TEST(AttachedTouchBars, forgetsWindowsAndBarsThatAreDestroyed)
{
    AttachedTouchBars attached;
    QSignalSpy changed(&attached, &AttachedTouchBars::changed);
    auto window = std::make_unique<QWidget>();
    QWidget otherWindow;
    TouchBar windowBar;
    auto applicationBar = std::make_unique<TouchBar>();

    attached.setApplicationTouchBar(applicationBar.get());
    attached.setWindowTouchBar(window.get(), &windowBar);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(attached.windowTouchBar(window.get()), &windowBar);
    EXPECT_EQ(attached.windowTouchBar(&otherWindow), nullptr);
    EXPECT_EQ(attached.applicationTouchBar(), applicationBar.get());

    applicationBar.reset();
    // The lookup is already null before the event loop runs, while the signal comes later: wait()
    // needs an emission after it starts, so one sent during reset() would not satisfy it.
    EXPECT_EQ(attached.applicationTouchBar(), nullptr);
    ASSERT_TRUE(changed.wait()); // told, once the bar is gone
    window.reset();
    ASSERT_TRUE(changed.wait());
    // Clearing a window that has no bar is accepted and leaves its lookup null.
    attached.setWindowTouchBar(&otherWindow, nullptr);
    EXPECT_EQ(attached.windowTouchBar(&otherWindow), nullptr);
}

} // namespace
