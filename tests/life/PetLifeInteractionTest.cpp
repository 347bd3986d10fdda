/*
 * Drives a PetLife through one user interaction at a time and compares the mood, timers, message
 * and positions it leaves behind with exact values. Timers are checked as offsets from the life's
 * own time(), so most tests first step the life to move that clock off zero. Tap times are
 * different: the caller passes them in, and they are compared only with each other. Where an
 * operation must do nothing, the life's JSON trace is taken before and after and the two must
 * match.
 */
#include "LifeTestSupport.h"
#include "LifeTrace.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using Mood = PetLife::Mood;
using namespace LifeTestSupport;

namespace {

// NaN compares false with everything, so a range check built from plain comparisons can let it
// through. The tables below expect it to end at the lower limit: 0.06 for a position, 0 for a
// radius, 5 for a nap delay.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A life that has lived a little: awake, with a treat on the way and a reminder clock running.
PetLife livedLife()
{
    PetLife life;
    stepFor(life, 3.0, true);
    // The treat goes out about 3 s into the life, so a timer stored without adding time() would
    // not match the expectations of the tests that start here.
    life.feed(0.2);
    stepFor(life, 0.5, true);
    return life;
}

} // namespace

TEST(PetLifeTap, FiveQuickTapsEndInAPlayfulPuff)
{
    // One row per tap. `timer` and `messageTime` are offsets from the life's time at that tap, and
    // `taps` is how many taps are still remembered afterwards.
    struct Expected {
        Mood mood;
        std::string_view message;
        double timer;
        double messageTime;
        std::size_t taps;
    };
    // The reaction follows the number of remembered taps: one or two startle, three or four annoy,
    // and the fifth sets off the puff and empties the list, hence 0 in the last row.
    const Expected expected[] = {
        {Mood::startled, "Hey! That tickles!", 0.65, 1.4, 1},
        {Mood::startled, "Hey! That tickles!", 0.65, 1.4, 2},
        {Mood::annoyed, "Hey! Be gentle!", 1.4, 1.4, 3},
        {Mood::annoyed, "Hey! Be gentle!", 1.4, 1.4, 4},
        {Mood::attacking, "Puff! Gentle pats, please.", 2.8, 2.8, 0},
    };
    PetLife life = livedLife();
    // The tap clock starts far from the life's own time, which is about 3.5 s here. The five taps
    // run from 5000 to 5002, so all of them fit into the 3 s window.
    double uptime = 5000;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.taps);
        life.tap(uptime);
        EXPECT_EQ(life.mood(), e.mood);
        EXPECT_EQ(life.poseTime(), 0);
        EXPECT_EQ(life.message, e.message);
        EXPECT_EQ(life.deadline(), life.time() + e.timer);
        EXPECT_EQ(life.messageUntil, life.time() + e.messageTime);
        EXPECT_EQ(life.recentTaps().size(), e.taps);
        EXPECT_FALSE(life.treat);
        // Shorter than the shortest timer in the table (0.65 s), so each mood is still running
        // when the next tap comes. After the fifth tap it leaves about 2.6 s of puff for the check
        // below.
        stepFor(life, 0.2);
        uptime += 0.5;
    }
    const PetLife puffing = life;
    life.tap(uptime);
    EXPECT_EQ(LifeTrace::json(life), LifeTrace::json(puffing)); // ignored during the puff
}

TEST(PetLifeTap, RepeatedReactionRestartsItsAnimation)
{
    PetLife life;
    life.tap(10);
    // Less than the startled timer of 0.65 s, so the second tap arrives while the first reaction
    // is still playing.
    stepFor(life, 0.3);
    ASSERT_EQ(life.mood(), Mood::startled);
    ASSERT_GT(life.poseTime(), 0);
    life.tap(10.3);
    EXPECT_EQ(life.mood(), Mood::startled);
    EXPECT_EQ(life.poseTime(), 0);
}

TEST(PetLifeTap, OnlyTapsInsideTheWindowCount)
{
    struct Case {
        const char* name;
        std::vector<double> taps;
        std::vector<double> kept;
        Mood mood;
    };
    // A tap is kept if it is no later than the newest one and at most 3 s older. In the last row
    // the newest is 14.2, so everything before 11.2 goes and 11.5 stays. Five taps were made, but
    // two remain, so the pet is startled rather than puffing.
    const Case cases[] = {
        {"3.5 s apart", {10, 13.5}, {13.5}, Mood::startled},
        {"exactly 3 s apart", {10, 13}, {10, 13}, Mood::startled},
        {"clock moved back", {10, 11, 9.5}, {9.5}, Mood::startled},
        {"same moment", {10, 10, 10}, {10, 10, 10}, Mood::annoyed},
        {"old ones expire", {10, 10.5, 11, 11.5, 14.2}, {11.5, 14.2}, Mood::startled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PetLife life;
        for (const double t : c.taps)
            life.tap(t);
        const auto kept = life.recentTaps().values();
        // The life is never stepped between the taps, so the kept list depends on the passed times
        // alone.
        EXPECT_EQ(std::vector<double>(kept.begin(), kept.end()), c.kept);
        EXPECT_EQ(life.mood(), c.mood);
    }
}

TEST(PetLifeTap, TappingASleepingPetWakesIt)
{
    PetLife life;
    // Builds up visible awake time, so the reminder check at the end cannot pass with a value
    // counted from zero.
    stepFor(life, 100, true, 0.5);
    life.nap();
    stepFor(life, 10, true, 0.5);
    life.tap(3);
    EXPECT_EQ(life.mood(), Mood::startled);
    EXPECT_EQ(life.message, "Hey! That tickles!");
    EXPECT_EQ(life.nextReminder(), life.visibleAwakeTime() + 900); // the wake-up reset it
}

TEST(PetLifeTap, ArrivingOrPuffingPetsIgnoreTapsAndPickUps)
{
    PetLife arriving;
    arriving.emerge();
    PetLife puffing;
    // Five taps within 0.4 s, enough to start the puff.
    for (int i = 0; i < 5; ++i)
        puffing.tap(i * 0.1);
    for (PetLife* life : {&arriving, &puffing}) {
        const std::string before = LifeTrace::json(*life);
        // At 20 the earlier taps are long outside the window, so a tap that was accepted would
        // startle the pet and change the trace. Only the mood holds it back.
        life->tap(20);
        life->pickUp();
        EXPECT_EQ(LifeTrace::json(*life), before);
    }
}

TEST(PetLifeInteraction, TheseOperationsForgetTheTaps)
{
    struct Case {
        const char* name;
        std::function<void(PetLife&)> operation;
        bool forgets;
    };
    // The pet is awake and not held when the operation runs, so the wake, carry and putDown rows
    // cover only those cases. The step row shows that taps do not expire as the life's time
    // passes; only a newer tap pushes them out.
    const Case cases[] = {
        {"pickUp", [](PetLife& l) { l.pickUp(); }, true},
        {"emerge", [](PetLife& l) { l.emerge(); }, true},
        {"play", [](PetLife& l) { l.play(); }, true},
        {"pet", [](PetLife& l) { l.pet(); }, true},
        {"feed", [](PetLife& l) { l.feed(); }, true},
        {"calm", [](PetLife& l) { l.calm(); }, true},
        {"nap", [](PetLife& l) { l.nap(); }, true},
        {"wake", [](PetLife& l) { l.wake(); }, false},
        {"carry", [](PetLife& l) { l.carry(0.3); }, false},
        {"putDown", [](PetLife& l) { l.putDown(); }, false},
        {"settleNear", [](PetLife& l) { l.settleNear(0.3); }, false},
        {"step", [](PetLife& l) { stepFor(l, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PetLife life;
        life.tap(1);
        life.tap(2);
        c.operation(life);
        EXPECT_EQ(life.recentTaps().size(), c.forgets ? 0u : 2u);
    }
}

TEST(PetLifeInteraction, FeedDropsTheTreatWithinTheRange)
{
    struct Case {
        double position;
        std::optional<double> at;
        double treat;
        bool facingLeft;
        bool turns;
    };
    // Without a drop position the treat lands at 0.8 for a pet left of 0.5, and at 0.2 from 0.5
    // on. A given position is clamped to 0.06...0.94, so 0.01 becomes 0.06 and 2.0 becomes 0.94.
    const Case cases[] = {
        {0.3, std::nullopt, 0.8, false, false}, // the far side
        {0.5, std::nullopt, 0.2, true, true},   {0.7, std::nullopt, 0.2, true, true},
        {0.5, 0.01, 0.06, true, true},          {0.5, 2.0, 0.94, false, false},
        {0.5, 0.5, 0.5, false, false},       // on the spot: no turn
        {0.5, notANumber, 0.06, true, true}, // a broken drop position still lands on the track
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PetLife life = livedLife();
        life.position = c.position;
        life.facingLeft = false;
        // Set by hand so that feeding has a toy to take away.
        life.toy = 0.4;
        const double turningBefore = life.turningUntil();
        life.feed(c.at);
        EXPECT_EQ(life.mood(), Mood::chasing);
        EXPECT_EQ(life.treat, c.treat);
        EXPECT_EQ(life.target(), c.treat);
        EXPECT_FALSE(life.toy);
        EXPECT_EQ(life.facingLeft, c.facingLeft);
        // The 0.08 s turn starts only if the facing really changes. Each case begins facing right,
        // so only a treat to the left starts one; otherwise the old value must survive.
        EXPECT_EQ(life.turningUntil(), c.turns ? life.time() + 0.08 : turningBefore);
        EXPECT_EQ(life.travelSpeed(), 0);
        EXPECT_EQ(life.deadline(), life.time() + 10);
        EXPECT_EQ(life.message, "A treat for me?");
        EXPECT_EQ(life.messageUntil, life.time() + 3);
    }
}

TEST(PetLifeInteraction, FeedTimeLimitFollowsTheMovementScale)
{
    // The limit is 10 s divided by the scale, with the scale held at 0.1 or more: 0.5 gives 20 s,
    // while 0.05 and -3 both give 100 s. Without that floor a negative scale would put the
    // deadline in the past.
    for (const auto& [scale, limit] :
         {std::pair{1.0, 10.0}, {2.0, 5.0}, {0.5, 20.0}, {0.05, 100.0}, {-3.0, 100.0}}) {
        PetLife life;
        life.movementScale = scale;
        life.feed(0.9);
        // The life has not been stepped, so its time is 0 and the deadline equals the limit
        // itself.
        EXPECT_DOUBLE_EQ(life.deadline(), limit) << scale;
    }
}

TEST(PetLifeInteraction, PlayThrowsTheToyAheadOfThePet)
{
    struct Case {
        double position;
        bool inPlace;
        double toy;
        double target;
        bool facingLeft;
    };
    // The toy lands 0.1 away, to the right up to 0.64 and to the left from 0.65, whichever way the
    // pet was facing. The target stops 0.018 short of it: from 0.64 the toy is at 0.74 and the
    // target at 0.722. In place, both are the pet's own position.
    const Case cases[] = {
        {0.9, false, 0.8, 0.818, true},   {0.64, false, 0.74, 0.722, false},
        {0.65, false, 0.55, 0.568, true}, {0.06, false, 0.16, 0.142, false},
        {0.3, true, 0.3, 0.3, true}, // in place: facing unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PetLife life = livedLife();
        life.position = c.position;
        life.facingLeft = true;
        const double turningBefore = life.turningUntil();
        life.play(c.inPlace, !c.inPlace);
        EXPECT_EQ(life.mood(), Mood::stalking);
        EXPECT_EQ(life.poseTime(), 0);
        ASSERT_TRUE(life.toy);
        EXPECT_NEAR(*life.toy, c.toy, 1e-12);
        EXPECT_NEAR(life.target(), c.target, 1e-12);
        EXPECT_EQ(life.facingLeft, c.facingLeft);
        // Unlike feeding, play flips the facing without starting the turn timer.
        EXPECT_EQ(life.turningUntil(), turningBefore);
        EXPECT_FALSE(life.treat);
        EXPECT_EQ(life.stationaryPlay(), c.inPlace);
        EXPECT_EQ(life.directPouncePlay(), !c.inPlace);
        EXPECT_EQ(life.deadline(), life.time() + 0.75);
        EXPECT_EQ(life.message, "What's that?");
        EXPECT_EQ(life.messageUntil, life.time() + 1.2);
    }
}

TEST(PetLifeInteraction, SettleNearKeepsItsArgumentsSane)
{
    struct Case {
        double x, radius, napAfter;
        double position, homeRadius, autoNapAfter;
    };
    // A negative radius becomes 0 and a nap delay under 5 s becomes 5, so 4.9 is raised too.
    const Case cases[] = {
        {0.5, -1, 2, 0.5, 0, 5},
        {0.3, 0.045, 90, 0.3, 0.045, 90},
        {2, 0.1, 5, 0.94, 0.1, 5},
        {-1, 0, 4.9, 0.06, 0, 5},
        {notANumber, notANumber, notANumber, 0.06, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        PetLife life = livedLife();
        const Mood mood = life.mood();
        life.settleNear(c.x, c.radius, c.napAfter);
        EXPECT_EQ(life.position, c.position);
        EXPECT_EQ(life.target(), c.position);
        EXPECT_EQ(life.homePosition(), c.position);
        EXPECT_EQ(life.travelSpeed(), 0);
        EXPECT_EQ(life.homeRadius(), c.homeRadius);
        EXPECT_EQ(life.autoNapAfter(), c.autoNapAfter);
        EXPECT_EQ(life.nextAutoNap(), life.time() + c.autoNapAfter);
        // Settling replaces the position and target but leaves the current mood running.
        EXPECT_EQ(life.mood(), mood);
    }
    PetLife defaults;
    defaults.settleNear(0.5);
    EXPECT_EQ(defaults.homeRadius(), 0.045);
    EXPECT_EQ(defaults.autoNapAfter(), 90);
}

TEST(PetLifeInteraction, CarryingOnlyMovesAHeldPet)
{
    PetLife life = livedLife();
    const std::string before = LifeTrace::json(life);
    life.carry(0.3);
    life.putDown();
    EXPECT_EQ(LifeTrace::json(life), before);

    // Picking up does not touch the deadline. A carried pet has no timer, so the old value just
    // stands until putDown() sets a new one.
    const double deadline = life.deadline();
    life.pickUp();
    EXPECT_EQ(life.mood(), Mood::carried);
    EXPECT_EQ(life.message, "Wheee! \u2661");
    // An hour, so that the bubble does not run out during an ordinary hold.
    EXPECT_EQ(life.messageUntil, life.time() + 3600);
    EXPECT_EQ(life.deadline(), deadline);
    EXPECT_FALSE(life.treat);
    for (const auto& [x, position] : {std::pair{0.3, 0.3}, {2.0, 0.94}, {-5.0, 0.06}, {notANumber, 0.06}}) {
        life.carry(x);
        EXPECT_EQ(life.position, position) << x;
    }
    life.putDown();
    EXPECT_EQ(life.mood(), Mood::petted);
    EXPECT_EQ(life.deadline(), life.time() + 2.5);
    EXPECT_EQ(life.message, "Again, please! \u2661");
    EXPECT_EQ(life.messageUntil, life.time() + 2.5);
}

TEST(PetLifeInteraction, PickingUpResetsTheAutomaticNap)
{
    PetLife life;
    life.settleNear(0.5, 0.045, 20);
    stepFor(life, 10);
    life.pickUp();
    // Settling at time 0 made the nap due at 20; picking up at about 10 moves it to about 30.
    EXPECT_EQ(life.nextAutoNap(), life.time() + 20);
}

TEST(PetLifeInteraction, EmergeHidesTheBubbleAndRestartsTheReveal)
{
    PetLife life = livedLife();
    // In-place play leaves both a toy and the stationary flag for emerge() to clear.
    life.play(true, false);
    life.emerge();
    EXPECT_EQ(life.mood(), Mood::arriving);
    EXPECT_FALSE(life.bubble());
    EXPECT_FALSE(life.stationaryPlay());
    EXPECT_FALSE(life.toy);
    EXPECT_EQ(life.deadline(), life.time() + 1.45);
    EXPECT_EQ(life.frontUntil(), life.deadline() + 2.5);
    stepFor(life, 0.5);
    life.emerge(); // again while arriving: the reveal starts over
    EXPECT_EQ(life.poseTime(), 0);
    EXPECT_EQ(life.deadline(), life.time() + 1.45);
}

TEST(PetLifeInteraction, WakeChangesOnlyASleepingPet)
{
    PetLife life = livedLife();
    life.settleNear(0.5, 0.045, 30);
    // Uses up part of the 30 s nap delay, so the reset made by wake() shows even though the pet is
    // already awake.
    stepFor(life, 3.0, true);
    const PetLife awake = life;
    life.wake();
    EXPECT_EQ(life.mood(), awake.mood());
    EXPECT_EQ(life.message, awake.message);
    EXPECT_EQ(life.nextAutoNap(), life.time() + 30); // always reset

    life.nap();
    EXPECT_EQ(life.mood(), Mood::sleeping);
    EXPECT_EQ(life.message, "Resting. I\u2019m still here.");
    EXPECT_EQ(life.messageUntil, life.time() + 5);
    EXPECT_EQ(life.deadline(), awake.deadline()); // no timer while asleep
    stepFor(life, 20);
    life.wake();
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_EQ(life.deadline(), life.time() + 2);
    EXPECT_EQ(life.message, "Good morning!");
    EXPECT_EQ(life.messageUntil, life.time() + 3);
    EXPECT_EQ(life.nextReminder(), life.visibleAwakeTime() + 900);
}

TEST(PetLifeInteraction, PetStrokesAwayTreatToyAndTaps)
{
    PetLife life = livedLife();
    life.nap();
    // Toy and treat are set directly after the nap, so that pet() finds both, a combination that
    // feeding and playing do not leave.
    life.toy = 0.5;
    life.treat = 0.4;
    life.pet();
    EXPECT_EQ(life.mood(), Mood::petted);
    EXPECT_FALSE(life.treat);
    EXPECT_FALSE(life.toy);
    EXPECT_EQ(life.message, "That feels nice! \u2661");
    EXPECT_EQ(life.messageUntil, life.time() + 2.5);
    EXPECT_EQ(life.deadline(), life.time() + 2.5);
}

TEST(PetLifeInteraction, CalmPausesHandOutTheRemindersInTurn)
{
    PetLife life;
    stepFor(life, 50, true, 0.5);
    // Each round steps only 5 s of the 30 s pause, so the second and third calm() interrupt a
    // running one. Each must restart the pause and take the next reminder.
    for (int i = 0; i < 3; ++i) {
        life.calm();
        EXPECT_EQ(life.mood(), Mood::calming);
        EXPECT_EQ(life.poseTime(), 0);
        EXPECT_EQ(life.calmStartedAt(), life.time());
        EXPECT_EQ(life.deadline(), life.time() + 30);
        EXPECT_EQ(life.calmClosingMessage(), reminders[i]);
        EXPECT_EQ(life.message, reminders[i]);
        EXPECT_EQ(life.messageUntil, life.time() + 30);
        EXPECT_EQ(life.reminderIndex(), i + 1);
        EXPECT_EQ(life.nextReminder(), life.visibleAwakeTime() + 900);
        // Early in the pause the bubble shows a guiding line instead of `message`, which already
        // holds the reminder.
        EXPECT_EQ(life.bubble(), "Relax your shoulders.");
        stepFor(life, 5, true, 0.5);
    }
    // With the 5 s from the last round this makes 25 s, still inside the pause, and by then the
    // bubble has switched to the closing reminder.
    stepFor(life, 20, true, 0.5); // 25 s into the third pause
    EXPECT_EQ(life.bubble(), reminders[2]);
}
