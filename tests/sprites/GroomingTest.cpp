/*
 * Checks how a cat's grooming poses are taken from a shared sheet and turned into eight 96 × 96
 * frames. isolatedRanges finds occupied runs along a line, loadGroom takes the cat's row, scales
 * its poses and plays them in a fixed order, and SharedSheet keeps the decoded picture while an
 * instance lives. The sheets are painted at run time and written through SpriteFixture, so the
 * expected pixels follow from the sizes and colours chosen here.
 */
#include "GroomingArtwork.h"
#include "SpriteAtlas.h"
#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>

namespace {

using GroomingArtwork::isolatedRanges;
using Span = GroomingArtwork::Run;

// '#' is occupied, anything else is not.
std::vector<Span> runsOf(const std::string& pattern)
{
    return isolatedRanges(int(pattern.size()), [&](int i) { return pattern[std::size_t(i)] == '#'; });
}

std::string block(int n)
{
    return std::string(std::size_t(n), '#');
}
std::string gap(int n)
{
    return std::string(std::size_t(n), '.');
}

TEST(IsolatedRanges, BridgesGapsOfThreeAndSplitsAtFour)
{
    struct Case {
        const char* what;
        std::string pattern;
        std::vector<Span> expected;
    };
    // Ends are inclusive, a run needs 62 cells, and a bridged gap counts towards the length: 30 +
    // 3 + 30 = 63 passes as 0 to 62. The far speck forms a run of its own, and 5 cells are too few
    // to keep.
    const Case cases[] = {
        {"one run of 62", block(62), {{0, 61}}},
        {"61 is too short", block(61), {}},
        {"gap of 3 joins two halves", block(40) + gap(3) + block(40), {{0, 82}}},
        {"gap of 4 separates", block(62) + gap(4) + block(62), {{0, 61}, {66, 127}}},
        {"short halves joined count once", block(30) + gap(3) + block(30), {{0, 62}}},
        {"a far speck is dropped", gap(2) + block(70) + gap(4) + block(5), {{2, 71}}},
        {"a near speck joins its pose", block(70) + gap(3) + block(5), {{0, 77}}},
        {"a run open at the end closes", gap(10) + block(62), {{10, 71}}},
        {"nothing occupied", gap(100), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runsOf(c.pattern), c.expected) << c.what;
}

// A grooming sheet of seven rows of four solid poses, the largest 80 × 64.
QImage groomSheetWithLargestPose()
{
    QImage sheet(4 * 90 + 10, 7 * 80 + 10, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    for (int row = 0; row < 7; ++row) {
        for (int pose = 0; pose < 4; ++pose) {
            // Poses share a bottom line, and 62 is the shortest length isolatedRanges accepts. At
            // least 10 clear columns and 16 clear rows lie between neighbours, well over the 4
            // needed to split.
            const QSize size = pose == 1 ? QSize(80, 64) : QSize(64, 62);
            p.fillRect(QRect(QPoint(10 + pose * 90, 10 + row * 80 + (64 - size.height())), size),
                       QColor(10 * row, 60 * pose, 200));
        }
    }
    return sheet;
}

TEST(Groom, ScalesTheLargestPoseToEightyEightPixels)
{
    SpriteFixture fixture;
    fixture.writeImage("groom-coats-v1.png", groomSheetWithLargestPose());
    const auto groom = GroomingArtwork::loadGroom(Companion::biscuit, fixture.root() + "/CatSprites");
    ASSERT_TRUE(groom.has_value()) << groom.error().description();
    ASSERT_EQ(groom->frames.size(), 8u);
    EXPECT_EQ(groom->durations, std::vector<double>(8, 0.4));

    // Poses play 3, 0, 1, 2, 1, 2, 0, 3: pose 1 (80 × 64, g = 1.1) is frame 2, drawn 88 × 70.4 at x = 4.
    const QImage& frame = groom->frames[2];
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            // The height 64 × 1.1 = 70.4 covers row 23 only in part, so neither branch tests it
            // between the side margins. Rows 24 to 93 must be solid, with two clear rows beneath.
            const bool inside = x >= 4 && x < 92 && y >= 96 - 2 - 70 && y < 96 - 2;
            if (inside) {
                ASSERT_EQ(qAlpha(frame.pixel(x, y)), 255) << x << "," << y;
            } else if (y < 96 - 2 - 71 || y >= 96 - 2 || x < 4 || x >= 92) {
                ASSERT_EQ(qAlpha(frame.pixel(x, y)), 0) << x << "," << y;
            }
        }
    }
    // Pose 3 comes first and last, pose 2 in frames 3 and 5. Green is 60 × pose, so one pixel
    // tells them apart.
    EXPECT_EQ(groom->frames[0].pixel(48, 60), groom->frames[7].pixel(48, 60));
    EXPECT_EQ(groom->frames[3].pixel(48, 60), groom->frames[5].pixel(48, 60));
}

// Seven rows spaced unevenly, four poses each; row r is painted red r · 30 + shade.
QImage unevenRowsSheet(int shade = 0)
{
    QImage sheet(400, 900, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    int top = 5;
    for (int row = 0; row < 7; ++row) {
        for (int pose = 0; pose < 4; ++pose)
            p.fillRect(QRect(5 + pose * 95, top, 70, 66), QColor(row * 30 + shade, 100, 100));
        // The clear gaps grow as 4, 21, 38 and so on, starting at the narrowest that still splits.
        // The fourth row begins at 266, whereas cutting the height into sevenths would look near
        // 386 and find the fifth.
        top += 66 + 4 + row * 17;
    }
    p.end();
    return sheet;
}

int groomRed(Companion companion, const SpriteFixture& fixture)
{
    const auto groom = GroomingArtwork::loadGroom(companion, fixture.root() + "/CatSprites");
    EXPECT_TRUE(groom.has_value()) << groom.error().description();
    // On failure −1 is returned, which equals no red value. The check above is an EXPECT because
    // ASSERT macros need a function returning void.
    return groom ? QColor(groom->frames[0].pixel(48, 40)).red() : -1;
}

TEST(Groom, TakesTheCatsOwnRowWhateverTheSpacing)
{
    // Midnight's row is the fourth from the top.
    SpriteFixture fixture;
    fixture.writeImage("groom-coats-v1.png", unevenRowsSheet());
    EXPECT_EQ(groomRed(Companion::midnight, fixture), 3 * 30);
}

TEST(Groom, ASharedSheetIsDecodedOnceAndNotKeptAfterwards)
{
    SpriteFixture fixture;
    fixture.writeImage("groom-coats-v1.png", unevenRowsSheet());
    {
        // The object needs a name to live until the end of the block; a temporary would be gone
        // before the first load.
        const GroomingArtwork::SharedSheet shared;
        EXPECT_EQ(groomRed(Companion::midnight, fixture), 3 * 30);
        // The picture on disk changes, but every cat loaded meanwhile comes from the one decoded first.
        fixture.writeImage("groom-coats-v1.png", unevenRowsSheet(5));
        EXPECT_EQ(groomRed(Companion::midnight, fixture), 3 * 30);
    }
    // With no SharedSheet left, the file is read afresh.
    EXPECT_EQ(groomRed(Companion::midnight, fixture), 3 * 30 + 5);
}

} // namespace
