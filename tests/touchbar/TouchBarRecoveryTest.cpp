/*
 * Replays scripted calls on a touch bar recovery record with invented clock values, so the timing
 * rules are checked without waiting or opening a window. A parameterised test applies the steps of
 * one table row in order to a fresh record and compares the answer and the public state after each
 * step. Two further tests cover what the table leaves out: the retry and loss fields that an
 * explicit operation clears, and the starting value of the retry time.
 */
#include "TouchBarRecovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

enum class Op { show, hide, suspend, resume, contextChanged, visibilityChanged, shouldPresent };

// One call on the policy and what must hold right after it. Absent expectations are not checked.
struct Step {
    // Table rows fill these fields by position, so their order matters: {Op::show, false, 0, {},
    // true, 1} expects no particular answer, requested true and generation 1. A new field belongs
    // at the end.
    Op op;
    // Read only for visibilityChanged and shouldPresent; in rows for the other operations, visible
    // and now are fillers.
    bool visible = false;
    double now = 0;
    std::optional<bool> answer = {}; // shouldPresent only
    std::optional<bool> requested = {};
    std::optional<int> generation = {}; // absolute, starting from a fresh record
    std::optional<int> attempts = {};
};

// Shorthand for a check that expects only an answer; the state expectations stay empty and are
// skipped.
Step present(bool visible, double now, bool answer)
{
    return {Op::shouldPresent, visible, now, answer};
}

struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// GoogleTest finds this overload through the namespace of Scenario; without it a failing parameter
// would be printed as raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

class RecoveryScenario : public testing::TestWithParam<Scenario> {};

TEST_P(RecoveryScenario, answersAndStateFollowThePolicy)
{
    TouchBarRecovery recovery;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        // The index starts at 0 with the first step, so step 3 of the
        // retryWaitsUntilExactlyTheRetryTime row is the check at time 6.
        SCOPED_TRACE("step " + std::to_string(index++));
        // Stays false for operations that return nothing, so an answer expected on such a step
        // would be compared with false and not with the policy.
        bool answer = false;
        switch (step.op) {
        case Op::show:
            recovery.show();
            break;
        case Op::hide:
            recovery.hide();
            break;
        case Op::suspend:
            recovery.suspend();
            break;
        case Op::resume:
            recovery.resume();
            break;
        case Op::contextChanged:
            recovery.contextChanged();
            break;
        case Op::visibilityChanged:
            recovery.visibilityChanged(step.visible, step.now);
            break;
        case Op::shouldPresent:
            answer = recovery.shouldPresent(step.visible, step.now);
            break;
        }
        // EXPECT lets the remaining steps run after a mismatch, so one wrong state can cause
        // several reports; the first one is the one to read.
        if (step.answer) {
            EXPECT_EQ(answer, *step.answer);
        }
        if (step.requested) {
            EXPECT_EQ(recovery.requested, *step.requested);
        }
        if (step.generation) {
            EXPECT_EQ(recovery.generation, *step.generation);
        }
        if (step.attempts) {
            EXPECT_EQ(recovery.attempts, *step.attempts);
        }
    }
}

// Times are in seconds. Attempts are granted at once, then after pauses of 1 and 2: in the second
// row at 0, 1 and 3, while 0.6 and 2.5 are too early and 10 is refused because three attempts are
// used up. A scene that was seen and is then missing counts as a loss instead: missed at 6, it is
// still wanted at 6.4, and at 6.5 the request ends and the generation goes from 1 to 2.
const Scenario scenarios[] = {
    {"freshRecordNeverPresents",
     {present(false, 0, false),
      present(true, 1, false),
      present(false, 100, false),
      {Op::shouldPresent, false, 200, false, false, 0, 0}}},
    {"threeAttemptsWithGrowingPauses",
     {{Op::show, false, 0, {}, true, 1},
      {Op::shouldPresent, false, 0.0, true, {}, {}, 1},
      {Op::shouldPresent, false, 0.6, false, {}, {}, 1},
      {Op::shouldPresent, false, 1.0, true, {}, {}, 2},
      {Op::shouldPresent, false, 2.5, false, {}, {}, 2},
      {Op::shouldPresent, false, 3.0, true, {}, {}, 3},
      {Op::shouldPresent, false, 10, false, true, 1, 3},
      present(false, 1000, false)}},
    {"retryWaitsUntilExactlyTheRetryTime",
     {{Op::show},
      present(false, 5, true),
      present(false, 5.999, false),
      present(false, 6, true),
      present(false, 7.999, false),
      present(false, 8, true)}},
    {"lossAfterHalfASecondEndsTheRequest",
     {{Op::show, false, 0, {}, true, 1},
      present(true, 5, false),
      {Op::shouldPresent, false, 6, false, true, 1},
      {Op::shouldPresent, false, 6.4, false, true, 1},
      {Op::shouldPresent, false, 6.5, false, false, 2, 0},
      present(false, 7, false)}},
    {"lossForgottenWhenVisibleAgain",
     {{Op::show},
      present(true, 5, false),
      present(false, 6, false),
      {Op::shouldPresent, true, 6.3, false, true, 1},
      {Op::shouldPresent, true, 6.6, false, true, 1},
      {Op::shouldPresent, true, 20, false, true, 1}}},
    {"lossSeenByTheObserverCountsFromWhenItWasSeen",
     {{Op::show},
      {Op::visibilityChanged, true, 5},
      {Op::visibilityChanged, false, 6},
      {Op::shouldPresent, false, 6.2, false, true, 1},
      {Op::shouldPresent, false, 6.5, false, false, 2}}},
    {"visibleSceneResetsTheAttemptCount",
     {{Op::show},
      present(false, 0, true),
      present(false, 1, true),
      {Op::shouldPresent, true, 2, false, true, 1, 0},
      // Lost and back within half a second: still wanted, and a later absence is a loss, not a retry.
      present(false, 2.2, false),
      present(true, 2.4, false),
      {Op::shouldPresent, false, 3, false, true}}},
    {"suspendBetweenAttemptsThenResumeStartsAfresh",
     {{Op::show, false, 0, {}, true, 1},
      present(false, 0, true),
      {Op::suspend, false, 0, {}, true, 2, 0},
      present(false, 1, false),
      present(false, 50, false),
      {Op::resume, false, 0, {}, true, 3, 0},
      {Op::shouldPresent, false, 50.1, true, {}, {}, 1},
      present(false, 51.1, true),
      present(false, 53.1, true),
      present(false, 60, false)}},
    {"suspendLeavesTheRecordUntouchedByChecks",
     {{Op::show},
      {Op::suspend, false, 0, {}, true, 2},
      {Op::shouldPresent, true, 5, false, true, 2, 0},
      {Op::shouldPresent, false, 9, false, true, 2, 0}}},
    {"contextChangedAfterThreeFailedAttemptsAllowsThreeMore",
     {{Op::show},
      present(false, 0, true),
      present(false, 1, true),
      present(false, 3, true),
      present(false, 20, false),
      {Op::contextChanged, false, 0, {}, true, 2, 0},
      present(false, 20, true),
      present(false, 21, true),
      present(false, 23, true),
      present(false, 40, false)}},
    {"hideDropsTheRequestAndStartsANewGeneration",
     {{Op::show}, present(false, 0, true), {Op::hide, false, 0, {}, false, 2, 0}, present(false, 5, false)}},
    {"invisibleWithoutEverBeingSeenIsNotALoss",
     {{Op::show}, {Op::visibilityChanged, false, 1}, {Op::shouldPresent, false, 10, true, true, 1, 1}}},
};

// The row name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(TouchBarRecovery, RecoveryScenario, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(TouchBarRecovery, everyExplicitOperationResetsTheRecordAndStartsANewGeneration)
{
    using Operation = void (TouchBarRecovery::*)();
    // One array can hold these because they share a signature without arguments; an operation
    // added to the policy has to be added here to be covered.
    const Operation operations[] = {&TouchBarRecovery::show, &TouchBarRecovery::hide,
                                    &TouchBarRecovery::suspend, &TouchBarRecovery::resume,
                                    &TouchBarRecovery::contextChanged};
    for (Operation operation : operations) {
        TouchBarRecovery recovery;
        // An attempt at 0, then the scene seen at 1 and lost at 2, give the record a history. On a
        // fresh record, checks for cleared fields could pass without any reset.
        recovery.show();
        recovery.shouldPresent(false, 0);
        recovery.visibilityChanged(true, 1);
        recovery.visibilityChanged(false, 2);
        const TouchBarRecovery before = recovery;
        (recovery.*operation)();
        // Compared with the copy because the show() above has already raised the generation once.
        EXPECT_EQ(recovery.generation, before.generation + 1);
        EXPECT_EQ(recovery.attempts, 0);
        EXPECT_EQ(recovery.retryAt, TouchBarRecovery::distantPast);
        EXPECT_FALSE(recovery.wasVisible);
        EXPECT_FALSE(recovery.visibilityLostAt.has_value());
    }
}

TEST(TouchBarRecovery, distantPastIsEarlierThanAnyTimeOnTheClock)
{
    for (double now : {-1e300, -1.0, 0.0, 1e300})
        EXPECT_LT(TouchBarRecovery::distantPast, now);
    TouchBarRecovery recovery;
    recovery.show();
    // After show() the retry time is distantPast, so the first check is granted however early the
    // clock reads.
    EXPECT_TRUE(recovery.shouldPresent(false, -1e300));
}

} // namespace
