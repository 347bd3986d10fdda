/*
 * Checks fixed facts about the cats, such as names, file stems and order, and then what
 * Sprite::create delivers beside the atlas: personality and icon, or a failure when there is no
 * resource folder.
 */
#include "Sprite.h"
#include "Companion.h"
#include "SpriteFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Companion, RawValuesMatchExactly)
{
    // Matching is exact: case and trailing spaces count, and the display name is not accepted as a
    // raw value.
    const std::pair<const char*, std::optional<Companion>> cases[] = {
        {"tuxedo", Companion::tuxedo},
        {"dumpling", Companion::dumpling},
        {"Biscuit", std::nullopt},
        {"Oreo (Panda)", std::nullopt},
        {"", std::nullopt},
        {"snow ", std::nullopt},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(Companion::fromRawValue(raw), expected) << raw;
    EXPECT_EQ(Companion(Companion::tuxedo).name(), "Oreo (Panda)");
    EXPECT_EQ(Companion(Companion::mist).spriteStem(), "mist-v2");
    EXPECT_EQ(Companion(Companion::sunny).hugStem(), "hug-colors-v1");
    EXPECT_EQ(Companion(Companion::snow).hugStem(), "hug-palettes-v3");

    // The order matters beyond this test: midnight is index 3 and takes the fourth row of the
    // grooming sheet. A cat added to allCases needs its name here too, as the loop runs over
    // allCases.
    const char* order[] = {"biscuit", "sunny", "snow", "midnight", "mist", "tuxedo", "dumpling"};
    for (std::size_t i = 0; i < Companion::allCases.size(); ++i)
        EXPECT_EQ(Companion::allCases[i].rawValue(), order[i]);
}

TEST(Sprite, CarriesPersonalityAndIcon)
{
    SpriteFixture fixture;
    const auto sprite = Sprite::create(Companion::dumpling, fixture.root());
    ASSERT_TRUE(sprite.has_value()) << sprite.error().description();
    EXPECT_NEAR(sprite->personality, 1.38, 1e-12);

    const QImage& icon = sprite->icon;
    EXPECT_EQ(icon.size(), QSize(64, 44));
    EXPECT_EQ(icon.devicePixelRatio(), 2);
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(32, 22));
    // The 96 × 96 frame lands in the 42 × 42 square at column 11, one pixel above the bottom; the
    // fixture's body fills its lower part.
    const QImage& front = sprite->atlas.sequence(PetAnimation::idleFront)->frames[0];
    // The square covers columns 11 to 52 and rows 1 to 42. Both sampled points lie inside the
    // solid body, so scaling by 42 / 96 leaves the colour unchanged. The three points after this
    // lie just outside the square.
    EXPECT_EQ(icon.pixel(11 + 21, 44 - 1 - 5), front.pixel(48, 96 - 1 - 12));
    EXPECT_EQ(qAlpha(icon.pixel(10, 30)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(53, 30)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(32, 43)), 0);
}

TEST(Sprite, NoResourceRootFails)
{
    const auto sprite = Sprite::create(Companion::biscuit, std::nullopt);
    ASSERT_FALSE(sprite.has_value());
    EXPECT_EQ(sprite.error(), (Failure{"Tumblefur", 1, {}}));
    EXPECT_EQ(sprite.error().description(), "Tumblefur error 1");
}

} // namespace
