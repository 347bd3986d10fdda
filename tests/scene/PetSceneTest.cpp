/*
 * Paints pets, marks, bursts, props and backgrounds into small offscreen pictures and compares
 * chosen pixels with positions and colours worked out beforehand. lifeIn poses a life at one
 * moment, scene passes it to PetScene::drawPet with a frame and a rectangle, and the probe that
 * comes back is read with y going up. The frame decides what a test can see: a transparent one
 * leaves the marks, box and sparkles, a plain red one shows where the pet itself landed. Many
 * expected numbers follow from petRect, so changing it means working them out again. The last test
 * paints nothing and asks the layout functions directly.
 */
#include "PetScene.h"
#include "PainterProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string_view>

namespace {

using Mood = PetLife::Mood;

PetLife lifeIn(Mood mood, double poseTime, bool withBubble = false)
{
    PetLife life;
    life.setMood(mood);
    // Written after setMood, so the caller's flag decides about the bubble whatever the mood
    // change left here.
    life.messageUntil = withBubble ? life.time() + 5 : 0;
    // The clock time stays as it was and just the pose time is set, so the bubble's deadline above
    // remains 5 seconds ahead.
    return life.posedAt(life.time(), poseTime);
}

QImage solid(QColor color)
{
    QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

// Full transparency matters because filled() counts a pixel with any alpha at all: a visible pet
// would fill the cells that a mark must leave empty.
const QImage invisible = solid(Qt::transparent);
// Spans x 20 to 60 and y 10 to 50, with its centre at (40, 30); the literal coordinates in the
// tests below are derived from these edges.
const QRectF petRect(20, 10, 40, 40); // regular layout: mark pixels are 2 points

// Motion is reduced by default so that marks and pet stand at fixed places; tests of movement pass
// false.
PainterProbe scene(const PetLife& life, const QImage& image = invisible, bool compact = false,
                   bool reduceMotion = true, QRectF rect = petRect, double height = 100)
{
    return PainterProbe(100, int(height), [&](DrawingSurface& s) {
        PetScene::drawPet(s, image, rect, life, compact, 100, height, reduceMotion);
    });
}

// Which of the cells of a mark drawn at (left, bottom) with pixel px are filled.
void expectMark(const PainterProbe& probe, std::initializer_list<const char*> rows, double left,
                double bottom, double px, const char* what)
{
    const int n = int(rows.size());
    int i = 0;
    for (const char* row : rows) {
        for (int j = 0; row[j]; ++j) {
            const double x = left + j * px;
            // Rows are listed from the top but y grows upwards, so row 0 gets the largest y. For
            // the four-row heart with bottom 50 and px 2, row 0 is probed at 56 and row 3 at 50.
            const double y = bottom + (n - 1 - i) * px;
            // Checks both ways: an 'x' cell must be painted and a '.' cell must be empty. Each
            // cell is judged by the one pixel at its lower-left corner.
            EXPECT_EQ(probe.filled(x, y), row[j] == 'x') << what << " row " << i << " column " << j;
        }
        ++i;
    }
}

TEST(PetScene, MarksSitAtTheirCorners)
{
    // Carried: a heart at the drawn rect's top right, 5 mark pixels in from its right edge.
    const PainterProbe carried = scene(lifeIn(Mood::carried, 0.4));
    // The right edge 60 less 5 × 2 gives left 50, and the heart stands on the rect's top edge, y
    // 50.
    expectMark(carried, {".x.x.", "xxxxx", ".xxx.", "..x.."}, 50, 50, 2, "heart");
    EXPECT_TRUE(near(carried.at(52, 56), DrawingSurface::rgb(1, 0.45, 0.6, 0.85)));

    // Annoyed: the anger mark 4 pixels in from the right, 3 below the top.
    const PainterProbe annoyed = scene(lifeIn(Mood::annoyed, 0.2));
    // 60 − 4 × 2 = 52 and 50 − 3 × 2 = 44.
    expectMark(annoyed, {"x.x", "...", "x.x"}, 52, 44, 2, "anger");
    EXPECT_TRUE(near(annoyed.at(52, 44), DrawingSurface::rgb(0.96, 0.24, 0.25)));

    // Attacking shows the anger mark only until the puff is released.
    EXPECT_TRUE(scene(lifeIn(Mood::attacking, 0.5)).filled(52, 44));
    EXPECT_FALSE(scene(lifeIn(Mood::attacking, 1.0)).filled(52, 44));
}

TEST(PetScene, SleepLettersDriftAndAlternate)
{
    // At poseTime 0 the first letter sits at (maxX - 2, mid height), fully opaque; the second is half
    // way up its path, half faded.
    const PainterProbe regular = scene(lifeIn(Mood::sleeping, 0));
    const char* z[] = {"xxxxx", "...x.", "..x..", ".x...", "xxxxx"};
    expectMark(regular, {z[0], z[1], z[2], z[3], z[4]}, 58, 30, 2, "first letter");
    EXPECT_TRUE(near(regular.at(58, 38), DrawingSurface::rgb(0.58, 0.47, 0.72)));
    // The second letter's corner is (67, 42), which is 9 across and 12 up from the first. The 8
    // climbs four cells to its top bar, and the 1 steps inside that bar's first cell.
    EXPECT_NEAR(regular.alpha(67 + 1, 42 + 8), 128, 2);

    struct Case {
        bool bubble;
        bool lettersShown;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        // Compact: white letters 8 across and 9 up per cycle; none while a bubble shows.
        const QRectF rect(20, 1, 27, 27);
        const PainterProbe compact =
            scene(lifeIn(Mood::sleeping, 0, c.bubble), invisible, true, true, rect, 30);
        int filled = 0;
        // The tolerance of 130 also applies to alpha, so white faded to about half (alpha 125 or
        // more) still counts as part of a letter.
        for (int y = 13; y < 26; ++y)
            for (int x = 44; x < 56; ++x)
                filled += compact.filled(x, y) && near(compact.at(x, y), QColor(Qt::white), 130);
        EXPECT_EQ(filled > 0, c.lettersShown) << "bubble " << c.bubble;
    }
}

TEST(PetScene, AMarkDrawsTheSamePixelsAsItsCellsFilledOneByOne)
{
    // Marks drift by fractions of a point and are drawn at any screen scale; the fills must tile them
    // exactly as cell-by-cell fills do, translucent colour included (an overlap would darken a pixel).
    constexpr std::array<std::string_view, 5> letter = {"xxxxx", "...x.", "..x..", ".x...", "xxxxx"};
    // Has runs of one, two and three cells, a row with none, and a row that starts with a gap, so
    // merging neighbouring cells is tried at each kind of boundary.
    constexpr std::array<std::string_view, 3> gappy = {"x.xx.xxx", "........", ".xx..x.x"};
    const auto draw = [](std::span<const std::string_view> rows, double left, double bottom, double px,
                         double ratio, bool cellByCell) {
        // The picture is 60 by 40 points at any ratio: 1.25 gives 75 by 50 device pixels. The
        // surface below is given the height in points, 40.
        QImage image(QSize(int(std::lround(60 * ratio)), int(std::lround(40 * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DrawingSurface surface(painter, 40);
        // With alpha 0.37, a pixel covered twice would reach 1 − 0.63² ≈ 0.60, so an overlap
        // changes the picture and fails the comparison.
        surface.setFillColor(DrawingSurface::rgb(0.58, 0.47, 0.72, 0.37));
        if (!cellByCell) {
            PetScene::drawMark(surface, rows, left, bottom, px);
            return image;
        }
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows[i].size(); ++j)
                if (rows[i][j] == 'x')
                    surface.fillRect(
                        QRectF(left + double(j) * px, bottom + double(rows.size() - 1 - i) * px, px, px));
        return image;
    };
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (const double px : {1.0, 2.0}) {
            // The uneven steps visit many subpixel offsets. At the last one, left is about 12.3
            // and bottom about 16.3, so the largest mark, 16 wide or 10 high, still lies inside
            // the picture.
            for (int step = 0; step < 40; ++step) {
                const double left = 7 + step * 0.137;
                const double bottom = 5 + step * 0.291;
                for (const std::span<const std::string_view> rows :
                     {std::span<const std::string_view>(letter), std::span<const std::string_view>(gappy)})
                    ASSERT_EQ(draw(rows, left, bottom, px, ratio, false),
                              draw(rows, left, bottom, px, ratio, true))
                        << "ratio " << ratio << ", pixel " << px << ", at " << left << ", " << bottom;
            }
        }
    }
}

TEST(PetScene, ArrivingPetStaysInTheBoxUntilItOpens)
{
    const QImage red = solid(Qt::red);
    // Counts exact, opaque red; pixels blended at an edge or partly faded are left out. A full 40
    // × 40 pet would give 1600, hence the looser bound of 1000 below.
    const auto redPixels = [](const PainterProbe& probe) {
        int count = 0;
        for (int y = 0; y < probe.image.height(); ++y)
            for (int x = 0; x < probe.image.width(); ++x)
                count += probe.image.pixelColor(x, y) == QColor(Qt::red);
        return count;
    };
    for (double e : {0.0, 0.3, 0.45}) {
        const PainterProbe probe = scene(lifeIn(Mood::arriving, e), red, false, false);
        EXPECT_EQ(redPixels(probe), 0) << e;
        EXPECT_TRUE(probe.filled(40, 27)) << "box at " << e;
    }
    EXPECT_GT(redPixels(scene(lifeIn(Mood::arriving, 1.2), red, false, false)), 1000);

    // Mid-release, five sparkles fly out from the box centre at 0°, 45° ... 180°.
    const double e = 0.7;
    // At 0.7 s this is 0.25 / 0.65 ≈ 0.385, which puts the sparkles about 26.8 points from (40,
    // 27) with alpha about 0.615.
    const double release = (e - 0.45) / 0.65;
    const double d = (1.5 * release + 1) * 17;
    const PainterProbe sparkles = scene(lifeIn(Mood::arriving, e), invisible, false, false);
    for (int k = 0; k <= 4; ++k) {
        const double theta = k * std::numbers::pi / 4;
        const QColor at = sparkles.at(40 + d * std::cos(theta) + 1.5, 27 + d * std::sin(theta) + 1.5);
        EXPECT_TRUE(near(at, DrawingSurface::rgb(1, 0.85, 0.4, 1 - release), 3)) << k;
    }
}

TEST(PetScene, PetNearTheTopIsPushedDownButNeverBelowTheGround)
{
    const QImage red = solid(Qt::red);
    // 40 high at y = 80 in a 100-high scene: moved down so its top stays 1 below the scene's top.
    const PainterProbe high = scene(lifeIn(Mood::idle, 0), red, false, true, QRectF(10, 80, 40, 40));
    EXPECT_EQ(high.at(30, 59), QColor(Qt::red));
    EXPECT_EQ(high.at(30, 98), QColor(Qt::red));
    EXPECT_EQ(high.alpha(30, 99), 0);
    EXPECT_EQ(high.alpha(30, 58), 0);
    // Taller than the scene: capped at height - 1 and standing on y = 0.
    const PainterProbe tall = scene(lifeIn(Mood::idle, 0), red, false, true, QRectF(10, 30, 40, 300));
    EXPECT_EQ(tall.at(30, 0), QColor(Qt::red));
    EXPECT_EQ(tall.alpha(30, 99), 0);
}

TEST(PetScene, ReduceMotionStillsShakeGrowthAndRecoil)
{
    const QImage red = solid(Qt::red);
    // Where the red pet's pixels start and end, along the row through its middle and the column through
    // its centre.
    struct Extent {
        // Stays −1 when no red is met, which cannot be mistaken for a resting edge.
        int left = -1, right = -1, bottom = -1;
    };
    const auto extent = [](const PainterProbe& probe) {
        Extent e;
        for (int x = 0; x < 100; ++x) {
            if (probe.at(x, 30) == QColor(Qt::red)) {
                if (e.left < 0)
                    e.left = x;
                e.right = x;
            }
        }
        // Runs downwards and keeps overwriting, so the value left at the end is the lowest red
        // row.
        for (int y = 99; y >= 0; --y)
            if (probe.at(40, y) == QColor(Qt::red))
                e.bottom = y;
        return e;
    };
    struct Case {
        const char* what;
        Mood mood;
        double t;
    };
    const Case cases[] = {
        {"annoyed shake", Mood::annoyed, 0.05},   // sin(28t)·e^(-3t) ≈ 0.85: 1.7 points
        {"attack growth", Mood::attacking, 1.3},  // 8 % larger at the impact
        {"attack recoil", Mood::attacking, 1.25}, // lifted 6 points
    };
    for (const Case& c : cases) {
        const Extent still = extent(scene(lifeIn(c.mood, c.t), red, false, true));
        // The rect covers columns 20 up to but not including 60, so the last red column is 59.
        EXPECT_EQ(still.left, 20) << c.what;
        EXPECT_EQ(still.right, 59) << c.what;
        EXPECT_EQ(still.bottom, 10) << c.what;
        const Extent moving = extent(scene(lifeIn(c.mood, c.t), red, false, false));
        // One changed edge is enough, because the three motions show differently: a sideways shake
        // leaves the bottom alone, while a lift leaves the sides alone.
        EXPECT_TRUE(moving.left != 20 || moving.right != 59 || moving.bottom != 10) << c.what;
    }
}

TEST(PetScene, BurstRingHasEightDotsAroundThePet)
{
    for (bool reduceMotion : {false, true}) {
        const PetLife life = lifeIn(Mood::attacking, 1.3);
        const PainterProbe probe(100, 100, [&](DrawingSurface& s) {
            PetScene::drawPowerBurst(s, QSizeF(100, 100), petRect, life, Companion::biscuit, false,
                                     reduceMotion);
        });
        const double b = reduceMotion ? 0.5 : life.attack().burst();
        // The ring is an ellipse about the pet's centre, 0.45 as high as it is wide. With b = 0.5,
        // q = 0.875 × 40 = 35, so the side dots lie at x 75 and 5. The left dot is inside the
        // picture while q is at most 40, that is b up to about 0.62.
        const double q = (1.05 * b + 0.35) * petRect.width();
        for (int k = 0; k < 8; ++k) {
            if (k == 2)
                continue; // the top dot sits on a toe of the paw print
            const double theta = k * std::numbers::pi / 4;
            const QColor at = probe.at(40 + q * std::cos(theta), 30 + 0.45 * q * std::sin(theta));
            EXPECT_TRUE(near(at, DrawingSurface::rgb(0.94, 0.78, 0.57, 0.65), 3))
                << "dot " << k << " reduceMotion " << reduceMotion;
        }
        EXPECT_TRUE(near(probe.at(40, 28), DrawingSurface::rgb(0.77, 0.43, 0.30, 0.85), 3)); // paw pad
    }
    // Before the release nothing bursts.
    const PetLife charging = lifeIn(Mood::attacking, 0.9);
    const PainterProbe none(100, 100, [&](DrawingSurface& s) {
        PetScene::drawPowerBurst(s, QSizeF(100, 100), petRect, charging, Companion::biscuit, false, false);
    });
    EXPECT_EQ(none.alpha(40, 28), 0);
}

TEST(PetScene, BackgroundsAndProps)
{
    const PainterProbe compact(4, 4,
                               [](DrawingSurface& s) { PetScene::drawBackground(s, QSizeF(4, 4), true); });
    EXPECT_EQ(compact.at(2, 2), QColor(Qt::black));
    const PainterProbe regular(4, 4,
                               [](DrawingSurface& s) { PetScene::drawBackground(s, QSizeF(4, 4), false); });
    EXPECT_TRUE(near(regular.at(2, 2), DrawingSurface::rgb(0.985, 0.975, 0.955), 1));

    const PainterProbe treat(20, 20,
                             [](DrawingSurface& s) { PetScene::drawProp(s, QPointF(10, 10), 13, false); });
    EXPECT_TRUE(near(treat.at(13, 8), DrawingSurface::rgb(0.86, 0.59, 0.31)));
    const PainterProbe toy(20, 20,
                           [](DrawingSurface& s) { PetScene::drawProp(s, QPointF(10, 10), 13, true); });
    // Six points left of the centre is still toy; the next check, nine points left, is already
    // outside it.
    EXPECT_TRUE(near(toy.at(4, 10), DrawingSurface::rgb(0.65, 0.48, 0.83)));
    EXPECT_EQ(toy.alpha(1, 10), 0);
}

TEST(PetScene, LayoutAnswers)
{
    // The scale is the drawn height over the frame's 96 pixels: 27 in a strip 30 high, 104 in a
    // view 172 high, 36 in one 100 high.
    EXPECT_DOUBLE_EQ(PetScene::spriteScale(QSizeF(96, 96), true, 30), 0.28125);
    EXPECT_DOUBLE_EQ(PetScene::spriteScale(QSizeF(96, 96), false, 172), 104.0 / 96);
    EXPECT_DOUBLE_EQ(PetScene::spriteScale(QSizeF(96, 96), false, 100), 36.0 / 96);

    // Cycles are the travel span over an eighth of the pet's width: 225 / 3.375 ≈ 66.7 for the
    // strip. A view 10 wide has no room to travel, so its span is raised to 1 and the result stays
    // positive.
    EXPECT_NEAR(PetScene::gaitCyclesPerUnit(260, 30, true), 225 / (27 * 0.125), 1e-12);
    EXPECT_NEAR(PetScene::gaitCyclesPerUnit(376, 172, false), 240 / (104 * 0.125), 1e-12);
    EXPECT_NEAR(PetScene::gaitCyclesPerUnit(10, 30, true), 1 / (27 * 0.125), 1e-12); // span at least 1

    struct Case {
        QRectF pet;
        bool onRight;
        QRectF expected;
    };
    // To the right, the message starts 8 after the pet and ends 4 before the strip's edge: 67 + 8
    // = 75, width 181, end 256. To the left it runs from 4 to 4 before the pet, 150 − 8 = 142
    // wide. The crowded cases would come out at −8 and −3, and the width is held at 0.
    const Case cases[] = {
        {QRectF(40, 1, 27, 27), true, QRectF(75, 7, 260 - 67 - 12, 17)},
        {QRectF(229, 1, 27, 27), true, QRectF(264, 7, 0, 17)}, // far right: no room
        {QRectF(150, 1, 27, 27), false, QRectF(4, 7, 142, 17)},
        {QRectF(5, 1, 27, 27), false, QRectF(4, 7, 0, 17)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PetScene::messageRect(260, c.pet, c.onRight), c.expected);

    EXPECT_EQ(PetScene::baseline(true), 1);
    EXPECT_EQ(PetScene::baseline(false), 10);
    EXPECT_EQ(PetScene::powerName(Companion::dumpling), "Fluffy puff!");
}

} // namespace
