/*
 * Pins down the state a PetLife starts with and the rules for changing it directly: moods, names,
 * the wandering switch, the random sequence and posing. Several tests rely on a fresh life being
 * fully determined, with seed 42 and a first timer at 2 s, so exact numbers can be expected after
 * a few steps. The compile-time check on copying means that members such as std::string cannot be
 * added to the life. Tests that need two outcomes from one state simply copy the life and change
 * the copy.
 */
#include "LifeTestSupport.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using Mood = PetLife::Mood;
using namespace LifeTestSupport;

// The views receive a copy of the life every frame.
static_assert(std::is_trivially_copyable_v<PetLife>);

// Other tests build on these numbers, for instance the start at 0.45, the first timer at 2 s and
// the first reminder at 900 s. A changed default therefore shows up here first and then in their
// worked values.
TEST(PetLifeState, FreshLifeHasTheInitialValues)
{
    const PetLife life;
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_EQ(life.position, 0.45);
    EXPECT_FALSE(life.facingLeft);
    EXPECT_EQ(life.time(), 0);
    EXPECT_EQ(life.poseTime(), 0);
    EXPECT_EQ(life.gaitPhase, 0);
    EXPECT_FALSE(life.treat);
    EXPECT_FALSE(life.toy);
    EXPECT_EQ(life.pounceStart(), 0);
    EXPECT_EQ(life.message, "Hi! I'm on your team.");
    EXPECT_EQ(life.messageUntil, 8);
    EXPECT_EQ(life.deadline(), 2);
    EXPECT_EQ(life.target(), 0.7);
    EXPECT_EQ(life.travelSpeed(), 0);
    EXPECT_EQ(life.frontUntil(), 0);
    EXPECT_EQ(life.nextReminder(), 900);
    EXPECT_EQ(life.visibleAwakeTime(), 0);
    EXPECT_EQ(life.reminderIndex(), 0);
    EXPECT_EQ(life.calmStartedAt(), 0);
    EXPECT_EQ(life.calmClosingMessage(), "A bug isn’t your worth.");
    EXPECT_TRUE(life.recentTaps().empty());
    EXPECT_EQ(life.seed(), 42u);
    EXPECT_FALSE(life.homePosition());
    EXPECT_EQ(life.homeRadius(), 0);
    EXPECT_FALSE(life.autoNapAfter());
    // Infinity stands for no automatic nap: the clock cannot reach it, so no separate flag is
    // needed. The sign is checked because negative infinity would count as long overdue.
    EXPECT_TRUE(std::isinf(life.nextAutoNap()) && life.nextAutoNap() > 0);
    EXPECT_FALSE(life.stationaryPlay());
    EXPECT_FALSE(life.directPouncePlay());
    EXPECT_TRUE(life.gentleReminders);
    EXPECT_TRUE(life.wanderingEnabled());
    EXPECT_EQ(life.movementScale, 1);
    EXPECT_EQ(life.turningUntil(), 0);
    EXPECT_EQ(life.bubble(), "Hi! I'm on your team.");
}

TEST(PetLifeState, MoodsHaveTheirNamesAndStatusTexts)
{
    struct Case {
        Mood mood;
        std::string_view name;
        std::string_view description;
    };
    const Case cases[] = {
        {Mood::idle, "idle", "Taking a little breather"},
        {Mood::wandering, "wandering", "Exploring nearby"},
        {Mood::happy, "happy", "Happy to be with you"},
        {Mood::chasing, "chasing", "A treat! Coming!"},
        {Mood::eating, "eating", "Nom nom. Thank you!"},
        {Mood::sleeping, "sleeping", "Dreaming of warm naps"},
        {Mood::calming, "calming", "A quiet moment together"},
        {Mood::petted, "petted", "Loving those head pats"},
        {Mood::carried, "carried", "Going for a little ride!"},
        {Mood::arriving, "arriving", "Peeking out of my box!"},
        {Mood::startled, "startled", "Hey! That tickles!"},
        {Mood::annoyed, "annoyed", "Getting annoyed \u2014 try a gentle stroke"},
        {Mood::attacking, "attacking", "Fluffing up for a playful puff!"},
        {Mood::stalking, "stalking", "Watching my toy\u2026"},
        {Mood::playChasing, "playChasing", "Chasing a little toy"},
        {Mood::pouncing, "pouncing", "Pounce!"},
        {Mood::batting, "batting", "Caught it! One more paw tap"},
        {Mood::grooming, "grooming", "Washing my paws and whiskers"},
    };
    // A new mood without a row here stops the build, so it cannot be added without its name and
    // status text being tested.
    static_assert(std::size(cases) == PetLife::moodCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(PetLife::rawValue(c.mood), c.name);
        // The lookup has to be the exact reverse of rawValue(), so each name is sent both ways.
        EXPECT_EQ(PetLife::moodFromRawValue(c.name), c.mood);
        PetLife life;
        life.setMood(c.mood);
        EXPECT_EQ(life.description(), c.description);
    }
}

TEST(PetLifeState, MoodNamesMustMatchExactly)
{
    // Near misses: wrong capitals, nothing at all, a trailing space, and the beginning of a longer
    // name. None of them may fall back to some default mood.
    for (const std::string_view raw : {"PlayChasing", "", "idle ", "playchasing", "sleep"})
        EXPECT_FALSE(PetLife::moodFromRawValue(raw)) << raw;
}

TEST(PetLifeState, MoodChangeRestartsThePoseOnlyWhenTheMoodDiffers)
{
    PetLife life;
    // One second is well short of the first idle timer at 2 s, so the pet is still idle and its
    // pose has aged.
    stepFor(life, 1.0);
    ASSERT_GT(life.poseTime(), 0);
    const double before = life.poseTime();
    life.setMood(Mood::idle);
    EXPECT_EQ(life.poseTime(), before);
    life.setMood(Mood::happy);
    EXPECT_EQ(life.poseTime(), 0);
}

TEST(PetLifeState, LeavingTheMovingMoodsStopsThePet)
{
    PetLife life;
    life.feed(0.9);
    // The treat lies ahead of a pet that faces right, so there is no turn to wait for and half a
    // second is enough to pick up speed.
    stepFor(life, 0.5);
    ASSERT_EQ(life.mood(), Mood::chasing);
    ASSERT_GT(life.travelSpeed(), 0);

    // A copy is used so that the moving life is still available for the last check, where it
    // stops.
    PetLife again = life;
    again.setMood(Mood::chasing); // same moving mood: keeps its speed
    EXPECT_EQ(again.travelSpeed(), life.travelSpeed());
    again.setMood(Mood::wandering); // another moving mood: keeps its speed too
    EXPECT_EQ(again.travelSpeed(), life.travelSpeed());

    life.setMood(Mood::idle);
    EXPECT_EQ(life.travelSpeed(), 0);
}

TEST(PetLifeState, TurningWanderingOffSendsOnlyAWanderingPetHome)
{
    PetLife life;
    stepFor(life, 2.5); // the first idle timer starts a wander (seed 42 draws 0.568)
    ASSERT_EQ(life.mood(), Mood::wandering);
    life.setWanderingEnabled(false);
    EXPECT_EQ(life.mood(), Mood::idle);
    // The wander's own time limit is replaced, otherwise the pet would stand idle until that much
    // later moment.
    EXPECT_EQ(life.deadline(), life.time() + 2);
    EXPECT_EQ(life.poseTime(), 0);
    EXPECT_EQ(life.travelSpeed(), 0);

    PetLife chasing;
    chasing.feed(0.9);
    stepFor(chasing, 0.3);
    // Kept to show that the switch leaves the timer of a chasing pet alone, whether it is turned
    // off or on again.
    const double deadline = chasing.deadline();
    chasing.setWanderingEnabled(false);
    EXPECT_EQ(chasing.mood(), Mood::chasing);
    EXPECT_EQ(chasing.deadline(), deadline);

    chasing.setWanderingEnabled(true);
    EXPECT_EQ(chasing.mood(), Mood::chasing);
    EXPECT_EQ(chasing.deadline(), deadline);
}

TEST(PetLifeState, FirstRandomDrawFromSeed42)
{
    // With wandering off, the first idle timer draws exactly once: 0.568 is no grooming, so it only
    // checks again 2 s later.
    PetLife life;
    life.setWanderingEnabled(false);
    // Steps of 0.5 s add up without rounding, so the fourth one reaches 2 s exactly. The seed is
    // unchanged after three steps, which shows that no random number is drawn before a timer runs
    // out, and that a timer is due at its exact second.
    life.step(0.5, false);
    life.step(0.5, false);
    life.step(0.5, false);
    EXPECT_EQ(life.seed(), 42u);
    life.step(0.5, false);
    EXPECT_EQ(life.time(), 2);
    EXPECT_EQ(life.seed(), 10481999410520546993u);
    EXPECT_EQ(life.mood(), Mood::idle);
    EXPECT_EQ(life.deadline(), 4);
}

TEST(PetLifeState, FirstWanderTargetComesFromTheSecondDraw)
{
    PetLife life;
    // The idle timer draws once to choose between grooming and wandering and once more for the
    // place. The second draw gives 0.08 + 0.84 * 0.2255, about 0.269, to the left of the pet. The
    // turn then takes 0.08 s and the wander may last 25 s, hence 2.08 and 27 below.
    stepFor(life, 2.0, false, 0.5);
    EXPECT_EQ(life.seed(), 4159066171780167020u);
    EXPECT_EQ(life.mood(), Mood::wandering);
    EXPECT_DOUBLE_EQ(life.target(), 0.08 + 0.84 * 0.22546342894775132);
    EXPECT_TRUE(life.facingLeft); // 0.45 lies right of the target
    EXPECT_EQ(life.turningUntil(), 2.08);
    EXPECT_EQ(life.deadline(), 27);
}

TEST(PetLifeState, PosingSetsOnlyTheClocks)
{
    PetLife life;
    life.feed(0.8);
    // One second into a chase most fields differ from their defaults, so a field lost by posedAt()
    // would be noticed.
    stepFor(life, 1.0, false, 0.5);
    const PetLife posed = life.posedAt(40, 2.5);
    EXPECT_EQ(posed.time(), 40);
    EXPECT_EQ(posed.poseTime(), 2.5);
    EXPECT_EQ(life.time(), 1.0) << "the original is a value, left as it was";
    EXPECT_EQ(posed.mood(), life.mood());
    EXPECT_EQ(posed.position, life.position);
    EXPECT_EQ(posed.gaitPhase, life.gaitPhase);
    EXPECT_EQ(posed.treat, life.treat);
    EXPECT_EQ(posed.deadline(), life.deadline());
    EXPECT_EQ(posed.travelSpeed(), life.travelSpeed());
    EXPECT_EQ(posed.messageUntil, life.messageUntil);
    EXPECT_EQ(posed.seed(), life.seed());

    // The simulation goes on from the chosen moment: a deadline long past runs out on the next step.
    PetLife later = PetLife().posedAt(100, 0);
    later.setWanderingEnabled(false);
    later.step(0.01, false);
    EXPECT_DOUBLE_EQ(later.time(), 100.01);
    EXPECT_GT(later.deadline(), 100);
}
