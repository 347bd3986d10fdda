/*
 * Checks the read-only questions a PetLife answers for its views: prompts, speech bubble, mood
 * flags, animation keys, body curves and the sprite clock. Most tests build a life through posed()
 * or calmFor(), which place it at a chosen moment without stepping, so each table row depends on
 * the mood and the clocks it names. A few tests use stepFor() or a real interaction instead,
 * because turning, facing the viewer and pouncing in place depend on state that a mood alone does
 * not set. Curve results are compared with small tolerances, while texts and flags must match
 * exactly.
 */
#include "LifeTestSupport.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Mood = PetLife::Mood;
using namespace LifeTestSupport;

namespace {

constexpr double pi = std::numbers::pi;

// A life in `mood` whose pose has lasted `poseTime` seconds.
PetLife posed(Mood mood, double poseTime, bool facingLeft = false)
{
    PetLife life;
    life.setMood(mood);
    life.facingLeft = facingLeft;
    // At 100 s the turn and viewer-facing times of a fresh life, both 0, are long past, so they
    // cannot replace the side view. Only poseTime then drives the curves.
    return life.posedAt(100, poseTime);
}

// A calm pause `elapsed` seconds old.
PetLife calmFor(double elapsed)
{
    PetLife life;
    // The pause starts at time 0 because the life has not been stepped. Posing it later with time
    // equal to elapsed therefore makes calmElapsed() return exactly that number.
    life.calm();
    for (int i = 0; i < 3; ++i) // the closing text becomes reminders[2]
        life.calm();
    return life.posedAt(elapsed, elapsed);
}

} // namespace

TEST(PetLifeQuery, CalmPromptsFollowTheBreathing)
{
    struct Case {
        double elapsed;
        std::string_view prompt;
        std::string_view compact;
        double breath;
    };
    // The first 4 s only settle the pet, then two breaths of 10 s follow: 4 s in and 6 s out, both
    // linear. At 17 s the second breath in is 3 s old, so the expansion is 3 / 4 = 0.75; at 11 s
    // the breath out is half done, giving 0.5. From 24 s on the closing text stays. Rows sit on
    // both sides of a boundary to show that the new phase owns the exact second.
    const Case cases[] = {
        {0, "Relax your shoulders.", "Relax.", 0},
        {3.999, "Relax your shoulders.", "Relax.", 0},
        {4, "Breathe in, gently.", "Breathe in.", 0},
        {6, "Breathe in, gently.", "Breathe in.", 0.5},
        {8, "Breathe out, slowly.", "Breathe out.", 1},
        {11, "Breathe out, slowly.", "Breathe out.", 0.5},
        {13.999, "Breathe out, slowly.", "Breathe out.", 0.001 / 6},
        {14, "Breathe in, gently.", "Breathe in.", 0},
        {17, "Breathe in, gently.", "Breathe in.", 0.75},
        {18, "Breathe out, slowly.", "Breathe out.", 1},
        {23.999, "Breathe out, slowly.", "Breathe out.", 0.001 / 6},
        {24, "Pause before the next reply.", "One small step.", 0},
        {30, "Pause before the next reply.", "One small step.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const PetLife life = calmFor(c.elapsed);
        EXPECT_EQ(life.calmElapsed(), c.elapsed);
        EXPECT_EQ(life.calmPrompt(), c.prompt);
        EXPECT_EQ(life.compactCalmPrompt(), c.compact);
        EXPECT_NEAR(life.breathExpansion(), c.breath, 1e-9);
        EXPECT_EQ(life.bubble(), c.prompt); // the prompts, whatever messageUntil says
        EXPECT_NEAR(life.stretch(), 1 + 0.025 * c.breath, 1e-9);
    }
}

TEST(PetLifeQuery, CalmElapsedNeverGoesNegative)
{
    // The pause began at 0 and the clock now reads -5, a difference of -5 that has to come out as
    // 0.
    const PetLife life = calmFor(0).posedAt(-5, 0); // the pause started in the future
    EXPECT_EQ(life.calmElapsed(), 0);
}

TEST(PetLifeQuery, BreathingOnlyDuringACalmPause)
{
    // Six seconds into the pause the expansion is 0.5, so a result of 0 after the mood change
    // comes from the mood and not from the clock.
    PetLife life = calmFor(6);
    life.setMood(Mood::idle);
    EXPECT_EQ(life.breathExpansion(), 0);
}

TEST(PetLifeQuery, BubbleShowsTheMessageUntilItExpires)
{
    PetLife life;
    life.pet();
    EXPECT_EQ(life.bubble(), "That feels nice! \u2661");
    // The end time is exclusive: one millisecond earlier the text still shows, and at messageUntil
    // itself the bubble is empty.
    EXPECT_EQ(life.posedAt(life.messageUntil - 0.001, 0).bubble(), "That feels nice! \u2661");
    EXPECT_FALSE(life.posedAt(life.messageUntil, 0).bubble());
}

TEST(PetLifeQuery, MoodTests)
{
    struct Case {
        Mood mood;
        bool moving, carrying, arriving, attacking, reactsToTap, sleeping, celebrates, calming, affectionate,
            playing;
    };
    // The columns follow the order of the fields above. Several moods, such as idle, eating and
    // grooming, answer no to all ten questions, and playChasing is the one row with two yeses
    // because it both moves and plays. An attacking pet does not count as reacting to a tap,
    // although taps are what lead there.
    const Case cases[] = {
        {Mood::idle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        {Mood::wandering, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {Mood::happy, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},       {Mood::chasing, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {Mood::eating, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},      {Mood::sleeping, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {Mood::calming, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},     {Mood::petted, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {Mood::carried, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},     {Mood::arriving, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {Mood::startled, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},    {Mood::annoyed, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {Mood::attacking, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},   {Mood::stalking, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {Mood::playChasing, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {Mood::pouncing, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {Mood::batting, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},     {Mood::grooming, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PetLife::rawValue(c.mood)));
        const PetLife life = posed(c.mood, 0);
        EXPECT_EQ(life.moving(), c.moving);
        EXPECT_EQ(life.carrying(), c.carrying);
        EXPECT_EQ(life.arriving(), c.arriving);
        EXPECT_EQ(life.attacking(), c.attacking);
        EXPECT_EQ(life.reactsToTap(), c.reactsToTap);
        EXPECT_EQ(life.sleeping(), c.sleeping);
        EXPECT_EQ(life.celebrates(), c.celebrates);
        EXPECT_EQ(life.calming(), c.calming);
        EXPECT_EQ(life.affectionate(), c.affectionate);
        EXPECT_EQ(life.playing(), c.playing);
    }
}

TEST(PetLifeQuery, TurningNeedsAMovingMood)
{
    PetLife life;
    // The clock stays at 0 for the whole test, before the turn would end at 0.08 s. Only the
    // change of mood can therefore switch turning() off.
    life.feed(0.1); // turns round
    ASSERT_TRUE(life.turning());
    life.setMood(Mood::idle);
    EXPECT_FALSE(life.turning());
}

TEST(PetLifeQuery, AnimationKeys)
{
    struct Case {
        Mood mood;
        std::string_view right, left;
    };
    // Only resting, walking, running and playing have a left and a right version. The other moods
    // must give the same key for both directions, so their two columns are equal on purpose.
    const Case cases[] = {
        {Mood::idle, "idleRight", "idleLeft"},
        {Mood::wandering, "walkRight", "walkLeft"},
        {Mood::chasing, "runRight", "runLeft"},
        {Mood::playChasing, "runRight", "runLeft"},
        {Mood::eating, "eat", "eat"},
        {Mood::sleeping, "sleep", "sleep"},
        {Mood::petted, "pet", "pet"},
        {Mood::carried, "carry", "carry"},
        {Mood::stalking, "playRight", "playLeft"},
        {Mood::pouncing, "playRight", "playLeft"},
        {Mood::batting, "playRight", "playLeft"},
        {Mood::grooming, "groom", "groom"},
        {Mood::happy, "idleFront", "idleFront"},
        {Mood::calming, "idleFront", "idleFront"},
        {Mood::arriving, "idleFront", "idleFront"},
        {Mood::startled, "idleFront", "idleFront"},
        {Mood::annoyed, "idleFront", "idleFront"},
        {Mood::attacking, "idleFront", "idleFront"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PetLife::rawValue(c.mood)));
        EXPECT_EQ(PetAnimations::name(posed(c.mood, 1, false).animationKey()), c.right);
        EXPECT_EQ(PetAnimations::name(posed(c.mood, 1, true).animationKey()), c.left);
    }
}

TEST(PetLifeQuery, TurningAndFreshlyPuffedPetsFaceTheViewer)
{
    PetLife life;
    // Four steps of 0.5 s reach the first idle timer at 2 s exactly. The turn lasts until 2.08 s,
    // so the pet still faces the viewer here, and the 0.1 s stepped below is enough to end it.
    stepFor(life, 2.0, false, 0.5); // starts a wander to the left: turns first
    ASSERT_EQ(life.mood(), Mood::wandering);
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "idleFront");
    stepFor(life, 0.1);
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "walkLeft");

    PetLife arrived;
    arrived.emerge();
    // Coming out of the box takes 1.45 s, so 1.5 s lands just after the change to idle, while the
    // period of facing the viewer is still running.
    stepFor(arrived, 1.5);
    ASSERT_EQ(arrived.mood(), Mood::idle);
    EXPECT_EQ(PetAnimations::name(arrived.animationKey()),
              "idleFront"); // faces the viewer after coming out of the box
}

TEST(PetLifeQuery, HopAndStretchCurves)
{
    struct Case {
        Mood mood;
        double t;
        double hop;
        double stretch;
    };
    // Each arc is sampled at its top, at its end and, for some moods, well past it, where the
    // value must stay at the end instead of starting another arc. A startled hop lasts 0.45 s: at
    // 0.225 s the sine is 1, so the hop is 9 and the stretch 1 - 0.08 = 0.92. The sin(pi) terms
    // are not quite zero in floating point, but far below the tolerance.
    const Case cases[] = {
        {Mood::startled, 0.225, 9, 0.92},
        {Mood::startled, 0.45, 9 * std::sin(pi), 1 - 0.08 * std::sin(pi)},
        {Mood::startled, 2, 9 * std::sin(pi), 1 - 0.08 * std::sin(pi)},
        {Mood::pouncing, 0.275, 12, 1},
        {Mood::pouncing, 0.55, 12 * std::sin(pi), 1},
        {Mood::pouncing, 0.9, 12 * std::sin(pi), 1},
        {Mood::happy, 0.55, 5, 1.025},
        {Mood::happy, 1.1, 5 * std::sin(pi) * std::sin(pi), 0.975},
        {Mood::annoyed, 0.2, 0, 0.94},
        {Mood::carried, pi / 8, 0, 1.012},
        {Mood::petted, pi / 8, 0, 1.025},
        {Mood::eating, pi / 14, 0, 1.012},
        {Mood::sleeping, 2, 0, 1.025},
        {Mood::idle, 1.8, 0, 1.012},
        {Mood::stalking, 0.7, 0, 0.965},
        {Mood::stalking, 5, 0, 0.965},
        {Mood::attacking, 1, 0, 0.92},   // charged, no impact yet
        {Mood::attacking, 1.3, 0, 1.06}, // impact peak, charge spent
        {Mood::grooming, 1, 0, 1},
        {Mood::wandering, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PetLife::rawValue(c.mood)) + " " + std::to_string(c.t));
        const PetLife life = posed(c.mood, c.t);
        EXPECT_NEAR(life.hop(), c.hop, 1e-9);
        EXPECT_NEAR(life.stretch(), c.stretch, 1e-9);
    }
}

TEST(PetLifeQuery, InPlacePounceStaysOnTheGround)
{
    PetLife life;
    life.play(true, false);
    // Stalking takes 0.75 s, and 0.275 s is the middle of the 0.55 s flight, where an ordinary
    // pounce is 12 high. A hop of 0 at this point cannot be a coincidence of timing.
    stepFor(life, 0.75 + 0.275);
    ASSERT_EQ(life.mood(), Mood::pouncing);
    EXPECT_EQ(life.hop(), 0);
}

TEST(PetLifeQuery, PlayScaleAndToyLift)
{
    struct Case {
        Mood mood;
        double t;
        bool toy;
        double scale;
        double lift;
    };
    // Half of the 0.42 s over which the toy's wobble fades. The lift in that row is 0.5 * |sin(1.1
    // pi)| * 5, about 0.77; the absolute value matters, because the sine is negative there.
    const double a = 0.21 / 0.42;
    const Case cases[] = {
        {Mood::stalking, 0, true, 1, 0},
        {Mood::stalking, 0.175, true, 0.96,
         (1 - 0.175 / 0.42) * std::abs(std::sin(pi * (0.175 / 0.42) * 2.2)) * 5},
        {Mood::stalking, 0.21, true, 1 - 0.08 * 0.648, (1 - a) * std::abs(std::sin(pi * a * 2.2)) * 5},
        {Mood::stalking, 1, true, 0.92, 0},
        {Mood::pouncing, 0.275, true, 0.98, 0},
        {Mood::batting, 0.14, true, 0.96, (1 - 0.14) * std::abs(std::sin(pi * 0.14 * 3)) * 2},
        {Mood::batting, 0.5, false, 1, 0}, // the toy is gone
        {Mood::batting, 1, true, 1, 0},
        {Mood::idle, 0.3, true, 1, 0},
    };
    // The factor 0.648 in the third row is 3x² - 2x³ at x = 0.21 / 0.35 = 0.6, and the row before
    // it has x = 0.5, which gives half of the 0.08 squeeze. In the row without a toy, the batting
    // formula would give (1 - 0.5) * |sin(1.5 pi)| * 2 = 1, so the expected 0 shows that the lift
    // needs a toy.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PetLife::rawValue(c.mood)) + " " + std::to_string(c.t));
        PetLife life = posed(c.mood, c.t);
        if (c.toy)
            life.toy = 0.5;
        EXPECT_NEAR(life.playVisualScale(), c.scale, 1e-9);
        EXPECT_NEAR(life.toyLift(), c.lift, 1e-9);
    }
}

TEST(PetLifeQuery, SpriteClockFollowsDistanceWhileMoving)
{
    struct Case {
        Mood mood;
        double gaitPhase;
        double cyclesPerUnit;
        double duration;
        double clock;
    };
    // While walking, the clock is the fractional part of gaitPhase * cyclesPerUnit / 12, times the
    // duration: 0.25 at 24 cycles gives 0.5 * 0.8 = 0.4, and 2.75 leaves 0.75. Both running moods
    // turn a phase of 1 into 0.6 of a cycle, hence 0.48.
    const Case cases[] = {
        {Mood::wandering, 1, 12, 0.8, 0},      {Mood::chasing, 1, 12, 0.8, 0.48},
        {Mood::playChasing, 1, 12, 0.8, 0.48}, {Mood::wandering, 0.25, 12, 0.8, 0.2},
        {Mood::wandering, 0.25, 24, 0.8, 0.4}, {Mood::wandering, 2.75, 12, 1, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PetLife::rawValue(c.mood)) + " " + std::to_string(c.gaitPhase));
        // The pose time of 7.3 s appears in none of the expected clocks; a moving pet's legs must
        // follow the ground covered, not the time.
        PetLife life = posed(c.mood, 7.3);
        life.gaitPhase = c.gaitPhase;
        EXPECT_NEAR(life.spriteClock(c.duration, 0.46, c.cyclesPerUnit), c.clock, 1e-12);
    }
}

TEST(PetLifeQuery, SpriteClockOfThePoses)
{
    struct Case {
        Mood mood;
        double t;
        double clock;
    };
    // duration 0.72, personality 0.23: idle period 3.45 s with a 2.73 s rest
    const Case cases[] = {
        {Mood::idle, 2.73, 0},
        {Mood::idle, 3.0, 0.27},
        {Mood::happy, 3.45 + 3.0, 0.27},
        {Mood::calming, 1, 0},
        {Mood::sleeping, 100, 65},
        {Mood::petted, 0.2, 0},
        {Mood::petted, 0.5, 0.25},
        {Mood::petted, 0.97 + 0.5, 0.25},
        {Mood::arriving, 1, 0},
        {Mood::stalking, 0.375, 0.5 * 0.72 * 0.375},
        {Mood::stalking, 2, 0.999 * 0.72 * 0.375},
        {Mood::pouncing, 0.275, (0.5 * 0.375 + 0.375) * 0.72},
        {Mood::batting, 0.5, (0.5 * 0.25 + 0.75) * 0.72},
        {Mood::batting, 3, (0.999 * 0.25 + 0.75) * 0.72},
        {Mood::grooming, 1.6, 0.36},
        {Mood::grooming, 3.2, 0.72 - 0.0001},
        {Mood::grooming, 30, 0.72 - 0.0001},
        {Mood::eating, 1, 0.9},
        {Mood::carried, 10, 9},
        {Mood::attacking, 2, 1.8},
    };
    // Three moods share one play strip: stalking uses the first 0.375, pouncing the next 0.375 and
    // batting the last 0.25. Pouncing at 0.275 s is half done, so its clock is (0.1875 + 0.375) *
    // 0.72 = 0.405. Overlong poses stop at 0.999 of their share, just short of the next one.
    // Petting repeats every 0.97 s after a rest of 0.25 s, and sleeping runs at 0.65 of real time.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PetLife::rawValue(c.mood)) + " " + std::to_string(c.t));
        const PetLife life = posed(c.mood, c.t);
        EXPECT_NEAR(life.spriteClock(0.72, 0.23, 12), c.clock, 1e-9);
    }
}

TEST(PetLifeQuery, CurveRecordsUseThePoseTime)
{
    // The life's own clock reads 100 here, so 1.15 can only come from the pose time. The reveal
    // record is filled in the same way even though the mood is attacking.
    const PetLife life = posed(Mood::attacking, 1.15);
    EXPECT_EQ(life.attack().elapsed, 1.15);
    EXPECT_EQ(life.reveal().elapsed, 1.15);
}
