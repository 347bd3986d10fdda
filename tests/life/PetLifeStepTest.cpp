/*
 * Follows a PetLife through step(): how time is limited, when timers fire, and how moods,
 * movement, naps, reminders and play lead from one to the next. The tests put the life into a mood
 * with a real interaction or setMood(), step it in fixed frames until something changes, and then
 * check position, deadline and message together. Timers are noticed only by a step, so a mood may
 * end up to one frame after its deadline, which explains the tolerances of one frame. The random
 * sequence starts from the same seed each time, so even the statistical checks repeat exactly.
 */
#include "LifeTestSupport.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using Mood = PetLife::Mood;
using namespace LifeTestSupport;

namespace {

// As an elapsed time, NaN has to count as no time at all. Without that rule a single bad frame
// would turn the clocks into NaN for good.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

bool busyForReminders(Mood mood)
{
    // These moods hold a reminder back. Happy, petted and eating pets are not in the list and get
    // theirs on time.
    return mood == Mood::calming || mood == Mood::arriving || mood == Mood::attacking ||
           mood == Mood::startled || mood == Mood::annoyed;
}

bool isReminder(std::string_view text)
{
    // Looks through the list of six texts, so a test can tell a reminder from the greeting or
    // another message without knowing which one is next.
    return std::find(std::begin(reminders), std::end(reminders), text) != std::end(reminders);
}

} // namespace

TEST(PetLifeStep, ElapsedTimeIsLimited)
{
    struct Case {
        double dt;
        double advance;
    };
    // The accepted range is 0 to 0.5 s. A ten-second gap, as after a stall, moves the life on by
    // only half a second, and both negative times and NaN move it by nothing.
    const Case cases[] = {{0.25, 0.25}, {0.5, 0.5}, {0.5000001, 0.5}, {10, 0.5},      {inf, 0.5},
                          {0, 0},       {-1, 0},    {-inf, 0},        {notANumber, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        PetLife life;
        // The step is visible and the pet awake, so all three clocks have to take the same limited
        // value.
        life.step(c.dt, true);
        EXPECT_EQ(life.time(), c.advance);
        EXPECT_EQ(life.poseTime(), c.advance);
        EXPECT_EQ(life.visibleAwakeTime(), c.advance);
    }
}

TEST(PetLifeStep, ADueTimerFiresEvenWithoutElapsedTime)
{
    PetLife life;
    life.pickUp();
    // Being carried suspends the timers without clearing them, so the one set for 2 s is overdue
    // by now.
    stepFor(life, 3.0); // carried: the old timer at 2 s stays untouched
    ASSERT_EQ(life.deadline(), 2);
    const double time = life.time();
    life.setMood(Mood::happy);
    // The negative time counts as zero, yet the step still looks at the timer, ends the happy mood
    // and sets a new idle timer of 2 to 5 s.
    life.step(-1, false);
    EXPECT_EQ(life.time(), time);
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_GE(life.deadline(), life.time() + 2);
    EXPECT_LE(life.deadline(), life.time() + 5);
}

TEST(PetLifeStep, SleepingAndCarriedPetsOnlyAge)
{
    for (const bool sleeping : {true, false}) {
        SCOPED_TRACE(sleeping ? "sleeping" : "carried");
        PetLife life;
        // Sets up an automatic nap after 5 s, so the 2000 s that follow also show that this
        // countdown has no effect on a sleeping or carried pet.
        life.settleNear(0.3, 0.045, 5);
        if (sleeping)
            life.nap();
        else
            life.pickUp();
        const PetLife before = life;
        // 4000 steps of 0.5 s add up to 2000 s without rounding, so the clocks can be compared
        // exactly. It is also more than twice the time to a first reminder.
        for (int i = 0; i < 4000; ++i)
            life.step(0.5, true);
        EXPECT_EQ(life.time(), before.time() + 2000);
        EXPECT_EQ(life.poseTime(), before.poseTime() + 2000);
        EXPECT_EQ(life.mood(), before.mood());
        EXPECT_EQ(life.position, before.position);
        EXPECT_EQ(life.message, before.message);
        EXPECT_EQ(life.messageUntil, before.messageUntil);
        EXPECT_EQ(life.deadline(), before.deadline());
        EXPECT_EQ(life.nextAutoNap(), before.nextAutoNap());
        EXPECT_EQ(life.visibleAwakeTime(), 0); // asleep or held: no reminders counted
        EXPECT_EQ(life.reminderIndex(), 0);
        EXPECT_EQ(life.seed(), before.seed());
    }
}

TEST(PetLifeStep, AutomaticNapTakesOnlyRestlessMoods)
{
    struct Case {
        const char* name;
        void (*prepare)(PetLife&);
        bool naps;
    };
    const Case cases[] = {
        {"idle, wandering, grooming",
         [](PetLife& l) {
             l.tap(1.0);
             l.treat = 0.6;
             l.toy = 0.3;
         },
         true},
        {"calming", [](PetLife& l) { l.calm(); }, false},
        {"chasing",
         [](PetLife& l) {
             l.movementScale = 0;
             l.feed(0.9);
         },
         false},
        {"playing",
         [](PetLife& l) {
             l.movementScale = 0;
             l.play();
         },
         false},
        {"carried", [](PetLife& l) { l.pickUp(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PetLife life;
        // Settling at the current position gives the life a nap delay of 5 s without moving it.
        life.settleNear(life.position, 0.045, 5);
        c.prepare(life); // every interaction here restarts the nap countdown at time 0
        ASSERT_EQ(life.nextAutoNap(), 5);
        // Nineteen steps stop at 4.75 s and the twentieth lands on 5 s exactly, so the nap has to
        // come on that step and not before. In the first case the pet has recovered from the tap
        // by then, while its treat, toy and recorded tap are left for the nap to clear. In the two
        // cases with a movement scale of 0 the pet cannot reach its goal, which keeps it busy past
        // 5 s.
        for (int i = 0; i < 19; ++i)
            life.step(0.25, false);
        ASSERT_NE(life.mood(), Mood::sleeping);
        const Mood before = life.mood();
        life.step(0.25, false);
        if (c.naps) {
            EXPECT_TRUE(before == Mood::idle || before == Mood::wandering || before == Mood::grooming);
            EXPECT_EQ(life.mood(), Mood::sleeping);
            EXPECT_EQ(life.message, "Resting. I\u2019m still here.");
            EXPECT_EQ(life.messageUntil, life.time() + 5);
            EXPECT_FALSE(life.treat);
            EXPECT_FALSE(life.toy);
            EXPECT_TRUE(life.recentTaps().empty());
            // The nap time stays in the past while the pet sleeps. The extra step below shows that
            // this does not disturb the sleep.
            EXPECT_EQ(life.nextAutoNap(), 5); // wake() sets it again
            life.step(0.25, false);
            EXPECT_EQ(life.mood(), Mood::sleeping);
        } else {
            EXPECT_NE(life.mood(), Mood::sleeping);
            EXPECT_EQ(life.mood(), before);
        }
    }
}

TEST(PetLifeStep, FirstReminderAfterFifteenMinutesOfVisibleAwakeTime)
{
    PetLife life;
    // 1799 half seconds make 899.5 s, one step short of the reminder at 900 s.
    for (int i = 0; i < 1799; ++i)
        life.step(0.5, true);
    ASSERT_EQ(life.visibleAwakeTime(), 899.5);
    EXPECT_FALSE(isReminder(life.message));
    life.step(0.5, true);
    EXPECT_EQ(life.message, reminders[0]);
    EXPECT_EQ(life.messageUntil, life.time() + 10);
    EXPECT_EQ(life.reminderIndex(), 1);
    EXPECT_EQ(life.nextReminder(), 1800);
    EXPECT_EQ(life.bubble(), reminders[0]);

    // The texts rotate and wrap around after six.
    for (int k = 1; k <= 7; ++k) {
        // Another 900 s each round. At k = 6 the index wraps to the first text and at k = 7 to the
        // second, while reminderIndex() itself keeps counting upward.
        for (int i = 0; i < 1800; ++i)
            life.step(0.5, true);
        EXPECT_EQ(life.message, reminders[k % 6]) << k;
        EXPECT_EQ(life.reminderIndex(), k + 1);
    }
}

TEST(PetLifeStep, RemindersNeedVisibilityAndTheSetting)
{
    for (const bool visible : {false, true}) {
        PetLife life;
        // Each round leaves out exactly one of the two conditions: first the setting is off while
        // the pet is visible, then the setting is on while it is hidden. Neither may count any
        // time.
        life.gentleReminders = visible; // the other flag off
        for (int i = 0; i < 4000; ++i)
            life.step(0.5, !visible);
        EXPECT_EQ(life.visibleAwakeTime(), 0);
        EXPECT_EQ(life.reminderIndex(), 0);
        EXPECT_FALSE(isReminder(life.message));
    }
}

TEST(PetLifeStep, BusyMoodsPostponeTheReminderButKeepCounting)
{
    const Mood moods[] = {Mood::calming, Mood::arriving, Mood::attacking, Mood::startled,
                          Mood::annoyed, Mood::happy,    Mood::petted,    Mood::eating};
    for (const Mood mood : moods) {
        SCOPED_TRACE(std::string(PetLife::rawValue(mood)));
        PetLife life;
        life.setWanderingEnabled(false); // keep the pet idle or grooming meanwhile
        for (int i = 0; i < 1799; ++i)
            life.step(0.5, true);
        ASSERT_FALSE(isReminder(life.message));
        // setMood() leaves the running idle timer in place, so even a busy mood ends within a few
        // seconds here.
        life.setMood(mood);
        bool reminded = false;
        for (int i = 0; i < 200 && !reminded; ++i) {
            // Read before the step, because the mood at the start of a step decides. The step in
            // which a busy mood ends gives no reminder yet; the next one does.
            const bool busy = busyForReminders(life.mood());
            const double counted = life.visibleAwakeTime();
            life.step(0.5, true);
            EXPECT_EQ(life.visibleAwakeTime(), counted + 0.5);
            reminded = isReminder(life.message);
            EXPECT_EQ(reminded, !busy);
        }
        EXPECT_TRUE(reminded);
        // The next interval runs from the moment the reminder was given, not from when it was due.
        // One held back until 904 s is followed by the next at 1804 s.
        EXPECT_EQ(life.nextReminder(), life.visibleAwakeTime() + 900);
    }
}

TEST(PetLifeStep, ChasingPetEatsWithinReach)
{
    struct Case {
        double gap;
        bool eatsAtOnce;
    };
    // The two gaps lie just inside and just outside the reach of a pet that starts from a
    // standstill.
    for (const Case c : {Case{0.011, true}, Case{0.0125, false}}) {
        SCOPED_TRACE(c.gap);
        PetLife life;
        life.feed(life.position + c.gap);
        life.step(frame, false);
        if (c.eatsAtOnce) {
            EXPECT_EQ(life.mood(), Mood::eating);
            // Eating places the pet exactly on the treat, and the distance of that jump counts as
            // walked: a gap of 0.011 adds 12 * 0.011 = 0.132 to the gait phase.
            EXPECT_EQ(life.position, 0.45 + c.gap);
            EXPECT_FALSE(life.treat);
            EXPECT_EQ(life.deadline(), life.time() + 1.15);
            EXPECT_EQ(life.message, "Nom nom. Thank you!");
            EXPECT_EQ(life.messageUntil, life.time() + 1.8);
            EXPECT_NEAR(life.gaitPhase, 12 * c.gap, 1e-12);
        } else {
            EXPECT_EQ(life.mood(), Mood::chasing);
            EXPECT_LT(life.position, 0.45 + c.gap);
        }
    }
}

TEST(PetLifeStep, ChaseGoesThroughEatingAndCelebrationBackToIdle)
{
    PetLife life;
    life.feed(0.8);
    ASSERT_TRUE(stepUntilMoodChanges(life));
    EXPECT_EQ(life.mood(), Mood::eating);
    EXPECT_EQ(life.position, 0.8);
    // The phase is 12 times the whole way from 0.45 to 0.8, so 4.2, however the frames divided it.
    // The last jump onto the treat is included, which keeps the legs in step with the ground.
    EXPECT_NEAR(life.gaitPhase, 12 * (0.8 - 0.45), 1e-12);

    const double ate = life.time();
    ASSERT_TRUE(stepUntilMoodChanges(life));
    EXPECT_EQ(life.mood(), Mood::happy);
    // The timer was set to exactly 1.15 s, but the change is seen by the first step that reaches
    // it, up to a frame later.
    EXPECT_NEAR(life.time() - ate, 1.15, frame);
    EXPECT_EQ(life.deadline(), life.time() + 2);
    ASSERT_TRUE(stepUntilMoodChanges(life));
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_GE(life.deadline() - life.time(), 2);
    EXPECT_LE(life.deadline() - life.time(), 5);
}

TEST(PetLifeStep, TurningRoundStopsThePetFirst)
{
    PetLife life;
    life.feed(0.2); // behind it: the pet faces right
    EXPECT_TRUE(life.facingLeft);
    EXPECT_EQ(life.turningUntil(), 0.08);
    EXPECT_TRUE(life.turning());
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "idleFront");
    // Four frames take about 0.067 s and a fifth would pass 0.08 s. Until then neither position
    // nor speed may change, or the pet would slide backwards while it turns.
    for (int i = 0; i < 4; ++i) { // 4 / 60 s < 0.08 s
        life.step(frame, false);
        EXPECT_EQ(life.position, 0.45);
        EXPECT_EQ(life.travelSpeed(), 0);
    }
    stepFor(life, 0.1);
    EXPECT_FALSE(life.turning());
    EXPECT_LT(life.position, 0.45);
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "runLeft");
}

TEST(PetLifeStep, TravelSpeedEasesTowardTheMoodsTopSpeed)
{
    struct Case {
        const char* name;
        void (*start)(PetLife&);
        double topSpeed;
    };
    const Case cases[] = {
        {"wandering", [](PetLife& l) { stepFor(l, 2.0, false, 0.5); }, 0.055},
        {"chasing",
         [](PetLife& l) {
             // Almost the full width lies ahead, which gives the speed time to come close to its
             // limit before the pet arrives.
             l.position = 0.06;
             l.feed(0.94);
         },
         0.11},
    };
    for (const double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(scale));
            PetLife life;
            life.movementScale = scale;
            c.start(life);
            const Mood mood = life.mood();
            ASSERT_TRUE(life.moving());
            double fastest = 0;
            double previous = life.position;
            while (life.mood() == mood) {
                life.step(frame, false);
                fastest = std::max(fastest, life.travelSpeed());
                // The check has to come before the comparison of positions: on arrival the pet is
                // set onto its target, and that jump could look faster than the speed limit.
                if (life.mood() != mood)
                    break; // arrival snaps onto the target
                // Measures the distance really covered per frame instead of trusting
                // travelSpeed(). With a scale of 2 the limits become 0.11 for wandering and 0.22
                // for chasing.
                EXPECT_LE(std::abs(life.position - previous) / frame, c.topSpeed * scale + 1e-12);
                previous = life.position;
            }
            EXPECT_NEAR(fastest, c.topSpeed * scale, 0.001 * scale);
        }
    }
}

TEST(PetLifeStep, WanderArrivesOnTheTargetAndRestsTwoToSixSeconds)
{
    PetLife life;
    stepFor(life, 2.0, false, 0.5);
    ASSERT_EQ(life.mood(), Mood::wandering);
    // Position and target are kept before the walk, because on arrival they are the same and the
    // distance could no longer be worked out.
    const double target = life.target();
    const double start = life.position;
    ASSERT_TRUE(stepUntilMoodChanges(life));
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_EQ(life.position, target);
    EXPECT_NEAR(life.gaitPhase, 12 * (start - target), 1e-12);
    EXPECT_GE(life.deadline() - life.time(), 2);
    EXPECT_LE(life.deadline() - life.time(), 6);
    // 0.18 widths at no more than 0.055 per second
    EXPECT_GT(life.time(), 2 + (start - target) / 0.055);
}

TEST(PetLifeStep, WanderingNeedsOneMoreFrameUnlessTheStepReachesTheTarget)
{
    PetLife walking;
    stepFor(walking, 2.0, false, 0.5);
    ASSERT_EQ(walking.mood(), Mood::wandering);
    stepFor(walking, 0.3); // past the turn, up to speed
    ASSERT_FALSE(walking.turning());
    // Just to the right of the target, because this wander goes left. The gap is far smaller than
    // the reach of a chasing pet, yet a wandering pet has to cover it.
    walking.position = walking.target() + 0.001;

    // One frame at about 0.04 widths per second covers less than 0.001; half a second covers more.
    struct Case {
        double dt;
        bool arrives;
    };
    for (const Case c : {Case{frame, false}, Case{0.5, true}}) {
        SCOPED_TRACE(c.dt);
        // Both cases start from the same copied state, so only the length of the step separates
        // them.
        PetLife life = walking;
        life.step(c.dt, false);
        if (c.arrives) {
            EXPECT_EQ(life.mood(), Mood::idle);
            EXPECT_EQ(life.position, life.target());
        } else {
            EXPECT_EQ(life.mood(), Mood::wandering);
            EXPECT_GT(life.position, life.target());
            EXPECT_LT(life.position, walking.position);
        }
    }
}

TEST(PetLifeStep, WanderStartingOnItsTargetArrivesAtOnce)
{
    PetLife life;
    // A radius of 0 leaves a single possible target, and the pet already stands on it. With no
    // distance to cover there is no side to turn to, so it keeps facing right and no turn is
    // started.
    life.settleNear(0.5, 0, 1000); // every wander target is 0.5 itself
    stepFor(life, 2.0, false, 0.5);
    ASSERT_EQ(life.mood(), Mood::wandering);
    EXPECT_EQ(life.target(), 0.5);
    EXPECT_FALSE(life.facingLeft);
    EXPECT_EQ(life.turningUntil(), 0);
    life.step(frame, false);
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_EQ(life.position, 0.5);
    EXPECT_EQ(life.gaitPhase, 0);
}

TEST(PetLifeStep, WanderTargetsStayInTheirRange)
{
    struct Case {
        std::optional<double> home;
        double radius;
        double lo, hi;
    };
    // The range is the home place plus or minus the radius, cut off at 0.06 and 0.94. A home at
    // 0.1 with 0.045 would reach down to 0.055 and is held at 0.06; one at 0.9 with 0.2 would
    // reach 1.1 and is held at 0.94. Without a home it is 0.08 to 0.92.
    const Case cases[] = {{std::nullopt, 0, 0.08, 0.92}, {0.1, 0.045, 0.06, 0.145}, {0.9, 0.2, 0.7, 0.94}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        PetLife life;
        if (c.home)
            life.settleNear(*c.home, c.radius, 1e9);
        double lowest = 1, highest = 0;
        int wanders = 0;
        Mood last = life.mood();
        while (wanders < 300) {
            life.step(0.5, false);
            // Counts the change into wandering, so a walk that takes many steps adds one target
            // and not one for each step.
            if (life.mood() == Mood::wandering && last != Mood::wandering) {
                ++wanders;
                lowest = std::min(lowest, life.target());
                highest = std::max(highest, life.target());
            }
            last = life.mood();
        }
        EXPECT_GE(lowest, c.lo);
        EXPECT_LE(highest, c.hi);
        // and the whole range is used
        EXPECT_LT(lowest, c.lo + 0.05 * (c.hi - c.lo));
        // Reaching the outer twentieth on both sides shows that the targets are spread over the
        // range, not merely inside it. With 300 even draws the chance of missing one end is
        // 0.95^300, about 2 in ten million.
        EXPECT_GT(highest, c.hi - 0.05 * (c.hi - c.lo));
    }
}

TEST(PetLifeStep, WithoutWanderingAnIdlePetGroomsOrWaits)
{
    PetLife life;
    life.setWanderingEnabled(false);
    int idleTimers = 0, grooms = 0;
    while (idleTimers < 2000) {
        // Worked out before the step, since afterwards the deadline has already been replaced.
        // Only steps in which an idle timer runs out count as a choice between grooming and
        // waiting.
        const bool due = life.mood() == Mood::idle && life.time() + 0.5 >= life.deadline();
        const double deadline = life.deadline();
        life.step(0.5, false);
        ASSERT_NE(life.mood(), Mood::wandering);
        if (!due)
            continue;
        ++idleTimers;
        if (life.mood() == Mood::grooming) {
            ++grooms;
            EXPECT_EQ(life.deadline(), life.time() + 3.2);
        } else {
            EXPECT_EQ(life.mood(), Mood::idle);
            EXPECT_EQ(life.deadline(), life.time() + 2);
            EXPECT_GT(life.deadline(), deadline);
        }
    }
    // Grooming should follow about 32 in 100 idle timers. Over 2000 draws the usual scatter is
    // about 0.01, so a tolerance of 0.04 still notices a changed probability.
    EXPECT_NEAR(grooms / 2000.0, 0.32, 0.04);
}

TEST(PetLifeStep, TimedMoodsEndAsTheirTimersSay)
{
    struct Case {
        const char* name;
        void (*enter)(PetLife&);
        double duration;
        Mood next;
        double nextTimerMin, nextTimerMax;
        std::optional<std::string_view> message;
    };
    // Taps carry their own times, unrelated to the life's clock: one startles, three close
    // together annoy and five start the puff. The time limits of a chase and a wander are divided
    // by the movement scale, which counts as at least 0.1, so a scale of 0 gives 10 / 0.1 = 100 s
    // and 25 / 0.1 = 250 s instead of a division by zero.
    const Case cases[] = {
        {"arriving", [](PetLife& l) { l.emerge(); }, 1.45, Mood::idle, 2.5, 2.5,
         "Hi! I\u2019m here with you."},
        {"attacking",
         [](PetLife& l) {
             for (int i = 0; i < 5; ++i)
                 l.tap(100 + i * 0.1);
         },
         2.8, Mood::idle, 2.5, 2.5, "Gentle pats, please. \u2661"},
        {"startled", [](PetLife& l) { l.tap(5); }, 0.65, Mood::idle, 2, 5, std::nullopt},
        {"annoyed",
         [](PetLife& l) {
             for (int i = 0; i < 3; ++i)
                 l.tap(5 + i * 0.1);
         },
         1.4, Mood::idle, 2, 5, std::nullopt},
        {"petted", [](PetLife& l) { l.pet(); }, 2.5, Mood::idle, 2, 5, std::nullopt},
        {"put down",
         [](PetLife& l) {
             l.pickUp();
             l.putDown();
         },
         2.5, Mood::idle, 2, 5, std::nullopt},
        {"calming", [](PetLife& l) { l.calm(); }, 30, Mood::idle, 2, 5, std::nullopt},
        {"chase timeout",
         [](PetLife& l) {
             l.movementScale = 0; // never gets there; time limit 10 / 0.1 s
             l.feed(0.9);
         },
         100, Mood::idle, 2, 5, std::nullopt},
        {"wander timeout",
         [](PetLife& l) {
             l.movementScale = 0; // never gets there; time limit 25 / 0.1 s
             l.step(0, false);    // the overdue first idle timer starts the wander
         },
         250, Mood::idle, 2, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 10 s leaves the first idle timer overdue. Each way in has to set its own
        // deadline from the current time, or its mood would end on the very next step.
        PetLife life = PetLife().posedAt(10, 0);
        c.enter(life);
        const Mood mood = life.mood();
        const double entered = life.time();
        const double deadline = life.deadline();
        // The limit of 400 s leaves room for the longest case, the wander of 250 s.
        ASSERT_TRUE(stepUntilMoodChanges(life, 400));
        EXPECT_NEAR(deadline - entered, c.duration, 1e-9);
        EXPECT_GE(life.time(), deadline);
        // Together with the line above: the mood ends on the first frame at or after the deadline,
        // neither earlier nor a frame too late.
        EXPECT_LT(life.time(), deadline + frame);
        EXPECT_EQ(life.mood(), c.next) << PetLife::rawValue(mood);
        EXPECT_GE(life.deadline() - life.time(), c.nextTimerMin);
        EXPECT_LE(life.deadline() - life.time(), c.nextTimerMax);
        // After a chase that ran out of time the treat must be gone too, or it would lie there
        // with no pet on its way to it.
        EXPECT_FALSE(life.treat);
        if (c.message) {
            EXPECT_EQ(life.message, *c.message);
        }
    }
}

TEST(PetLifeStep, AfterThePuffThePetFacesTheViewer)
{
    PetLife life;
    // Without the period of facing the viewer an idle pet turned this way would show idleLeft, so
    // idleFront below proves that the period is in force.
    life.facingLeft = true;
    for (int i = 0; i < 5; ++i)
        life.tap(50 + i * 0.2);
    ASSERT_TRUE(stepUntilMoodChanges(life));
    EXPECT_EQ(life.frontUntil(), life.time() + 2.5);
    EXPECT_EQ(life.messageUntil, life.time() + 3);
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "idleFront");
    stepFor(life, 2.49);
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "idleFront");
}

TEST(PetLifeStep, PlayInPlacePouncesWhereThePetStands)
{
    // Either flag leads from stalking straight to the pounce, without the chase in between. Both
    // ways have to pass through the same stages and timers.
    for (const bool direct : {false, true}) {
        PetLife life;
        life.position = 0.3;
        if (direct)
            life.play(false, true);
        else
            life.play(true, false);
        // Read before the pounce so that the half-way point and the landing can be checked against
        // it.
        const double target = life.target();
        ASSERT_TRUE(stepUntilMoodChanges(life));
        EXPECT_EQ(life.mood(), Mood::pouncing);
        EXPECT_EQ(life.pounceStart(), 0.3);
        EXPECT_NEAR(life.time(), 0.75, frame);
        stepFor(life, 0.275);
        // Half of the 0.55 s flight covers half of the way. The wider tolerance allows for the
        // frames not falling exactly on 0.275 s.
        EXPECT_NEAR(life.position, 0.3 + 0.5 * (target - 0.3), 0.02);
        ASSERT_TRUE(stepUntilMoodChanges(life));
        EXPECT_EQ(life.mood(), Mood::batting);
        EXPECT_EQ(life.position, target);
        EXPECT_EQ(life.message, "Caught it!");
        EXPECT_EQ(life.messageUntil, life.time() + 1);
        EXPECT_TRUE(life.toy);
        ASSERT_TRUE(stepUntilMoodChanges(life));
        EXPECT_EQ(life.mood(), Mood::grooming);
        // The toy stays for the whole batting stage and disappears when grooming begins. If it
        // stayed longer, toyLift() and the views would still have one to show.
        EXPECT_FALSE(life.toy);
        EXPECT_EQ(life.deadline(), life.time() + 3.2);
        ASSERT_TRUE(stepUntilMoodChanges(life));
        EXPECT_EQ(life.mood(), Mood::idle);
        EXPECT_GE(life.deadline() - life.time(), 3);
        EXPECT_LE(life.deadline() - life.time(), 7);
    }
}

TEST(PetLifeStep, ReachingTheToyPouncesFromTheToyItself)
{
    PetLife life;
    life.play();
    ASSERT_TRUE(stepUntilMoodChanges(life));
    ASSERT_EQ(life.mood(), Mood::playChasing);
    EXPECT_EQ(life.deadline(), life.time() + 12);
    ASSERT_TRUE(stepUntilMoodChanges(life));
    ASSERT_EQ(life.mood(), Mood::pouncing);
    // A chase that arrives puts the pet on the toy before the pounce begins, so the flight starts
    // and ends at the same place.
    EXPECT_EQ(life.position, life.target());
    EXPECT_EQ(life.pounceStart(), life.target());
    EXPECT_NEAR(life.target(), 0.532, 1e-12);
    stepFor(life, 0.3);
    EXPECT_EQ(life.position, life.target()); // a flight of zero length
}

TEST(PetLifeStep, AToyChaseThatTimesOutPouncesFromWhereThePetStands)
{
    PetLife life;
    life.movementScale = 0; // cannot move; the chase ends after 12 / 0.1 s
    life.play();
    ASSERT_TRUE(stepUntilMoodChanges(life));
    // With a scale of 0 the 12 s limit becomes 120 s, more than the usual wait, so a longer one is
    // given here.
    ASSERT_TRUE(stepUntilMoodChanges(life, 200));
    ASSERT_EQ(life.mood(), Mood::pouncing);
    EXPECT_EQ(life.pounceStart(), 0.45);
    const double start = life.time();
    // One single step from the start of the pose lands exactly in the middle of the flight, which
    // allows a much tighter tolerance than stepping by frames. With a target of 0.532 the pet
    // would be at 0.45 + 0.5 * 0.082 = 0.491. The flight follows the pose time, so a movement
    // scale of 0 does not hold it back.
    life.step(0.275, false); // half-way: smooth(0.5) = 0.5
    EXPECT_NEAR(life.poseTime(), 0.275, 1e-12);
    EXPECT_NEAR(life.position, 0.45 + 0.5 * (life.target() - 0.45), 1e-12);
    ASSERT_TRUE(stepUntilMoodChanges(life));
    EXPECT_EQ(life.mood(), Mood::batting);
    EXPECT_EQ(life.position, life.target());
    EXPECT_NEAR(life.time() - start, 0.55, frame);
}
