/*
 * Checks how an X11 window's strut values become a Strut and what the struts leave of a monitor.
 * The first test feeds raw values to Strut::fromProperty(). The second runs a table of monitors
 * and struts through availableWithin(), building each strut with partial(). Both work on the same
 * root: strut widths count from the root's edges, not the monitor's, which is why the two monitors
 * differ in height.
 */
#include "Struts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Two monitors side by side on a 3840 × 1080 root; the right one is 1920 × 900, its top level with the
// left one's, so the root's bottom edge is not its bottom edge.
const QSize root(3840, 1080);
const QRect leftMonitor(0, 0, 1920, 1080);
const QRect rightMonitor(1920, 0, 1920, 900);

// Takes the values as left, right, top, bottom, then a start and end for each in that order. One
// of the first four must be nonzero: fromProperty() gives nothing for all zeros, and the result is
// dereferenced unchecked.
Strut partial(std::array<std::uint32_t, 12> values)
{
    return *Strut::fromProperty(values, root);
}

TEST(StrutsTest, PropertyValuesGiveAStrutOrNothing)
{
    const std::vector<std::uint32_t> whole{0, 0, 0, 30};
    const std::vector<std::uint32_t> partialBar{0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1919};
    const std::vector<std::uint32_t> empty{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint32_t> tooShort{0, 0, 30};
    // 4294967295 would be -1 in a signed 32-bit integer.
    const std::vector<std::uint32_t> huge{0xffffffffu, 0, 0, 0};

    const std::optional<Strut> fromWhole = Strut::fromProperty(whole, root);
    // Stops the test here, since the next lines dereference the optional.
    ASSERT_TRUE(fromWhole);
    EXPECT_EQ(fromWhole->bottom, 30);
    EXPECT_EQ(fromWhole->bottomStartX, 0);
    EXPECT_EQ(fromWhole->bottomEndX, 3839) << "the older form spans the whole edge";
    const std::optional<Strut> fromPartial = Strut::fromProperty(partialBar, root);
    ASSERT_TRUE(fromPartial);
    EXPECT_EQ(fromPartial->bottomEndX, 1919);
    EXPECT_FALSE(Strut::fromProperty(empty, root)) << "reserves nothing";
    EXPECT_FALSE(Strut::fromProperty(tooShort, root));
    const std::optional<Strut> fromHuge = Strut::fromProperty(huge, root);
    ASSERT_TRUE(fromHuge);
    EXPECT_GT(fromHuge->left, 3840) << "kept large, not wrapped negative";
}

TEST(StrutsTest, EachMonitorLosesOnlyTheStrutsThatReachIntoIt)
{
    struct Case {
        const char* name;
        QRect monitor;
        std::vector<Strut> struts;
        QRect available;
    };
    // Bottom struts count up from row 1080: 200 reaches row 880 and cuts into the 900-high right
    // monitor, while 24 reaches only row 1056 and misses it. The right dock starts at column 3840
    // - 48 = 3792, leaving 3792 - 1920 = 1872 columns over the full height, though it covers only
    // rows 100 to 700.
    const Case cases[] = {
        {"no struts", leftMonitor, {}, leftMonitor},
        {"a bar along the bottom of the left monitor (i3bar)",
         leftMonitor,
         {partial({0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1919})},
         QRect(0, 0, 1920, 1056)},
        {"the same bar leaves the right monitor alone",
         rightMonitor,
         {partial({0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1919})},
         rightMonitor},
        {"a bar along the root's bottom under the right monitor stops short of it",
         rightMonitor,
         {partial({0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 1920, 3839})},
         rightMonitor},
        {"a strut reaching up into the shorter right monitor",
         rightMonitor,
         {partial({0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 1920, 3839})},
         QRect(1920, 0, 1920, 880)},
        {"a top panel and a left dock",
         leftMonitor,
         {partial({0, 0, 28, 0, 0, 0, 0, 0, 0, 1919, 0, 0}),
          partial({64, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         QRect(64, 28, 1856, 1052)},
        {"a right dock only on the right monitor's rows",
         rightMonitor,
         {partial({0, 48, 0, 0, 0, 0, 100, 700, 0, 0, 0, 0})},
         QRect(1920, 0, 1872, 900)},
        {"a left strut never reaches the right monitor",
         rightMonitor,
         {partial({300, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         rightMonitor},
        {"a strut that would leave nothing is ignored, the others still count",
         leftMonitor,
         {partial({0, 0, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 3839}),
          partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 3839})},
         QRect(0, 0, 1920, 1050)},
        {"two bars on one edge: the taller one counts",
         leftMonitor,
         {partial({0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1919}),
          partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 900})},
         QRect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(availableWithin(c.monitor, root, c.struts), c.available);
    }
}

} // namespace
