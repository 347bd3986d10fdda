#include "ManualClock.h"
#include "SystemClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ManualClock, AdvanceFiresWhatFallsDueInTimeOrderReadingEachDueTime)
{
    ManualClock clock(100);
    std::vector<std::pair<std::string, double>> fired;
    const auto record = [&](std::string name) {
        return [&, name] { fired.emplace_back(name, clock.now()); };
    };

    Wakeup late = clock.after(0.5, record("late"));
    Wakeup early = clock.after(0.2, record("early"));
    Wakeup tie = clock.after(0.2, record("tie"));
    // Its ticks fall at 100.25 and 100.5; the second argument does not move them on this clock.
    Wakeup repeating = clock.every(0.25, 0.05, record("every"));
    EXPECT_EQ(clock.pending(), 4u);
    EXPECT_EQ(clock.nextDue(), 100.2);

    clock.advance(0.19);
    EXPECT_TRUE(fired.empty());
    clock.advance(0.41); // to 100.6
    // Equal times run in the order they were scheduled: "early" before "tie", and at 100.5 "late"
    // before "every", whose second tick was set only at 100.25. Each entry holds the callback's
    // own due time, not the 100.6 the advance ends at.
    const std::vector<std::pair<std::string, double>> expected = {
        {"early", 100.2}, {"tie", 100.2}, {"every", 100.25}, {"late", 100.5}, {"every", 100.5}};
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(clock.now(), 100.6);
    EXPECT_FALSE(early.active());
    EXPECT_FALSE(late.active());
    EXPECT_TRUE(repeating.active());
    EXPECT_EQ(clock.pending(), 1u);
}

TEST(ManualClock, CancelledDestroyedAndReplacedWakeupsNeverFire)
{
    ManualClock clock;
    int fired = 0;
    Wakeup cancelled = clock.after(1, [&] { ++fired; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.active());
    {
        Wakeup dropped = clock.after(1, [&] { ++fired; });
    }
    Wakeup replaced = clock.after(1, [&] { ++fired; });
    // Assigning drops the old wakeup. The new one adds 10 instead of 1, so a total of exactly 10
    // proves that it ran once and none of the others did.
    replaced = clock.after(2, [&] { fired += 10; });
    Wakeup moved = std::move(replaced);
    EXPECT_FALSE(replaced.active());
    EXPECT_TRUE(moved.active());
    EXPECT_EQ(clock.pending(), 1u);

    clock.advance(5);
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(Wakeup().active());
}

TEST(ManualClock, ACallbackMayCancelOrRescheduleItself)
{
    ManualClock clock;
    int ticks = 0;
    // Declared before it is assigned, so that the callback can capture the handle and cancel it
    // while it is running.
    Wakeup repeating;
    repeating = clock.every(1, 0, [&] {
        if (++ticks == 3)
            repeating.cancel();
    });
    clock.advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(repeating.active());

    // A one-shot that asks for the next one from inside itself, replacing its own handle.
    std::vector<double> times;
    Wakeup chain;
    // A std::function can name itself in its own body, which an auto lambda cannot.
    std::function<void()> again = [&] {
        times.push_back(clock.now());
        if (times.size() < 3)
            chain = clock.after(0.5, again);
    };
    chain = clock.after(0.5, again);
    clock.advance(10);
    // The clock stood at 10 after the first part. Wakeups scheduled during an advance still fire
    // in it when they fall due before its end.
    EXPECT_EQ(times, (std::vector<double>{10.5, 11, 11.5}));
    EXPECT_FALSE(chain.active());
}

TEST(ManualClock, SettingTheTimeFiresNothingUntilTheNextAdvance)
{
    ManualClock clock;
    int fired = 0;
    Wakeup wakeup = clock.after(1, [&] { ++fired; });
    clock.setNow(5);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.now(), 5);
    // Even an advance of zero runs what is overdue: the wakeup was due at 1 and the clock already
    // reads 5.
    clock.advance(0);
    EXPECT_EQ(fired, 1);
}

TEST(ManualClock, WakeupsOutliveTheirClockHarmlessly)
{
    Wakeup wakeup;
    {
        ManualClock clock;
        wakeup = clock.after(1, [] {});
        EXPECT_TRUE(wakeup.active());
    }
    // The handle must notice that its clock is gone, and cancelling it afterwards must do nothing.
    EXPECT_FALSE(wakeup.active());
    wakeup.cancel();
}

// The real clock fires on the event loop; each test waits for the event itself, never for a time.
class SystemClockTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they are static and live as long
        // as it does.
        static int argc = 1;
        static char name[] = "base_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

TEST_F(SystemClockTest, OneShotsFireOnceInOrderAndCancelledOnesNever)
{
    SystemClock clock;
    const double start = clock.now();
    QEventLoop loop;
    std::vector<int> fired;
    // With a delay of 0 this would be the first to fire, so a cancel that failed would show up as
    // a leading 0.
    Wakeup cancelled = clock.after(0, [&] { fired.push_back(0); });
    Wakeup first = clock.after(0.001, [&] { fired.push_back(1); });
    Wakeup last = clock.after(0.02, [&] {
        fired.push_back(2);
        loop.quit();
    });
    cancelled.cancel();
    EXPECT_TRUE(first.active());
    loop.exec();
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_FALSE(first.active());
    EXPECT_FALSE(last.active());
    EXPECT_GE(clock.now(), start);
}

TEST_F(SystemClockTest, RepeatingWakeupsRepeatUntilTheyCancelThemselves)
{
    SystemClock clock;
    QEventLoop loop;
    int ticks = 0;
    Wakeup repeating;
    repeating = clock.every(0.001, 0.0002, [&] {
        if (++ticks == 3) {
            repeating = Wakeup(); // dropped from inside its own callback
            loop.quit();
        }
    });
    loop.exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(repeating.active());

    // Nothing more arrives once it is gone.
    Wakeup sentinel = clock.after(0.01, [&] { loop.quit(); });
    // The sentinel waits 0.01 s, ten times the 0.001 s interval, so a repeat that had survived
    // would have raised the count by then.
    loop.exec();
    EXPECT_EQ(ticks, 3);
}

// A repeating wake-up that tolerates some delay runs in another wake-up that comes within its tolerance
// before it falls due, and its own firing for that period is then skipped; one without tolerance waits for
// its own timer.
TEST_F(SystemClockTest, ATolerantRepeatingWakeupRidesOnAnotherThatComesShortlyBeforeIt)
{
    SystemClock clock;
    QEventLoop loop;
    const double start = clock.now();
    std::vector<double> tolerantRuns;
    int strictRuns = 0;
    Wakeup tolerant = clock.every(1.2, 0.39, [&] {
        tolerantRuns.push_back(clock.now() - start);
        if (tolerantRuns.size() == 2)
            loop.quit();
    });
    Wakeup strict = clock.every(1.2, 0, [&] { ++strictRuns; });
    int tolerantRunsSeenAfterwards = -1;
    int strictRunsSeenAfterwards = -1;
    Wakeup other = clock.after(0.9, [&] {
        // Runs once this wake-up is over, and before either repeating timer could have fired by itself.
        QTimer::singleShot(0, [&] {
            tolerantRunsSeenAfterwards = int(tolerantRuns.size());
            strictRunsSeenAfterwards = strictRuns;
        });
    });
    Wakeup deadline = clock.after(10, [&] { loop.quit(); });
    loop.exec();
    EXPECT_EQ(tolerantRunsSeenAfterwards, 1);
    EXPECT_EQ(strictRunsSeenAfterwards, 0);
    ASSERT_EQ(tolerantRuns.size(), 2u);
    // Its own timer's firing at 1.2 s was skipped: the next run is the one of the period after.
    EXPECT_GE(tolerantRuns[1], 2.0);
}

// Qt hands a freed timer id to the next timer: a wake-up that has fired must not take the new timer for
// its own, neither in active() nor when it is dropped (a press's hold timer was stopped so by the wake-up
// of the press before).
TEST_F(SystemClockTest, AFiredWakeupLeavesTheTimerThatGetsItsIdAlone)
{
    SystemClock clock;
    QEventLoop loop;
    Wakeup fired = clock.after(0, [&] { loop.quit(); });
    loop.exec();
    bool nextFired = false;
    Wakeup next = clock.after(0.001, [&] {
        nextFired = true;
        loop.quit();
    });
    EXPECT_FALSE(fired.active());
    fired = Wakeup();
    EXPECT_TRUE(next.active());
    Wakeup deadline = clock.after(5, [&] { loop.quit(); });
    loop.exec();
    EXPECT_TRUE(nextFired);
}

} // namespace
