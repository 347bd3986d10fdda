/*
 * Drives the presenter's C functions (install, show, minimize, hide) against a fake system that
 * records each call as text and can lack functions or selectors, or raise from them. Tests set up
 * what the fake answers, make the calls, then compare the recorded text, its order and the status
 * from TFTouchBarDiagnostics. The presenter keeps its state between calls: the registered
 * launcher, the loaded framework, the status and the flavour last used to present. It therefore
 * has to be reset between tests, and between the cases of a table that must start fresh.
 */
#include "TouchBarPresenter.h"
#include "CustomTouchBarItem.h"
#include "FakeTouchBarSystem.h"
#include "TouchBar.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// These names are compared with the fake's recorded calls character by character, so a change of
// spelling in the presenter must be made here too.
const QString tray = "local.tumblefur.controlstrip";
const QString presenceFunction = "DFRElementSetControlStripPresenceForIdentifier";
const QString closeBoxFunction = "DFRSystemModalShowsCloseBoxWhenFrontMost";
// Each presentation method exists in a FunctionBar and a TouchBar flavour, with and without a
// placement argument. They are declared in the order in which the presenter tries them.
const QString fbPlacement = "presentSystemModalFunctionBar:placement:systemTrayItemIdentifier:";
const QString tbPlacement = "presentSystemModalTouchBar:placement:systemTrayItemIdentifier:";
const QString fbPlain = "presentSystemModalFunctionBar:systemTrayItemIdentifier:";
const QString tbPlain = "presentSystemModalTouchBar:systemTrayItemIdentifier:";
const QString dismissFb = "dismissSystemModalFunctionBar:";
const QString dismissTb = "dismissSystemModalTouchBar:";

// Keeps a null status apart from an empty text. The presenter does report null, for instance after
// an exception that carried no reason.
std::optional<QString> diagnostics()
{
    const char* status = TFTouchBarDiagnostics();
    return status ? std::optional<QString>(QString::fromUtf8(status)) : std::nullopt;
}

// Gives each test a reset presenter, a fake system that answers everything by default, one bar and
// one launcher.
class Presenter : public testing::Test {
protected:
    void SetUp() override
    {
        TFResetTouchBarPresenter();
        TouchBarSystem::setCurrent(&system);
        // The fake writes the bar's object name into its records, which is where " pet" in the
        // expected calls comes from.
        bar.setObjectName("pet");
    }

    void TearDown() override
    {
        // Runs while the bar, launcher and fake are still alive. Clearing the current system
        // afterwards keeps it from pointing at a destroyed member.
        TFResetTouchBarPresenter();
        TouchBarSystem::setCurrent(nullptr);
    }

    bool install() { return TFInstallTouchBar(TFViewHandle(&launcher)); }
    bool show() { return TFShowTouchBar(TFTouchBarHandle(&bar)); }
    void minimize() { TFMinimizeTouchBar(TFTouchBarHandle(&bar)); }
    void hide() { TFHideTouchBar(TFTouchBarHandle(&bar)); }

    FakeTouchBarSystem system;
    TouchBar bar;
    QPushButton launcher{"🐾 Biscuit"};
};

TEST_F(Presenter, reportsNotYetRequestedBeforeAnyCall)
{
    EXPECT_EQ(diagnostics(), "Not yet requested");
    // Reading the status must not touch the system, not even to load the framework.
    EXPECT_TRUE(system.calls.isEmpty());
}

TEST_F(Presenter, installRegistersTheLauncherThenMakesItPresent)
{
    EXPECT_TRUE(install());
    EXPECT_EQ(diagnostics(), "Control Strip item registered");
    // The order matters: the framework is loaded first, and the item is added before its presence
    // is switched on.
    EXPECT_EQ(system.calls,
              QStringList({
                  "dlopen /System/Library/PrivateFrameworks/DFRFoundation.framework/DFRFoundation 1",
                  "NSTouchBarItem addSystemTrayItem: item(local.tumblefur.controlstrip)",
                  presenceFunction + " local.tumblefur.controlstrip true",
              }));
    ASSERT_EQ(system.trayItems.size(), 1);
    EXPECT_EQ(system.trayItems.front()->view(), &launcher);
}

TEST_F(Presenter, secondInstallOnlyReassertsPresenceAndKeepsTheStatus)
{
    ASSERT_TRUE(install());
    ASSERT_TRUE(show());
    const auto statusBefore = diagnostics();
    system.calls.clear();

    // A different launcher is passed on purpose: while one is registered, the new view is ignored
    // and the first stays in the Control Strip. The framework is not loaded again either, so a
    // single call is recorded.
    QPushButton otherLauncher;
    EXPECT_TRUE(TFInstallTouchBar(TFViewHandle(&otherLauncher)));
    EXPECT_EQ(diagnostics(), statusBefore);
    EXPECT_EQ(system.calls, QStringList({presenceFunction + " local.tumblefur.controlstrip true"}));
    ASSERT_EQ(system.trayItems.size(), 1);
    EXPECT_EQ(system.trayItems.front()->view(), &launcher);
}

// Each case takes one thing away from a fake that otherwise supports registration.
struct UnavailableCase {
    const char* name;
    bool frameworkLoads;
    QStringList missingFunctions;
    QStringList missingItemSelectors;
};

TEST_F(Presenter, installWithoutTheRegistrationInterfacesFailsQuietly)
{
    const UnavailableCase cases[] = {
        {"framework missing", false, {}, {}},
        {"presence function missing", true, {presenceFunction}, {}},
        {"addSystemTrayItem: not answered", true, {}, {"addSystemTrayItem:"}},
    };
    for (const UnavailableCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFResetTouchBarPresenter();
        // A new fake for each case, because names removed for one would still be missing in the
        // next.
        FakeTouchBarSystem fake;
        fake.frameworkLoads = c.frameworkLoads;
        for (const QString& name : c.missingFunctions)
            fake.functions.remove(name);
        for (const QString& name : c.missingItemSelectors)
            fake.touchBarItemSelectors.remove(name);
        TouchBarSystem::setCurrent(&fake);

        EXPECT_FALSE(install());
        EXPECT_EQ(diagnostics(), "Control Strip registration API unavailable");
        EXPECT_TRUE(fake.trayItems.isEmpty());
        // Everything needed is looked up before anything is used. With only the presence function
        // missing, addSystemTrayItem: must not be called either, or an item would be added that
        // could not be made present.
        EXPECT_TRUE(fake.callsStartingWith("NSTouchBarItem").isEmpty());
        EXPECT_TRUE(fake.callsStartingWith("DFR").isEmpty());
    }
}

TEST_F(Presenter, registrationExceptionDropsTheItemAndReportsItsReason)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QString("Control Strip is full"), "Control Strip is full"},
        {std::nullopt, "Control Strip registration failed"},
    };
    for (const auto& [reason, status] : cases) {
        SCOPED_TRACE(status.toStdString());
        TFResetTouchBarPresenter();
        // The key is the selector that raises and the value its reason; nullopt raises without
        // one, which brings out the presenter's own fallback text.
        system.raising = {{"addSystemTrayItem:", reason}};
        system.calls.clear();
        EXPECT_FALSE(install());
        EXPECT_EQ(diagnostics(), status);
        EXPECT_TRUE(system.callsStartingWith("DFRElement").isEmpty());

        // The item was dropped, so the next attempt registers a fresh one.
        system.raising.clear();
        EXPECT_TRUE(install());
        EXPECT_EQ(diagnostics(), "Control Strip item registered");
        // The failed attempt was recorded too, so two calls are expected. Had the item been kept,
        // the second install would only have re-asserted presence and the count would be one.
        EXPECT_EQ(system.callsStartingWith("NSTouchBarItem addSystemTrayItem:").size(), 2);
    }
}

struct ShowCase {
    const char* name;
    QStringList answered; // NSTouchBar presentation selectors answered
    QHash<QString, std::optional<QString>> raising;
    bool result;
    QString status;
    // False for the failing cases because each starts from a reset presenter, not because a
    // failure clears it.
    bool usesFunctionBar;
    QStringList presentationCalls; // in order, with their arguments
};

// Methods that are not answered are skipped without a call, a method that raises is recorded and
// the next one is tried, and the first to succeed ends the search. In the fallback case both
// placement methods raise, the plain FunctionBar method is not answered, and the plain TouchBar
// method is taken: three calls and a TouchBar flavour.
TEST_F(Presenter, showTriesThePresentationMethodsInOrder)
{
    const QString withPlacementArgs = " pet 0 local.tumblefur.controlstrip";
    const QString plainArgs = " pet local.tumblefur.controlstrip";
    const ShowCase cases[] = {
        {"everything answered",
         {fbPlacement, tbPlacement, fbPlain, tbPlain},
         {},
         true,
         "Presentation requested: " + fbPlacement,
         true,
         {"NSTouchBar " + fbPlacement + withPlacementArgs}},
        {"only the TouchBar flavour",
         {tbPlacement, tbPlain},
         {},
         true,
         "Presentation requested: " + tbPlacement,
         false,
         {"NSTouchBar " + tbPlacement + withPlacementArgs}},
        {"only FunctionBar without placement",
         {fbPlain},
         {},
         true,
         "Presentation requested: presentSystemModalFunctionBar:systemTrayItemIdentifier:",
         true,
         {"NSTouchBar " + fbPlain + plainArgs}},
        {"first raises, second taken",
         {fbPlacement, tbPlacement},
         {{fbPlacement, QString("busy")}},
         true,
         "Presentation requested: " + tbPlacement,
         false,
         {"NSTouchBar " + fbPlacement + withPlacementArgs, "NSTouchBar " + tbPlacement + withPlacementArgs}},
        {"placement methods raise, falls back to the plain list",
         {fbPlacement, tbPlacement, tbPlain},
         {{fbPlacement, QString("busy")}, {tbPlacement, std::nullopt}},
         true,
         "Presentation requested: " + tbPlain,
         false,
         {"NSTouchBar " + fbPlacement + withPlacementArgs, "NSTouchBar " + tbPlacement + withPlacementArgs,
          "NSTouchBar " + tbPlain + plainArgs}},
        {"every method raises",
         {fbPlacement, fbPlain},
         {{fbPlacement, QString("a")}, {fbPlain, QString("b")}},
         false,
         "No supported Touch Bar presentation method",
         false,
         {"NSTouchBar " + fbPlacement + withPlacementArgs, "NSTouchBar " + fbPlain + plainArgs}},
        {"nothing answered", {}, {}, false, "No supported Touch Bar presentation method", false, {}},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFResetTouchBarPresenter();
        system.calls.clear();
        system.touchBarSelectors = {c.answered.begin(), c.answered.end()};
        system.raising = c.raising;

        EXPECT_EQ(show(), c.result);
        EXPECT_EQ(diagnostics(), c.status);
        EXPECT_EQ(TFUsesFunctionBar(), c.usesFunctionBar);
        EXPECT_EQ(system.callsStartingWith("NSTouchBar present"), c.presentationCalls);
        // The close box is asked for before any presentation.
        ASSERT_GE(system.calls.size(), 2);
        // The framework load comes first in the list, so the close box request is at index 1, even
        // when no presentation method is answered.
        EXPECT_EQ(system.calls.at(1), closeBoxFunction + " true");
    }
}

TEST_F(Presenter, showLeavesEachExceptionsReasonAsTheStatusUntilTheNextMethod)
{
    system.touchBarSelectors = {fbPlacement, tbPlacement, fbPlain};
    system.raising = {{fbPlacement, QString("Touch Bar busy")}, {tbPlacement, std::nullopt}};
    QList<std::optional<QString>> statusAtEachCall;
    // Samples the status as each method call arrives, before it raises. The close box request is
    // not sampled, so three presentation attempts give three entries.
    system.onSend = [&](const QString&) { statusAtEachCall << diagnostics(); };

    EXPECT_TRUE(show());
    // Before the second method: the first one's reason; before the third: none, as the second had none.
    EXPECT_EQ(statusAtEachCall, QList<std::optional<QString>>(
                                    {QString("Not yet requested"), QString("Touch Bar busy"), std::nullopt}));
    EXPECT_EQ(diagnostics(), "Presentation requested: " + fbPlain);
}

TEST_F(Presenter, failedShowKeepsTheFlavourOfTheLastSuccess)
{
    system.touchBarSelectors = {fbPlain, dismissFb, dismissTb};
    ASSERT_TRUE(show());
    // No presentation method is left, so this show fails. The earlier bar may still be up, and the
    // remembered flavour decides which dismissal is tried first, so a failure must not overwrite
    // it.
    system.touchBarSelectors = {dismissFb, dismissTb};
    EXPECT_FALSE(show());
    EXPECT_TRUE(TFUsesFunctionBar());
}

TEST_F(Presenter, frameworkMissingStillPresentsRestoresAndRetriesTheLoad)
{
    // Only the framework's own functions are lost. Presenting and dismissing go through NSTouchBar
    // selectors, which the fake still answers.
    system.frameworkLoads = false;
    EXPECT_FALSE(install());
    EXPECT_EQ(diagnostics(), "Control Strip registration API unavailable");

    EXPECT_TRUE(show());
    EXPECT_EQ(diagnostics(), "Presentation requested: " + fbPlacement);
    EXPECT_TRUE(system.callsStartingWith("DFR").isEmpty());

    hide();
    EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");
    EXPECT_EQ(system.callsStartingWith("NSTouchBar dismiss"),
              QStringList({"NSTouchBar " + dismissFb + " pet"}));
    // Install and show try once each and hide twice, which makes four; the check asks only for a
    // lower bound.
    EXPECT_GE(system.frameworkLoadCount, 3); // a failed load is tried again on every use
}

TEST_F(Presenter, eachFrameworkLookupTriesAMissingFrameworkAgain)
{
    // Hide minimises first, then looks the presence function up once more.
    const struct {
        const char* name;
        std::function<void()> call;
        // Expected load attempts, one for each function lookup. Diagnostics only returns the
        // stored status, so it needs none.
        int loads;
    } cases[] = {
        {"install", [this] { install(); }, 1},
        {"show", [this] { show(); }, 1},
        {"minimize without a launcher", [this] { minimize(); }, 1},
        {"hide without a launcher", [this] { hide(); }, 2},
        {"diagnostics", [] { TFTouchBarDiagnostics(); }, 0},
    };
    system.frameworkLoads = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFResetTouchBarPresenter();
        system.calls.clear();
        c.call();
        EXPECT_EQ(system.callsStartingWith("dlopen").size(), c.loads);
    }
}

TEST_F(Presenter, frameworkLoadedOnceStaysLoaded)
{
    ASSERT_TRUE(install());
    ASSERT_TRUE(show());
    minimize();
    hide();
    // One load serves all four calls, unlike a failed load, which is repeated at each lookup.
    EXPECT_EQ(system.frameworkLoadCount, 1);
}

struct DismissCase {
    const char* name;
    QString presentedWith;
    QStringList dismissAnswered;
    QHash<QString, std::optional<QString>> raising;
    QStringList dismissCalls;
};

// The flavour that presented the bar is tried first, and the other only if the first is not
// answered. An exception does not count as unanswered: when the TouchBar dismissal raises, the
// FunctionBar one is not tried although it is available.
TEST_F(Presenter, minimizeDismissesWithTheFlavourLastUsedFirst)
{
    const DismissCase cases[] = {
        {"after a TouchBar presentation",
         tbPlacement,
         {dismissFb, dismissTb},
         {},
         {"NSTouchBar " + dismissTb + " pet"}},
        {"after a FunctionBar presentation",
         fbPlain,
         {dismissFb, dismissTb},
         {},
         {"NSTouchBar " + dismissFb + " pet"}},
        {"preferred flavour not answered", tbPlain, {dismissFb}, {}, {"NSTouchBar " + dismissFb + " pet"}},
        {"an exception still ends the dismissal",
         tbPlacement,
         {dismissFb, dismissTb},
         {{dismissTb, QString("gone")}},
         {"NSTouchBar " + dismissTb + " pet"}},
        {"nothing answered", fbPlacement, {}, {}, {}},
    };
    for (const DismissCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFResetTouchBarPresenter();
        system.touchBarSelectors = {c.presentedWith};
        ASSERT_TRUE(show());
        // Swapped only after the show, which needs its presentation method to set the remembered
        // flavour.
        system.touchBarSelectors = {c.dismissAnswered.begin(), c.dismissAnswered.end()};
        system.raising = c.raising;
        system.calls.clear();

        minimize();
        EXPECT_EQ(system.callsStartingWith("NSTouchBar"), c.dismissCalls);
        // The status is the same in each case, even when nothing could be dismissed or the
        // dismissal raised.
        EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
        system.raising.clear();
    }
}

TEST_F(Presenter, minimizeKeepsTheLauncherOnlyWhenOneIsRegistered)
{
    // With no launcher registered there is nothing to keep present, so the presence function is
    // not called.
    minimize();
    EXPECT_TRUE(system.callsStartingWith("DFRElement").isEmpty());

    ASSERT_TRUE(install());
    system.calls.clear();
    minimize();
    EXPECT_EQ(system.callsStartingWith("DFRElement"), QStringList({presenceFunction + " " + tray + " true"}));
    EXPECT_EQ(system.trayItems.size(), 1);
}

TEST_F(Presenter, hideWithNoBarStillRemovesTheLauncher)
{
    ASSERT_TRUE(install());
    ASSERT_TRUE(show());
    system.calls.clear();

    TFHideTouchBar(nullptr);
    // Hide first does all that minimize does, including re-asserting presence, which explains the
    // true before the false. Presence is then switched off before the item is removed. A null bar
    // is still passed to the dismissal and recorded as "none".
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
    EXPECT_EQ(system.callsStartingWith("NSTouchBarItem"),
              QStringList({"NSTouchBarItem addSystemTrayItem: item(local.tumblefur.controlstrip)"}));
}

TEST_F(Presenter, hideSurvivesARemovalThatRaises)
{
    ASSERT_TRUE(install());
    for (const std::optional<QString>& reason :
         {std::optional<QString>("no such item"), std::optional<QString>()}) {
        // The launcher must be forgotten even though its removal raised; otherwise the install
        // below would re-assert presence instead of adding an item. That install also leaves a
        // launcher registered for the second round.
        system.raising = {{"removeSystemTrayItem:", reason}};
        hide();
        EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");
        system.raising.clear();
        system.calls.clear();
        ASSERT_TRUE(install());
        EXPECT_EQ(system.callsStartingWith("NSTouchBarItem addSystemTrayItem:").size(), 1);
    }
}

// The framework's functions may raise as the class methods do. Nothing escapes the C functions: a
// failed registration reports it and drops the item, the rest carry on as if the function were missing.
TEST_F(Presenter, raisingFrameworkFunctionsNeverEscape)
{
    for (const std::optional<QString>& reason :
         {std::optional<QString>("framework busy"), std::optional<QString>()}) {
        SCOPED_TRACE(reason.value_or("no reason").toStdString());
        TFResetTouchBarPresenter();
        system.raising = {{presenceFunction, reason}, {closeBoxFunction, reason}};
        // Starts with the opposite of the expected result, so the check after the call proves that
        // a value was really returned.
        bool installed = true;
        EXPECT_NO_THROW(installed = install());
        EXPECT_FALSE(installed);
        EXPECT_EQ(diagnostics(), reason.value_or("Control Strip registration failed"));

        bool shown = false;
        EXPECT_NO_THROW(shown = show());
        // The raising close box function is passed over and the presentation still goes ahead.
        EXPECT_TRUE(shown);
        EXPECT_EQ(diagnostics(), "Presentation requested: " + fbPlacement);
        EXPECT_NO_THROW(minimize());
        EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
        EXPECT_NO_THROW(hide());
        EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");

        // Re-asserting a registered launcher raises too: reported, and the item is dropped.
        system.raising.clear();
        ASSERT_TRUE(install());
        // Now the item is already registered, so the raise comes from re-asserting presence.
        // Dropping the item here is what makes the later install add a new one, giving a count of
        // one instead of none.
        system.raising = {{presenceFunction, reason}};
        EXPECT_NO_THROW(installed = install());
        EXPECT_FALSE(installed);
        EXPECT_NO_THROW(minimize());
        EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
        system.raising.clear();
        system.calls.clear();
        ASSERT_TRUE(install());
        EXPECT_EQ(system.callsStartingWith("NSTouchBarItem addSystemTrayItem:").size(), 1);
    }
}

TEST_F(Presenter, onAMachineWithoutATouchBarEverythingDegradesQuietly)
{
    // Takes the fixture's fake away, leaving no current system at all. Install and show report
    // failure, while minimize and hide still end with their usual status.
    TouchBarSystem::setCurrent(nullptr);
    EXPECT_FALSE(install());
    EXPECT_EQ(diagnostics(), "Control Strip registration API unavailable");
    EXPECT_FALSE(show());
    EXPECT_EQ(diagnostics(), "No supported Touch Bar presentation method");
    minimize();
    EXPECT_EQ(diagnostics(), "Pet tucked away; Control Strip launcher retained");
    hide();
    EXPECT_EQ(diagnostics(), "Normal Touch Bar restored");
}

} // namespace
