/*
 * Checks how opaque pixels become rectangles in two steps, each tested on its own. The first test
 * turns text patterns into one-row images and expects scanAlpha to append the stretches of columns
 * whose alpha reaches a threshold. The other two feed such runs row by row into Rectangles and
 * compare the rectangles it builds up. A run is a first column and a length, and results are
 * compared as ordered lists, so order matters as well as content.
 */
#include "OpaqueRuns.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PixelRun = OpaqueRuns::Run;

// One row of pixels from a pattern: '.' transparent, digits alpha 0...9 × 28 (9: 252), '#' opaque.
QImage row(const std::string& pattern, QImage::Format format)
{
    // A new QImage holds uninitialised pixels, so the loop has to write every column, the
    // transparent ones included.
    QImage image(int(pattern.size()), 1, format);
    for (int x = 0; x < int(pattern.size()); ++x) {
        const char c = pattern[std::size_t(x)];
        const int alpha = c == '.' ? 0 : c == '#' ? 255 : (c - '0') * 28;
        image.setPixelColor(x, 0, QColor(200, 100, 50, alpha));
    }
    return image;
}

TEST(OpaqueRuns, AlphaScanFindsTheRunsOfEveryPixelLayout)
{
    struct Case {
        const char* name;
        std::string pattern;
        int begin, end;
        int leastAlpha;
        std::vector<PixelRun> runs;
    };
    // The end column is exclusive, and runs are given in image columns, not relative to begin:
    // asking for -4 to 40 of ".##" still gives {1, 2}. The least alpha is inclusive: with 56, a
    // '2' (2 × 28 = 56) joins its neighbours into {0, 3}, while a '1' (28) splits them.
    const Case cases[] = {
        {"nothing drawn", "......", 0, 6, 1, {}},
        {"all drawn", "######", 0, 6, 1, {{0, 6}}},
        {"runs touching both ends", "##..#.##", 0, 8, 1, {{0, 2}, {4, 1}, {6, 2}}},
        {"a faint pixel counts as drawn", "..1..", 0, 5, 1, {{2, 1}}},
        {"below the least alpha", "#1#", 0, 3, 56, {{0, 1}, {2, 1}}},
        {"exactly the least alpha", "#2#", 0, 3, 56, {{0, 3}}},
        {"only between the columns asked", "########", 2, 5, 1, {{2, 3}}},
        {"columns beyond the row are left out", ".##", -4, 40, 1, {{1, 2}}},
        {"long clear stretches between runs",
         ".........#....##.....1...",
         0,
         25,
         1,
         {{9, 1}, {14, 2}, {21, 1}}},
        {"a faint pixel after a clear stretch", "........1", 0, 9, 1, {{8, 1}}},
        {"a clear stretch up to the last column asked", "#.........#", 0, 10, 1, {{0, 1}}},
        {"a stretch too faint to count", "#.111111.1#", 1, 11, 56, {{10, 1}}},
    };
    // Premultiplying changes the colour bytes but not the alpha, so all four formats must give the
    // same runs.
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied,
                                  QImage::Format_ARGB32, QImage::Format_RGBA8888}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(int(format)));
            std::vector<PixelRun> runs = {{99, 1}}; // appended to, never cleared
            OpaqueRuns::scanAlpha(row(c.pattern, format), 0, c.begin, c.end, c.leastAlpha, runs);
            std::vector<PixelRun> expected = {{99, 1}};
            expected.insert(expected.end(), c.runs.begin(), c.runs.end());
            EXPECT_EQ(runs, expected);
        }
    }
}

TEST(OpaqueRuns, RowsThatRepeatTheRowAboveGrowItsRectangles)
{
    struct Case {
        const char* name;
        std::vector<std::vector<PixelRun>> rows; // from y = 0 down
        std::vector<QRect> rects;
    };
    // {2, 3} repeated on rows 0 to 2 becomes QRect(2, 0, 3, 3): column, top row, length, number of
    // rows.
    const Case cases[] = {
        {"a block", {{{2, 3}}, {{2, 3}}, {{2, 3}}}, {QRect(2, 0, 3, 3)}},
        {"two columns side by side",
         {{{0, 1}, {4, 2}}, {{0, 1}, {4, 2}}},
         {QRect(0, 0, 1, 2), QRect(4, 0, 2, 2)}},
        {"a changed run starts new rectangles",
         {{{0, 4}}, {{0, 4}}, {{1, 2}}, {{1, 2}}},
         {QRect(0, 0, 4, 2), QRect(1, 2, 2, 2)}},
        {"a changed count starts new rectangles",
         {{{0, 4}}, {{0, 1}, {3, 1}}},
         {QRect(0, 0, 4, 1), QRect(0, 1, 1, 1), QRect(3, 1, 1, 1)}},
        // An empty row in between: the same runs below it are not joined across the gap.
        {"a gap", {{{0, 2}}, {}, {{0, 2}}}, {QRect(0, 0, 2, 1), QRect(0, 2, 2, 1)}},
        {"nothing", {{}, {}}, {}},
    };
    // Shared by all cases, so clear() must leave nothing behind from the case before.
    OpaqueRuns::Rectangles shape;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shape.clear();
        for (std::size_t y = 0; y < c.rows.size(); ++y)
            shape.addRow(int(y), c.rows[y]);
        EXPECT_EQ(shape.rects(), c.rects);
    }
}

TEST(OpaqueRuns, RowsGivenWithGapsAreNotJoined)
{
    // The caller may skip rows it knows are empty.
    OpaqueRuns::Rectangles shape;
    // The runs are identical, so only the jump from y = 0 to y = 5 can keep them apart.
    const std::vector<PixelRun> runs = {{3, 2}};
    shape.addRow(0, runs);
    shape.addRow(5, runs);
    EXPECT_EQ(shape.rects(), (std::vector<QRect>{QRect(3, 0, 2, 1), QRect(3, 5, 2, 1)}));
}

} // namespace
