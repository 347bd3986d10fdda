/*
 * Checks which animation frame a sprite shows for a given pet state, from the plain time-to-index
 * lookup up to the full draw path. The atlas holds flat-coloured 2 × 2 pictures, so reading back
 * one pixel reveals the sequence and frame that were chosen. A moving pet past its turn is looked
 * up by the gait phase it is given, other states by the sprite clock. The GaitClock passed to
 * frame() must be kept between calls, because the phase grows by the travel since the previous
 * call.
 */
#include "PetLife.h"
#include "Sprite.h"
#include "SpriteSequence.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <limits>
#include <string>

using Mood = PetLife::Mood;

namespace {

// A key's position is its label: labelledFrame stores position × 10 in the red channel, so the
// last key, at 13, gives 130. Position 25 is the highest that fits in 8 bits. The order is free,
// since keyNumber searches the same table.
constexpr const char* animationKeys[] = {"idleFront", "idleLeft", "idleRight", "walkLeft",  "walkRight",
                                         "runLeft",   "runRight", "playLeft",  "playRight", "eat",
                                         "sleep",     "pet",      "carry",     "groom"};

// A tiny frame whose colour names its sequence and index, so a test can tell which one it got.
QImage labelledFrame(int sequence, int index)
{
    QImage frame(2, 2, QImage::Format_RGBA8888_Premultiplied);
    frame.fill(QColor(sequence * 10, index, 200));
    return frame;
}

int sequenceOf(const SpriteFrame& frame)
{
    return qRed(frame.image.pixel(0, 0)) / 10;
}

int indexOf(const SpriteFrame& frame)
{
    return qGreen(frame.image.pixel(0, 0));
}

// Every animation key with `count` frames of `each` seconds.
Sprite spriteWith(int count, double each, double personality = 0.23)
{
    Sprite sprite;
    sprite.personality = personality;
    for (int s = 0; s < static_cast<int>(std::size(animationKeys)); ++s) {
        SpriteSequence sequence;
        for (int i = 0; i < count; ++i) {
            sequence.frames.push_back(labelledFrame(s, i));
            sequence.durations.push_back(each);
        }
        // value() throws for a name PetAnimations does not know, so a misspelt key stops the test
        // instead of leaving a gap in the atlas.
        sprite.atlas.sequences[PetAnimations::named(animationKeys[s]).value()] = sequence;
    }
    return sprite;
}

int keyNumber(std::string_view key)
{
    for (int s = 0; s < static_cast<int>(std::size(animationKeys)); ++s) {
        if (key == animationKeys[s])
            return s;
    }
    // No red value yields -1, so a key absent from the table cannot match any frame.
    return -1;
}

// A pet walking right, past its turn.
PetLife walkingPet()
{
    PetLife life;
    life.feed(0.9);
    // Half a second in steps of 1/60 s carries the pet through its turn. It is chasing a treat, so
    // its key is then runRight, not walkRight.
    for (int i = 0; i < 30; ++i)
        life.step(1.0 / 60.0, false);
    return life;
}

} // namespace

TEST(FrameIndex, LoopsOverTheDurations)
{
    SpriteSequence four;
    for (int i = 0; i < 4; ++i) {
        four.frames.push_back(labelledFrame(0, i));
        four.durations.push_back(0.18);
    }
    struct Case {
        double t;
        int index;
    };
    // A time on a boundary belongs to the later frame: 0.18 gives 1, and 0.72 wraps to 0. 1.45
    // leaves 0.01 after two cycles. Negative and NaN times give frame 0.
    const Case cases[] = {
        {0, 0},
        {0.17, 0},
        {0.18, 1},
        {1.0, 1}, // r = 0.28
        {0.7, 3},
        {0.72, 0},
        {1.45, 0},
        {-1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e9, static_cast<int>(std::fmod(1e9, 0.72) / 0.18)},
    };
    EXPECT_DOUBLE_EQ(four.duration(), 0.72);
    for (const Case& c : cases)
        EXPECT_EQ(four.frameIndex(c.t), c.index) << c.t;
}

TEST(FrameIndex, GaitSequencesFollowThePhase)
{
    SpriteSequence gait;
    for (int i = 0; i < 64; ++i) {
        gait.frames.push_back(labelledFrame(0, i));
        // 1/64 is exact in binary, so the durations add up to exactly 1 and a phase can stand in
        // for a time: 0.77 × 64 = 49.28, frame 49.
        gait.durations.push_back(1.0 / 64);
    }
    for (const double phase : {0.0, 0.1, 0.5, 0.77, 0.999})
        EXPECT_EQ(gait.frameIndex(phase), static_cast<int>(std::floor(64 * phase))) << phase;
}

TEST(FrameIndex, EdgeSequences)
{
    SpriteSequence noDurations;
    noDurations.frames = {labelledFrame(0, 0), labelledFrame(0, 1)};
    EXPECT_EQ(noDurations.frameIndex(0.3), 1);
    EXPECT_EQ(noDurations.duration(), 0);

    SpriteSequence zeroLength;
    zeroLength.frames = {labelledFrame(0, 0), labelledFrame(0, 1), labelledFrame(0, 2)};
    zeroLength.durations = {0, 0, 0};
    EXPECT_EQ(zeroLength.frameIndex(1), 2); // the last frame
}

TEST(SpriteFrameChoice, EveryMoodShowsItsAnimationKey)
{
    const Sprite sprite = spriteWith(4, 0.18);
    for (int m = 0; m < PetLife::moodCount; ++m) {
        for (const bool left : {false, true}) {
            PetLife life = PetLife().posedAt(50, 0);
            life.setMood(static_cast<Mood>(m));
            life.facingLeft = left;
            SCOPED_TRACE(std::string(PetLife::rawValue(life.mood())));
            const SpriteFrame frame = sprite.image(life, 12, 0.3);
            ASSERT_FALSE(frame.isNull());
            // The expected key comes from the pet itself, so this checks that image() follows
            // animationKey(), not which key a mood ought to have.
            EXPECT_EQ(sequenceOf(frame), keyNumber(PetAnimations::name(life.animationKey())));
        }
    }
}

TEST(SpriteFrameChoice, WalkingFramesFollowTheGaitPhase)
{
    const Sprite sprite = spriteWith(4, 0.18);
    const PetLife life = walkingPet();
    ASSERT_TRUE(life.moving());
    ASSERT_FALSE(life.turning());
    EXPECT_EQ(PetAnimations::name(life.animationKey()), "runRight");
    // The phase picks the time within the 0.72 s cycle: 0.3 gives 0.216 s, frame 1, and 0.99 gives
    // 0.7128 s, frame 3.
    for (const auto& [phase, index] : {std::pair{0.0, 0}, {0.3, 1}, {0.5, 2}, {0.99, 3}})
        EXPECT_EQ(indexOf(sprite.image(life, 12, phase)), index) << phase;
}

TEST(SpriteFrameChoice, EachTickMovesTheViewsGaitClockByTheDistanceTravelled)
{
    const Sprite sprite = spriteWith(4, 0.18); // 0.72 s a cycle
    PetLife running = walkingPet();            // chasing the treat: a run stride is 1 / 0.6 walk strides
    GaitClock gait;
    EXPECT_EQ(indexOf(sprite.frame(running, 10, gait)), 0); // nothing travelled yet
    EXPECT_EQ(gait.previousKind, CatGait::Kind::run);
    running.gaitPhase += 12 * 0.05; // 0.05 of the width at 10 cycles a width, 0.6 of them: 0.3 cycle
    EXPECT_EQ(indexOf(sprite.frame(running, 10, gait)), 1); // 0.3 × 0.72 = 0.216 s
    EXPECT_NEAR(gait.phase, 0.3, 1e-12);

    PetLife walking;
    walking.setMood(Mood::wandering);
    // The new clock meets a pet that has already travelled. Its first call only records the
    // position, so the phase below is 0.25 from the later step alone.
    walking.gaitPhase = running.gaitPhase;
    ASSERT_FALSE(walking.turning());
    GaitClock walkingGait;
    sprite.frame(walking, 10, walkingGait);
    walking.gaitPhase += 12 * 0.025; // a walk takes the whole cadence: 0.25 cycle
    sprite.frame(walking, 10, walkingGait);
    EXPECT_EQ(walkingGait.previousKind, CatGait::Kind::walk);
    EXPECT_NEAR(walkingGait.phase, 0.25, 1e-12);

    // Standing still leaves the phase where it was; the sprite clock chooses the frame.
    const PetLife idle;
    EXPECT_EQ(sprite.frame(idle, 10, walkingGait).cacheKey(),
              sprite.image(idle, 10, std::nullopt).cacheKey());
    EXPECT_NEAR(walkingGait.phase, 0.25, 1e-12);
}

TEST(SpriteFrameChoice, OtherwiseTheSpriteClockChooses)
{
    const Sprite sprite = spriteWith(4, 0.18);
    struct Case {
        const char* name;
        PetLife life;
        std::optional<double> phase;
    };
    PetLife walking = walkingPet();
    walking.gaitPhase = 0.35; // the clock: frac(12 × 0.35 / 12 × 0.6) × 0.72 = 0.1512, frame 0
    PetLife turning;
    turning.feed(0.1);
    turning.gaitPhase = 0.7; // frac(0.42) × 0.72 = 0.3024, frame 1
    PetLife sleeping;
    sleeping.nap();
    sleeping = sleeping.posedAt(0.5, 0.5); // 0.65 × 0.5 = 0.325, frame 1
    const Case cases[] = {
        {"moving, no phase", walking, std::nullopt},
        {"turning", turning, 0.9},
        {"standing", sleeping, 0.9},
    };
    // A phase of 0.9 would pick frame 3 (0.648 s), so frame 1 for the turning and the sleeping pet
    // shows that the phase was ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double clock = c.life.spriteClock(0.72, sprite.personality, 12);
        const SpriteFrame frame = sprite.image(c.life, 12, c.phase);
        EXPECT_EQ(sequenceOf(frame), keyNumber(PetAnimations::name(c.life.animationKey())));
        EXPECT_EQ(indexOf(frame), static_cast<int>(clock / 0.18));
    }
    // Fixed numbers as well, since the loop takes its expectation from spriteClock and would
    // follow any change in it.
    EXPECT_EQ(indexOf(sprite.image(walking, 12, std::nullopt)), 0);
    EXPECT_EQ(indexOf(sprite.image(turning, 12, 0.9)), 1);
    EXPECT_EQ(indexOf(sprite.image(sleeping, 12, 0.9)), 1);
}

TEST(SpriteFrameChoice, PersonalityAndCadenceReachTheClock)
{
    // The personality delays the idle cycle: 3.0 − 2.5 − 0.23 = 0.27 s is frame 1, and 3.0 − 2.5 =
    // 0.5 s is frame 2.
    const PetLife idle = PetLife().posedAt(3.0, 3.0); // idle period 0.72 + p + 2.5
    EXPECT_EQ(indexOf(spriteWith(4, 0.18, 0.23).image(idle, 12, std::nullopt)), 1); // 0.27 s in
    EXPECT_EQ(indexOf(spriteWith(4, 0.18, 0.0).image(idle, 12, std::nullopt)), 2);  // 0.5 s in

    PetLife walking = walkingPet();
    // At a cadence of 12 the same gaitPhase would give 0.108 s, frame 0, so frame 1 shows that the
    // cadence counts.
    walking.gaitPhase = 0.25; // 24 cycles per unit: frac(0.3) × 0.72 = 0.216
    EXPECT_EQ(indexOf(spriteWith(4, 0.18).image(walking, 24, std::nullopt)), 1);
}

TEST(SpriteFrameChoice, AMissingSequenceGivesNoFrame)
{
    Sprite sprite;
    EXPECT_TRUE(sprite.image(PetLife(), 12, std::nullopt).isNull());
    // Now the key exists but has no frames. This covers the empty sequence only while a default
    // PetLife looks up idleRight.
    sprite.atlas.sequences[PetAnimation::idleRight] = SpriteSequence{};
    EXPECT_TRUE(sprite.image(PetLife(), 12, std::nullopt).isNull());
}
