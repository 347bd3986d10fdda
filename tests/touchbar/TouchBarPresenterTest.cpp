/*
 * Drives a TouchBarPresenter over a fake system that records calls as text, offers only the calls
 * a test leaves in place, and can refuse an offered call with or without a reason. install() puts
 * a launcher in the Control Strip, show() presents the bar by the first method that works,
 * minimize() dismisses the bar and keeps the launcher, and hide() removes the launcher as well.
 * Two things carry over between these calls: the registered launcher item, and whether the last
 * successful presentation used the FunctionBar or the TouchBar flavour. The tests judge by return
 * values, status text and the order of recorded calls.
 */
#include "TouchBarPresenter.h"
#include "CustomTouchBarItem.h"
#include "FakeTouchBarSystem.h"
#include "TouchBar.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

using Call = TouchBarSystem::Call;

const QString tray = "local.tumblefur.controlstrip";
// The names below are compared with the fake's record as whole strings, so they must match it
// letter for letter.
const QString presenceFunction = "DFRElementSetControlStripPresenceForIdentifier";
const QString closeBoxFunction = "DFRSystemModalShowsCloseBoxWhenFrontMost";
// Presentation comes in two flavours, each with and without a placement argument. The methods with
// placement are tried ahead of the plain ones.
const QString fbPlacement = "presentSystemModalFunctionBar:placement:systemTrayItemIdentifier:";
const QString tbPlacement = "presentSystemModalTouchBar:placement:systemTrayItemIdentifier:";
const QString fbPlain = "presentSystemModalFunctionBar:systemTrayItemIdentifier:";
const QString tbPlain = "presentSystemModalTouchBar:systemTrayItemIdentifier:";
const QString dismissFb = "dismissSystemModalFunctionBar:";
const QString dismissTb = "dismissSystemModalTouchBar:";

class Presenter : public testing::Test {
protected:
    // The fake writes the bar's object name into its record, hence the "pet" in the expected
    // calls.
    void SetUp() override { bar.setObjectName("pet"); }

    // A fresh presenter, as at the start of the program, over the same system.
    void restart()
    {
        // Only the presenter is new. The fake keeps its record, its offered calls and its
        // refusals, so tests that loop have to set those again themselves.
        presenter.reset();
        presenter.emplace(system);
    }

    bool install() { return presenter->install(launcher); }
    bool show() { return presenter->show(bar); }
    void minimize() { presenter->minimize(&bar); }
    void hide() { presenter->hide(&bar); }
    // Can be without a value: a presentation refused without a reason leaves no status until the
    // next outcome.
    std::optional<QString> diagnostics() const { return presenter->status(); }

    FakeTouchBarSystem system;
    TouchBar bar;
    QPushButton launcher{"🐾 Biscuit"};
    // Declared last, so it is destroyed before the system, bar and launcher it works with. It is
    // an optional so that restart() can build another one in place.
    std::optional<TouchBarPresenter> presenter{std::in_place, system};
};

TEST_F(Presenter, reportsNotYetRequestedBeforeAnyCall)
{
    EXPECT_EQ(diagnostics(), "Not yet requested");
    // Constructing a presenter makes no system call.
    EXPECT_TRUE(system.calls.isEmpty());
}

TEST_F(Presenter, installRegistersTheLauncherThenMakesItPresent)
{
    EXPECT_TRUE(install());
    EXPECT_EQ(diagnostics(), "Control Strip item registered");
    // The whole record is compared, so an extra call or the reverse order would fail too.
    EXPECT_EQ(system.calls, QStringList({
                                "NSTouchBarItem addSystemTrayItem: item(local.tumblefur.controlstrip)",
                                presenceFunction + " local.tumblefur.controlstrip true",
                            }));
    ASSERT_EQ(system.trayItems.size(), 1);
    EXPECT_EQ(system.trayItems.front()->view(), &launcher);
}

TEST_F(Presenter, secondInstallOnlyReassertsPresenceAndKeepsTheStatus)
{
    ASSERT_TRUE(install());
    // Moves the status on from the registration text, so that an install() which wrote it again
    // would be noticed.
    ASSERT_TRUE(show());
    const auto statusBefore = diagnostics();
    system.calls.clear();

    // A different button, to show that the argument is ignored while an item is registered: the
    // view stays the first launcher.
    QPushButton otherLauncher;
    EXPECT_TRUE(presenter->install(otherLauncher));
    EXPECT_EQ(diagnostics(), statusBefore);
    EXPECT_EQ(system.calls, QStringList({presenceFunction + " local.tumblefur.controlstrip true"}));
    ASSERT_EQ(system.trayItems.size(), 1);
    EXPECT_EQ(system.trayItems.front()->view(), &launcher);
}

struct UnavailableCase {
    const char* name;
    // Taken away from what a new fake offers.
    std::set<Call> missing;
};

TEST_F(Presenter, installWithoutTheRegistrationInterfacesFailsQuietly)
{
    const UnavailableCase cases[] = {
        {"framework missing", FakeTouchBarSystem::frameworkCalls},
        {"presence function missing", {Call::setControlStripPresence}},
        {"addSystemTrayItem: not answered", {Call::addTrayItem}},
    };
    for (const UnavailableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own fake, so calls erased for one are still there for the next.
        FakeTouchBarSystem fake;
        for (const Call call : c.missing)
            fake.offered.erase(call);
        TouchBarPresenter onFake(fake);

        EXPECT_FALSE(onFake.install(launcher));
        EXPECT_EQ(onFake.status(), "Control Strip registration API unavailable");
        // Both interfaces must be there before either is used. With only the presence function
        // absent, the item could be added but never made present, so it must not be added at all.
        EXPECT_TRUE(fake.trayItems.isEmpty());
        EXPECT_TRUE(fake.callsStartingWith("NSTouchBarItem").isEmpty());
        EXPECT_TRUE(fake.callsStartingWith("DFR").isEmpty());
    }
}

TEST_F(Presenter, registrationExceptionDropsTheItemAndReportsItsReason)
{
    // Pairs the reason given with the refusal and the status expected from it. Without a reason a
    // fixed text takes its place.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QString("Control Strip is full"), "Control Strip is full"},
        {std::nullopt, "Control Strip registration failed"},
    };
    for (const auto& [reason, status] : cases) {
        SCOPED_TRACE(status.toStdString());
        restart();
        // A refused call differs from one not offered: it is made and recorded, and then raises.
        system.refusing = {{Call::addTrayItem, reason}};
        system.calls.clear();
        EXPECT_FALSE(install());
        EXPECT_EQ(diagnostics(), status);
        // The launcher must not be made present once adding it has raised.
        EXPECT_TRUE(system.callsStartingWith("DFRElement").isEmpty());

        // The item was dropped, so the next attempt registers a fresh one.
        system.refusing.clear();
        EXPECT_TRUE(install());
        EXPECT_EQ(diagnostics(), "Control Strip item registered");
        // Counts the refused attempt as well as the successful one.
        EXPECT_EQ(system.callsStartingWith("NSTouchBarItem addSystemTrayItem:").size(), 2);
    }
}

struct ShowCase {
    const char* name;
    // The list does not own its elements. They last as long as the `cases` array initialised with
    // them, so a copy must not outlive that array.
    std::initializer_list<Call> offered; // presentation calls
    std::map<Call, std::optional<QString>> refusing;
    bool result;
    QString status;
    bool usesFunctionBar;
    // Includes methods that were called and raised, but not those that were never offered.
    QStringList presentationCalls; // in order, with their arguments
};

TEST_F(Presenter, showTriesThePresentationMethodsInOrder)
{
    // The arguments as the fake writes them: bar name, placement where the method takes one, tray
    // identifier.
    const QString withPlacementArgs = " pet 0 local.tumblefur.controlstrip";
    const QString plainArgs = " pet local.tumblefur.controlstrip";
    const ShowCase cases[] = {
        {"everything answered",
         {Call::presentFunctionBarWithPlacement, Call::presentTouchBarWithPlacement, Call::presentFunctionBar,
          Call::presentTouchBar},
         {},
         true,
         "Presentation requested: " + fbPlacement,
         true,
         {"NSTouchBar " + fbPlacement + withPlacementArgs}},
        {"only the TouchBar flavour",
         {Call::presentTouchBarWithPlacement, Call::presentTouchBar},
         {},
         true,
         "Presentation requested: " + tbPlacement,
         false,
         {"NSTouchBar " + tbPlacement + withPlacementArgs}},
        {"only FunctionBar without placement",
         {Call::presentFunctionBar},
         {},
         true,
         "Presentation requested: presentSystemModalFunctionBar:systemTrayItemIdentifier:",
         true,
         {"NSTouchBar " + fbPlain + plainArgs}},
        {"first raises, second taken",
         {Call::presentFunctionBarWithPlacement, Call::presentTouchBarWithPlacement},
         {{Call::presentFunctionBarWithPlacement, QString("busy")}},
         true,
         "Presentation requested: " + tbPlacement,
         false,
         {"NSTouchBar " + fbPlacement + withPlacementArgs, "NSTouchBar " + tbPlacement + withPlacementArgs}},
        {"placement methods raise, falls back to the plain list",
         {Call::presentFunctionBarWithPlacement, Call::presentTouchBarWithPlacement, Call::presentTouchBar},
         {{Call::presentFunctionBarWithPlacement, QString("busy")},
          {Call::presentTouchBarWithPlacement, std::nullopt}},
         true,
         "Presentation requested: " + tbPlain,
         false,
         {"NSTouchBar " + fbPlacement + withPlacementArgs, "NSTouchBar " + tbPlacement + withPlacementArgs,
          "NSTouchBar " + tbPlain + plainArgs}},
        {"every method raises",
         {Call::presentFunctionBarWithPlacement, Call::presentFunctionBar},
         {{Call::presentFunctionBarWithPlacement, QString("a")}, {Call::presentFunctionBar, QString("b")}},
         false,
         "No supported Touch Bar presentation method",
         false,
         {"NSTouchBar " + fbPlacement + withPlacementArgs, "NSTouchBar " + fbPlain + plainArgs}},
        {"nothing answered", {}, {}, false, "No supported Touch Bar presentation method", false, {}},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed show() keeps the flavour of an earlier success, so each case needs a new
        // presenter for its usesFunctionBar() to depend on that case alone.
        restart();
        system.calls.clear();
        // Replaces the presentation and dismissal calls on offer but leaves the framework's
        // functions, which is why the close box call is still expected below.
        system.offerBarCalls(c.offered);
        system.refusing = c.refusing;

        EXPECT_EQ(show(), c.result);
        EXPECT_EQ(diagnostics(), c.status);
        EXPECT_EQ(presenter->usesFunctionBar(), c.usesFunctionBar);
        EXPECT_EQ(system.callsStartingWith("NSTouchBar present"), c.presentationCalls);
        // The close box is asked for before any presentation.
        ASSERT_GE(system.calls.size(), 1);
        // Holds for the failing cases too, as the request goes out before it is known whether any
        // method will work.
        EXPECT_EQ(system.calls.at(0), closeBoxFunction + " true");
    }
}

TEST_F(Presenter, showLeavesEachExceptionsReasonAsTheStatusUntilTheNextMethod)
{
    system.offerBarCalls({Call::presentFunctionBarWithPlacement, Call::presentTouchBarWithPlacement,
                          Call::presentFunctionBar});
    system.refusing = {{Call::presentFunctionBarWithPlacement, QString("Touch Bar busy")},
                       {Call::presentTouchBarWithPlacement, std::nullopt}};
    QList<std::optional<QString>> statusAtEachCall;
    // Runs as a call is made, before its outcome is known, so it sees the status left by the
    // method before it. The test for presentation calls skips the close box request.
    system.onCall = [&](Call call) {
        if (TouchBarSystem::isPresentation(call))
            statusAtEachCall << diagnostics();
    };

    EXPECT_TRUE(show());
    // Before the second method: the first one's reason; before the third: none, as the second had none.
    EXPECT_EQ(statusAtEachCall, QList<std::optional<QString>>(
                                    {QString("Not yet requested"), QString("Touch Bar busy"), std::nullopt}));
    EXPECT_EQ(diagnostics(), "Presentation requested: " + fbPlain);
}

TEST_F(Presenter, failedShowKeepsTheFlavourOfTheLastSuccess)
{
    system.offerBarCalls({Call::presentFunctionBar, Call::dismissFunctionBar, Call::dismissTouchBar});
    ASSERT_TRUE(show());
    // Withdraws the presentation methods, so the second show() has nothing to try.
    system.offerBarCalls({Call::dismissFunctionBar, Call::dismissTouchBar});
    EXPECT_FALSE(show());
    // Dismissal chooses its method by this flavour, and the bar from the first show() has not been
    // dismissed, so a failed attempt must not change it.
    EXPECT_TRUE(presenter->usesFunctionBar());
}

TEST_F(Presenter, frameworkMissingStillPresentsAndRestores)
{
    for (const Call call : FakeTouchBarSystem::frameworkCalls)
        system.offered.erase(call);
    EXPECT_FALSE(install());
    EXPECT_EQ(diagnostics(), "Control Strip registration API unavailable");

    EXPECT_TRUE(show());
    EXPECT_EQ(diagnostics(), "Presentation requested: " + fbPlacement);
    // The close box request is optional: without that function show() goes straight on to
    // presenting.
    EXPECT_TRUE(system.callsStartingWith("DFR").isEmpty());

    hide();
    EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");
    // The bar was presented through the FunctionBar flavour, so that is the one used to dismiss
    // it.
    EXPECT_EQ(system.callsStartingWith("NSTouchBar dismiss"),
              QStringList({"NSTouchBar " + dismissFb + " pet"}));
    EXPECT_TRUE(system.callsStartingWith("DFR").isEmpty());
}

struct DismissCase {
    const char* name;
    // The only method on offer while showing, which settles the flavour that the dismissal should
    // prefer.
    Call presentedWith;
    std::initializer_list<Call> dismissOffered;
    std::map<Call, std::optional<QString>> refusing;
    QStringList dismissCalls;
};

TEST_F(Presenter, minimizeDismissesWithTheFlavourLastUsedFirst)
{
    const DismissCase cases[] = {
        {"after a TouchBar presentation",
         Call::presentTouchBarWithPlacement,
         {Call::dismissFunctionBar, Call::dismissTouchBar},
         {},
         {"NSTouchBar " + dismissTb + " pet"}},
        {"after a FunctionBar presentation",
         Call::presentFunctionBar,
         {Call::dismissFunctionBar, Call::dismissTouchBar},
         {},
         {"NSTouchBar " + dismissFb + " pet"}},
        {"preferred flavour not answered",
         Call::presentTouchBar,
         {Call::dismissFunctionBar},
         {},
         {"NSTouchBar " + dismissFb + " pet"}},
        {"an exception still ends the dismissal",
         Call::presentTouchBarWithPlacement,
         {Call::dismissFunctionBar, Call::dismissTouchBar},
         {{Call::dismissTouchBar, QString("gone")}},
         {"NSTouchBar " + dismissTb + " pet"}},
        {"nothing answered", Call::presentFunctionBarWithPlacement, {}, {}, {}},
    };
    for (const DismissCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        system.offerBarCalls({c.presentedWith});
        ASSERT_TRUE(show());
        // Changed only after show(), so that what can be dismissed is independent of how the bar
        // was presented.
        system.offerBarCalls(c.dismissOffered);
        system.refusing = c.refusing;
        // The presentation call from the set-up would otherwise match the prefix checked below.
        system.calls.clear();

        // Unlike show(), this does not move on to the other flavour when a method raises: with
        // dismissTouchBar refused, dismissFunctionBar is on offer but stays uncalled. The other
        // flavour is used only when the preferred one is not offered.
        minimize();
        EXPECT_EQ(system.callsStartingWith("NSTouchBar"), c.dismissCalls);
        // The same text in all cases, even when nothing could be called or the call raised.
        EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
        system.refusing.clear();
    }
}

TEST_F(Presenter, minimizeKeepsTheLauncherOnlyWhenOneIsRegistered)
{
    // Nothing is registered yet, so there is no presence to assert.
    minimize();
    EXPECT_TRUE(system.callsStartingWith("DFRElement").isEmpty());

    ASSERT_TRUE(install());
    system.calls.clear();
    minimize();
    // Presence is asserted again after the dismissal, and the item stays registered.
    EXPECT_EQ(system.callsStartingWith("DFRElement"), QStringList({presenceFunction + " " + tray + " true"}));
    EXPECT_EQ(system.trayItems.size(), 1);
}

TEST_F(Presenter, hideWithNoBarStillRemovesTheLauncher)
{
    ASSERT_TRUE(install());
    ASSERT_TRUE(show());
    system.calls.clear();

    presenter->hide(nullptr);
    // Begins as minimize() does, with the dismissal and presence set to true, and only then takes
    // the launcher away. Presence is withdrawn before the item is removed, the reverse of the
    // order in install(). The fake writes a null bar as "none".
    EXPECT_EQ(system.calls, QStringList({
                                "NSTouchBar " + dismissFb + " none",
                                presenceFunction + " " + tray + " true",
                                presenceFunction + " " + tray + " false",
                                "NSTouchBarItem removeSystemTrayItem: item(local.tumblefur.controlstrip)",
                            }));
    EXPECT_TRUE(system.trayItems.isEmpty());
    EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");

    // The launcher is absent now: the next install registers it again.
    system.calls.clear();
    EXPECT_TRUE(install());
    // An item still held would have led to a presence call alone, as in a second install.
    EXPECT_EQ(system.callsStartingWith("NSTouchBarItem"),
              QStringList({"NSTouchBarItem addSystemTrayItem: item(local.tumblefur.controlstrip)"}));
}

TEST_F(Presenter, hideSurvivesARemovalThatRaises)
{
    ASSERT_TRUE(install());
    for (const std::optional<QString>& reason :
         {std::optional<QString>("no such item"), std::optional<QString>()}) {
        system.refusing = {{Call::removeTrayItem, reason}};
        hide();
        // The reason for the refused removal is not reported: hiding counts as done either way.
        EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");
        system.refusing.clear();
        system.calls.clear();
        // Shows that the item was forgotten although its removal raised, since it is added anew.
        // It also gives the next pass a launcher to hide.
        ASSERT_TRUE(install());
        EXPECT_EQ(system.callsStartingWith("NSTouchBarItem addSystemTrayItem:").size(), 1);
    }
}

// The framework's functions may be refused as the class methods are: a failed registration reports it
// and drops the item, the rest carry on as if the function were missing.
TEST_F(Presenter, refusedFrameworkFunctionsNeverStopTheRest)
{
    for (const std::optional<QString>& reason :
         {std::optional<QString>("framework busy"), std::optional<QString>()}) {
        SCOPED_TRACE(reason.value_or("no reason").toStdString());
        restart();
        system.refusing = {{Call::setControlStripPresence, reason}, {Call::showCloseBox, reason}};
        // Starts as the opposite of the expected result, as `shown` does below, so a call that
        // threw before assigning would fail the check after it too.
        bool installed = true;
        EXPECT_NO_THROW(installed = install());
        EXPECT_FALSE(installed);
        // Adding the item is not refused here. It is the presence call after it that raises, and
        // that alone makes the registration fail.
        EXPECT_EQ(diagnostics(), reason.value_or("Control Strip registration failed"));

        bool shown = false;
        EXPECT_NO_THROW(shown = show());
        // A refused close box request must not keep the bar from being presented.
        EXPECT_TRUE(shown);
        EXPECT_EQ(diagnostics(), "Presentation requested: " + fbPlacement);
        EXPECT_NO_THROW(minimize());
        EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
        EXPECT_NO_THROW(hide());
        EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");

        // Re-asserting a registered launcher raises too: reported, and the item is dropped.
        system.refusing.clear();
        ASSERT_TRUE(install());
        system.refusing = {{Call::setControlStripPresence, reason}};
        // Takes the short path for a registered item, where asserting presence is the only call
        // and raises.
        EXPECT_NO_THROW(installed = install());
        EXPECT_FALSE(installed);
        EXPECT_NO_THROW(minimize());
        EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
        system.refusing.clear();
        system.calls.clear();
        ASSERT_TRUE(install());
        // One new registration proves that the item was dropped. Had it been kept, install() would
        // only have asserted presence and the count would be 0.
        EXPECT_EQ(system.callsStartingWith("NSTouchBarItem addSystemTrayItem:").size(), 1);
    }
}

TEST_F(Presenter, onAMachineWithoutATouchBarEverythingDegradesQuietly)
{
    // Leaves neither the framework's functions nor the bar's methods.
    system.offered.clear();
    EXPECT_FALSE(install());
    EXPECT_EQ(diagnostics(), "Control Strip registration API unavailable");
    EXPECT_FALSE(show());
    EXPECT_EQ(diagnostics(), "No supported Touch Bar presentation method");
    minimize();
    // minimize() and hide() report their usual end state even though no system call could be made,
    // so these texts do not prove that anything was dismissed.
    EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
    hide();
    EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");
}

} // namespace
