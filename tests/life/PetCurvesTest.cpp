/*
 * Pins the timing curves of the movement, the puff and the box reveal to known values at chosen
 * moments. Each curve object holds just an elapsed time and is asked for values at that instant,
 * so cases are independent and can run in any order.
 */
#include "BoxReveal.h"
#include "PetAttack.h"
#include "PetMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
}

TEST(PetCurves, Smoothstep)
{
    // Inputs outside 0 to 1 are clamped and nan gives 0. Inside, 0.25 gives 3 * 0.0625 - 2 *
    // 0.015625 = 0.15625, which a double holds exactly.
    const std::pair<double, double> cases[] = {{-1, 0}, {0, 0}, {0.25, 0.15625}, {0.5, 0.5},
                                               {1, 1},  {2, 1}, {notANumber, 0}};
    for (const auto& [x, y] : cases)
        EXPECT_EQ(PetMotion::smooth(x), y) << x;
    EXPECT_DOUBLE_EQ(PetMotion::walkStride / PetMotion::runStride, 0.6);
}

// Expected values worked out by hand from the curves' definitions (fractions where they are exact).
TEST(PetCurves, PlayfulPuff)
{
    struct Case {
        double e;
        double charge, burst, opacity, impact, shake, recoil;
    };
    // Rows sit at the ends of phases and between them. At 1.3 the burst is a third of its way from
    // 1 to 1.9, and smoothing 1/3 gives 3/9 - 2/27 = 7/27.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {0.5, 0.5, 0, 0, 0, 0, 0},
        {0.99, 0.999702, 0, 0, 0, 0, 0},
        {1, 1, 0, 1, 0, 0, 0},
        {1.15, 0.5, 2.0 / 27, 1, 0.5, -0.2652945889, 0.8090169944},
        {1.25, 2.0 / 27, 0.1886145405, 1, 5.0 / 6, 0.7090862704, 1},
        {1.3, 0, 7.0 / 27, 1, 1, 0.3182565111, 0.9510565163},
        {1.6, 0, 20.0 / 27, 1, 0, 0, 0},
        {2.0, 0, 1, 0.5, 0, 0, 0},
        {2.4, 0, 1, 0, 0, 0, 0},
        {2.8, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        const PetAttack a{c.e};
        EXPECT_NEAR(a.charge(), c.charge, 1e-9);
        EXPECT_NEAR(a.burst(), c.burst, 1e-9);
        EXPECT_NEAR(a.opacity(), c.opacity, 1e-9);
        EXPECT_NEAR(a.impact(), c.impact, 1e-9);
        EXPECT_NEAR(a.shake(), c.shake, 1e-9);
        EXPECT_NEAR(a.recoil(), c.recoil, 1e-9);
    }
}

TEST(PetCurves, BoxReveal)
{
    struct Case {
        double e;
        double opening, release, petScale, lift, ballOpacity;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1},
        {0.22, 0, 0, 0, 0, 1},
        {0.39, 0.5, 0, 0, 0, 1},
        {0.45, 0.7537146346, 0, 0, 0, 1},
        {0.5, 0.9175656422, 1.0 / 13, 0.2364133, 0.2393156643, 1},
        {0.775, 1, 0.5, 0.91875, 1, 0.98876953125},
        {0.95, 1, 10.0 / 13, 1.0020482, 0.6631226582, 0.5},
        {1.1, 1, 1, 1, 0, 0.04296875},
        {2, 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        const BoxReveal r{c.e};
        EXPECT_NEAR(r.opening(), c.opening, 1e-9);
        EXPECT_NEAR(r.release(), c.release, 1e-9);
        // Looser than the others because the expected scales are rounded to about seven decimals.
        EXPECT_NEAR(r.petScale(), c.petScale, 1e-6);
        EXPECT_NEAR(r.lift(), c.lift, 1e-9);
        EXPECT_NEAR(r.ballOpacity(), c.ballOpacity, 1e-9);
    }
    EXPECT_EQ(BoxReveal{.elapsed = notANumber}.petScale(), 0);
}

TEST(PetCurves, BoxWobblesOnlyBeforeOpening)
{
    EXPECT_EQ(BoxReveal{0}.shake(), 0);
    EXPECT_NEAR(BoxReveal{0.11}.shake(), 0.4524135262, 1e-9);
    EXPECT_EQ(BoxReveal{0.22}.shake(), 0);
    EXPECT_EQ(BoxReveal{1}.shake(), 0);
}

TEST(PetCurves, RevealOvershootsSlightlyBeforeSettling)
{
    double peak = 0, peakAt = 0;
    // Scans the release, which runs from 0.45 to 1.1, in steps of a thousandth. Only a strictly
    // larger scale replaces the peak, so peakAt is the earliest moment it is reached.
    for (double e = 0.45; e <= 1.1; e += 0.001) {
        const double s = BoxReveal{e}.petScale();
        if (s > peak)
            peak = s, peakAt = e;
    }
    EXPECT_NEAR(peak, 1.0035, 0.0005);
    EXPECT_NEAR(peakAt, 0.99, 0.02);
}
