/*
 * Feeds solid-colour pictures, an animation key and a time to SpriteTransition::update, then reads
 * what rendered gives at chosen times, mostly by its centre pixel. A changed key starts a
 * cross-fade of 0.16 seconds from the old picture, held in source, with its beginning kept in
 * started. A first picture, a moving or held animation on either side, or a false animation flag
 * cuts instead and leaves source empty. The same key again swaps the target without restarting the
 * clock.
 */
#include "SpriteTransition.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

QImage solid(QColor colour, int size = 8)
{
    QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

// QImage copies share their pixels and cache key, so a test can tell by cacheKey whether one of
// these was handed through or redrawn.
const QImage red = solid(QColor(255, 0, 0));
const QImage blue = solid(QColor(0, 0, 255));
const QImage green = solid(QColor(0, 255, 0));

// Premultiplied components of the centre pixel.
struct Rgba {
    int r, g, b, a;
};

Rgba centre(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // This format stores four bytes per pixel in the order red, green, blue, alpha on any
    // platform, so the bytes can be read directly. For an 8 pixel picture this is row 4, byte
    // offset 16.
    const uchar* p = pixels.constScanLine(pixels.height() / 2) + 4 * (pixels.width() / 2);
    return {p[0], p[1], p[2], p[3]};
}

// The default tolerance absorbs 8-bit rounding in a blend; callers pass 0 where the picture should
// come through unblended. A failed ASSERT_TRUE leaves this helper but not the test that called it.
void expectColour(const std::optional<QImage>& image, Rgba expected, int tolerance = 2)
{
    ASSERT_TRUE(image);
    const Rgba got = centre(*image);
    EXPECT_NEAR(got.r, expected.r, tolerance);
    EXPECT_NEAR(got.g, expected.g, tolerance);
    EXPECT_NEAR(got.b, expected.b, tolerance);
    EXPECT_NEAR(got.a, expected.a, tolerance);
}

// A transition showing red under "biscuit:idleFront" since time 10, faded in long ago.
SpriteTransition showingRed()
{
    SpriteTransition transition;
    transition.update(red, "biscuit:idleFront", 10, true);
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
    EXPECT_FALSE(transition.source);
    EXPECT_EQ(transition.key, "biscuit:idleFront");
    EXPECT_EQ(transition.started, 10);
    expectColour(transition.rendered(10), {255, 0, 0, 255}, 0);
}

TEST(SpriteTransition, ANewPoseFadesInOverTheFadeDuration)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, "biscuit:eat", 20, true);
    ASSERT_TRUE(transition.source);
    EXPECT_EQ(transition.started, 20);

    struct Case {
        double time;
        Rgba colour;
    };
    // At 20.04 a quarter of the fade has passed: 3 × 0.0625 − 2 × 0.015625 = 0.15625, and 255 ×
    // 0.15625 is about 40 of blue, leaving about 216 of red.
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
    for (double t = 20; t <= 20.17; t += 0.005)                 // opaque over opaque stays opaque all the way
        EXPECT_GE(centre(*transition.rendered(t)).a, 253) << t; // 8-bit rounding of both halves
    EXPECT_EQ(transition.rendered(20)->cacheKey(), red.cacheKey()); // shared, not redrawn
    EXPECT_EQ(transition.rendered(20.2)->cacheKey(), blue.cacheKey());
}

TEST(SpriteTransition, TheTargetFollowsTheRunningAnimation)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, "biscuit:eat", 20, true);
    transition.update(green, "biscuit:eat", 20.08, true); // next frame of the same animation
    EXPECT_EQ(transition.started, 20);
    // At half time the mix is red with green, so the blue frame that began the fade has left no
    // trace.
    expectColour(transition.rendered(20.08), {128, 128, 0, 255});
}

TEST(SpriteTransition, MovingAndHeldAnimationsCut)
{
    // One side of a pair is enough to force the cut, whichever direction the change takes. The
    // animation flag stays true below, so the cut comes from the keys alone.
    const std::pair<const char*, const char*> cuts[] = {
        {"biscuit:idleFront", "biscuit:walkRight"}, {"biscuit:carry", "biscuit:idleFront"},
        {"biscuit:runLeft", "biscuit:eat"},         {"biscuit:idleLeft", "biscuit:playLeft"},
        {"biscuit:sleep", "biscuit:carry"},
    };
    for (const auto& [from, to] : cuts) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        SpriteTransition transition;
        transition.update(red, from, 10, true);
        transition.update(blue, to, 20, true);
        EXPECT_FALSE(transition.source);
        expectColour(transition.rendered(20), {0, 0, 255, 255}, 0);
        EXPECT_FALSE(SpriteTransition::mayFade(from, to));
    }
    // plain substring search, case-sensitive
    EXPECT_TRUE(SpriteTransition::mayFade("biscuit:Walk", "biscuit:eat"));
    EXPECT_TRUE(SpriteTransition::mayFade("biscuit:idleFront", "biscuit:groom"));
    // The search covers the whole key, including the part before the colon: "runaway" contains
    // "run".
    EXPECT_FALSE(SpriteTransition::mayFade("runaway:idleFront", "biscuit:groom"));
}

TEST(SpriteTransition, WithoutAnimationThereIsNoFade)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, "biscuit:eat", 20, false);
    EXPECT_FALSE(transition.source);
    expectColour(transition.rendered(20), {0, 0, 255, 255}, 0);

    // and turning animation off during a fade ends it at once
    SpriteTransition fading = showingRed();
    fading.update(blue, "biscuit:eat", 20, true);
    // Key and picture are unchanged here; the flag alone drops the source.
    fading.update(blue, "biscuit:eat", 20.05, false);
    EXPECT_FALSE(fading.source);
    expectColour(fading.rendered(20.05), {0, 0, 255, 255}, 0);
}

TEST(SpriteTransition, AnInterruptedFadeContinuesFromItsMixedPicture)
{
    SpriteTransition transition = showingRed();
    transition.update(blue, "biscuit:eat", 20, true);
    // The mixed picture (128, 0, 128) becomes the source and the clock restarts at 20.08. Half a
    // fade later, at 20.16, it is mixed evenly with green to (64, 128, 64); the wider tolerance
    // there covers rounding from two blends. The fade ends at 20.24.
    transition.update(green, "biscuit:pet", 20.08, true); // half-way red/blue becomes the source
    EXPECT_EQ(transition.started, 20.08);
    expectColour(transition.rendered(20.08), {128, 0, 128, 255});
    expectColour(transition.rendered(20.16), {64, 128, 64, 255}, 3);
    expectColour(transition.rendered(20.24), {0, 255, 0, 255});
}

TEST(SpriteTransition, TransparentPartsStayTransparent)
{
    SpriteTransition transition;
    transition.update(solid(Qt::transparent), "biscuit:idleFront", 0, true);
    transition.update(solid(QColor(0, 0, 255, 128)), "biscuit:eat", 1, true);
    // premultiplied half-transparent blue at half strength
    const std::optional<QImage> mixed = transition.rendered(1.08);
    ASSERT_TRUE(mixed);
    // The clear source adds no alpha, so half of 128 remains.
    EXPECT_NEAR(centre(*mixed).a, 64, 2);
}
