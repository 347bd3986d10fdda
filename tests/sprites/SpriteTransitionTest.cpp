/*
 * Tests the cross-fade from one picture to the next. update() takes a frame, its key of cat and
 * animation, a time and whether to animate; rendered() gives the picture for a time. When the key
 * changes and a fade is allowed, the picture shown until then becomes `source`, `started` is set,
 * and the two are mixed for 0.16 seconds; otherwise the new picture replaces the old at once.
 * Times are plain numbers passed in, so nothing here waits on a clock, and solid colours let one
 * pixel stand for the whole mix.
 */
#include "SpriteTransition.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>

namespace {

QImage solid(QColor colour, int size = 8)
{
    QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

// Biscuit showing `animation`.
SpriteTransition::Key key(PetAnimation animation, Companion companion = Companion::biscuit)
{
    return {companion, animation};
}

// Copies of a QImage share its cacheKey() until one is altered, which lets the fade test tell a
// picture passed through from one drawn anew.
const QImage red = solid(QColor(255, 0, 0));
const QImage blue = solid(QColor(0, 0, 255));
const QImage green = solid(QColor(0, 255, 0));

// Premultiplied components of the centre pixel.
struct Rgba {
    int r, g, b, a;
};

Rgba centre(const SpriteFrame& frame)
{
    // Converting fixes the byte order as red, green, blue, alpha, whatever format the shown
    // picture has.
    const QImage pixels = frame.shown().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Four bytes to a pixel: in an 8 × 8 picture this is row 4, byte 16. The pointer is good only
    // while `pixels` lives.
    const uchar* p = pixels.constScanLine(pixels.height() / 2) + 4 * (pixels.width() / 2);
    return {p[0], p[1], p[2], p[3]};
}

// The default tolerance allows for 8-bit rounding in a mix. Tests pass 0 where a picture must come
// through unmixed.
void expectColour(const std::optional<SpriteFrame>& image, Rgba expected, int tolerance = 2)
{
    ASSERT_TRUE(image);
    const Rgba got = centre(*image);
    EXPECT_NEAR(got.r, expected.r, tolerance);
    EXPECT_NEAR(got.g, expected.g, tolerance);
    EXPECT_NEAR(got.b, expected.b, tolerance);
    EXPECT_NEAR(got.a, expected.a, tolerance);
}

// A transition showing red as biscuit's idleFront since time 10, faded in long ago.
SpriteTransition showingRed()
{
    SpriteTransition transition;
    transition.update(red, key(PetAnimation::idleFront), 10, true);
    return transition;
}

} // namespace

TEST(SpriteTransition, NothingToShowBeforeTheFirstFrame)
{
    const SpriteTransition transition;
    EXPECT_FALSE(transition.rendered(0));
}

TEST(SpriteTransition, TheFirstFrameNeverFades)
{
    const SpriteTransition transition = showingRed();
    // showingRed() asks for animation, so it is the lack of an earlier picture that prevents the
    // fade. `started` is set all the same.
    EXPECT_FALSE(transition.source);
    EXPECT_EQ(transition.key, key(PetAnimation::idleFront));
    EXPECT_EQ(transition.started, 10);
    expectColour(transition.rendered(10), {255, 0, 0, 255}, 0);
}

TEST(SpriteTransition, ANewPoseFadesInOverTheFadeDuration)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, key(PetAnimation::eat), 20, true);
    ASSERT_TRUE(transition.source);
    EXPECT_EQ(transition.started, 20);

    struct Case {
        double time;
        Rgba colour;
    };
    // At 20.04 a quarter of the 0.16 seconds has passed. 3t² − 2t³ gives 0.15625 for t = 0.25,
    // which leaves about 215 of red and brings in about 40 of blue.
    const Case cases[] = {
        {20, {255, 0, 0, 255}},      // the source unchanged
        {20.08, {128, 0, 128, 255}}, // half and half, still opaque
        {20.04, {216, 0, 40, 255}},  // smooth(0.25) = 0.15625
        {20.16, {0, 0, 255, 255}},   // the target alone
        {25, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        expectColour(transition.rendered(c.time), c.colour);
    }
    // Laying one half-strength picture over another in the ordinary way would let alpha dip to 1 −
    // 0.5 · 0.5 = 0.75, about 191, midway. The two weights have to add up to one instead.
    for (double t = 20; t <= 20.17; t += 0.005)                 // opaque over opaque stays opaque all the way
        EXPECT_GE(centre(*transition.rendered(t)).a, 253) << t; // 8-bit rounding of both halves
    EXPECT_EQ(transition.rendered(20)->cacheKey(), red.cacheKey()); // shared, not redrawn
    EXPECT_EQ(transition.rendered(20.2)->cacheKey(), blue.cacheKey());
}

TEST(SpriteTransition, TheTargetFollowsTheRunningAnimation)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, key(PetAnimation::eat), 20, true);
    // The key is unchanged, so the fade keeps its start and only its target is swapped. Had it
    // started again, the picture at 20.08 would be pure red.
    transition.update(green, key(PetAnimation::eat), 20.08, true); // next frame of the same animation
    EXPECT_EQ(transition.started, 20);
    expectColour(transition.rendered(20.08), {128, 128, 0, 255});
}

TEST(SpriteTransition, MovingAndHeldAnimationsCut)
{
    using enum PetAnimation;
    // Covers a moving or carried animation as the old one, as the new one, and as both.
    const std::pair<PetAnimation, PetAnimation> cuts[] = {
        {idleFront, walkRight}, {carry, idleFront}, {runLeft, eat},
        {idleLeft, playLeft},   {sleep, carry},     {playRight, runRight},
    };
    for (const auto& [from, to] : cuts) {
        SCOPED_TRACE(std::string(PetAnimations::name(from)) + " -> " + std::string(PetAnimations::name(to)));
        SpriteTransition transition;
        transition.update(red, key(from), 10, true);
        // Animation is on, so the cut comes from the pair of animations alone.
        transition.update(blue, key(to), 20, true);
        EXPECT_FALSE(transition.source);
        expectColour(transition.rendered(20), {0, 0, 255, 255}, 0);
        EXPECT_FALSE(SpriteTransition::mayFade(from, to));
    }
    // Exactly the walking, running, playing and carried animations cut.
    for (PetAnimation from : PetAnimations::allCases) {
        const std::string name(PetAnimations::name(from));
        const bool moves = name.starts_with("walk") || name.starts_with("run") || name.starts_with("play") ||
                           name == "carry";
        // idleFront and groom never force a cut themselves, so the answer depends on `from`, tried
        // first as the old animation and then as the new one.
        EXPECT_EQ(SpriteTransition::mayFade(from, idleFront), !moves) << name;
        EXPECT_EQ(SpriteTransition::mayFade(groom, from), !moves) << name;
    }
}

TEST(SpriteTransition, EveryCatFadesAlike)
{
    // The cat is part of the key but never decides whether a change of animation fades.
    for (Companion companion : Companion::allCases) {
        SpriteTransition transition;
        transition.update(red, key(PetAnimation::idleFront, companion), 10, true);
        transition.update(blue, key(PetAnimation::groom, companion), 20, true);
        EXPECT_TRUE(transition.source) << companion.rawValue();
    }
    // A change of cat alone is a new key too.
    SpriteTransition transition = showingRed();
    // Same animation, other cat: the key differs, so a fade begins.
    transition.update(blue, key(PetAnimation::idleFront, Companion::tuxedo), 20, true);
    EXPECT_EQ(transition.started, 20);
    EXPECT_TRUE(transition.source);
}

TEST(SpriteTransition, WithoutAnimationThereIsNoFade)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, key(PetAnimation::eat), 20, false);
    EXPECT_FALSE(transition.source);
    expectColour(transition.rendered(20), {0, 0, 255, 255}, 0);

    // and turning animation off during a fade ends it at once
    SpriteTransition fading = showingRed();
    fading.update(blue, key(PetAnimation::eat), 20, true);
    // Frame and key are as before, so the flag alone ends the fade. Left running, the picture at
    // 20.05 would still be mostly red.
    fading.update(blue, key(PetAnimation::eat), 20.05, false);
    EXPECT_FALSE(fading.source);
    expectColour(fading.rendered(20.05), {0, 0, 255, 255}, 0);
}

TEST(SpriteTransition, AnInterruptedFadeContinuesFromItsMixedPicture)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, key(PetAnimation::eat), 20, true);
    transition.update(green, key(PetAnimation::pet), 20.08, true); // half-way red/blue becomes the source
    EXPECT_EQ(transition.started, 20.08);
    expectColour(transition.rendered(20.08), {128, 0, 128, 255});
    // Half-way through the second fade: half of (128, 0, 128) plus half of green gives (64, 128,
    // 64). The wider tolerance allows for rounding in two successive mixes.
    expectColour(transition.rendered(20.16), {64, 128, 64, 255}, 3);
    // The second fade gets its full 0.16 seconds, counted from the interruption at 20.08.
    expectColour(transition.rendered(20.24), {0, 255, 0, 255});
}

TEST(SpriteTransition, TransparentPartsStayTransparent)
{
    SpriteTransition transition;
    transition.update(solid(Qt::transparent), key(PetAnimation::idleFront), 0, true);
    transition.update(solid(QColor(0, 0, 255, 128)), key(PetAnimation::eat), 1, true);
    // premultiplied half-transparent blue at half strength
    const std::optional<SpriteFrame> mixed = transition.rendered(1.08);
    ASSERT_TRUE(mixed);
    // Half of alpha 128 plus half of alpha 0 is 64, so the mix does not turn opaque where neither
    // picture is.
    EXPECT_NEAR(centre(*mixed).a, 64, 2);
}
