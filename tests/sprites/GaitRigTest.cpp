/*
 * Checks the chain that moves the cat's legs. GaitClock turns distance travelled into a phase,
 * CatGait gives each paw's position at that phase, and CatRig turns the paws' displacements into a
 * CatSkin that bends the lower part of a side picture. The skin works both ways: forward moves a
 * source point, inverse finds the source of a moved one. Heights y count upward from the bottom
 * row, whereas image rows count down. create() refuses a picture of the wrong size, so its result
 * must be tested before the rig is used.
 */
#include "CatGait.h"
#include "CatRig.h"
#include "GaitClock.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

using CatGait::Kind;

TEST(CatGait, PawPositions)
{
    struct Case {
        int paw;
        double phase;
        Kind kind;
        double x, y;
        bool planted;
    };
    // In a walk a planted paw slides from home + 3.96 to home − 3.96 over 0.66 of the cycle (0.66
    // × 12 / 2 = 3.96), then swings forward in the rest. In a run it is 0.44 × 20 / 2 = 4.4, and
    // mid-swing falls at 0.44 + 0.28 = 0.72.
    const Case cases[] = {
        {0, 0.0, Kind::walk, 26.96, 3, true},   // planted: home + b·d/2
        {0, 0.66, Kind::walk, 19.04, 3, false}, // lift-off point
        {0, 0.83, Kind::walk, 23.0, 8, false},  // mid-swing: halfway back, full lift
        {0, 1.0, Kind::walk, 26.96, 3, true},   // phases wrap
        {1, 0.22, Kind::walk, 58.96, 3, true},  // each paw runs on its own offset
        {3, 0.0, Kind::run, 62.4, 3, true},     // run: paws 0 and 3 together
        {1, 0.5, Kind::run, 55 + 4.4, 3, true},
        {0, 0.72, Kind::run, 23.0, 11, false}, // run mid-swing lifts 8 px
    };
    for (const Case& c : cases) {
        const CatGait::Paw p = CatGait::paw(c.paw, c.phase, c.kind);
        EXPECT_NEAR(p.x, c.x, 1e-9) << "paw " << c.paw << " at " << c.phase;
        EXPECT_NEAR(p.y, c.y, 1e-9) << "paw " << c.paw << " at " << c.phase;
        EXPECT_EQ(p.planted, c.planted) << "paw " << c.paw << " at " << c.phase;
    }
    EXPECT_DOUBLE_EQ(CatGait::stride(Kind::walk), 12);
    EXPECT_NEAR(CatGait::stride(Kind::run), 20, 1e-12);
}

TEST(CatGait, SwingIsContinuousAtLiftOffAndTouchDown)
{
    for (Kind kind : {Kind::walk, Kind::run}) {
        for (int paw = 0; paw < 4; ++paw) {
            double previousX = CatGait::paw(paw, 0, kind).x;
            for (int k = 1; k <= 2000; ++k) {
                const CatGait::Paw p = CatGait::paw(paw, k / 2000.0, kind);
                // A mismatch where stance and swing meet could show as a leap of up to 7.92 px in
                // a walk, while 1/2000 of a cycle moves a paw far less than 0.1. Ending at k =
                // 2000 takes in the wrap to phase 1.
                ASSERT_LT(std::abs(p.x - previousX), 0.1) << "paw " << paw << " jumps at " << k / 2000.0;
                previousX = p.x;
            }
        }
    }
}

// A side view with four distinct legs in the lowest rows and a body above them.
QImage sidePicture()
{
    QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The body fills rows 50 to 75 and the legs rows 74 to 92, so they overlap by two rows. The
    // three clear rows beneath put the feet at height 3, where planted paws rest.
    p.fillRect(QRect(12, 96 - 46, 62, 26), QColor(200, 100, 50));
    for (double anchor : CatRig::anchors(Companion::biscuit))
        p.fillRect(QRectF(anchor - 3, 96 - 22, 6, 19), QColor(120, 60, 30, 230));
    return image;
}

TEST(CatRig, NoDisplacementReproducesTheSourceExactly)
{
    const QImage source = sidePicture();
    const auto rig = CatRig::create(source, Companion::biscuit);
    ASSERT_TRUE(rig.has_value());
    // The last play frame has every leg home and no squash.
    const auto frame = rig->frame(0, Kind::walk, 1.0);
    ASSERT_TRUE(frame.has_value());
    // Exact equality: with no displacement each pixel must come from itself, the legs' partial
    // alpha included, without blending or rounding.
    EXPECT_EQ(*frame, source);
}

TEST(CatRig, MovesOnlyTheLegBandAndKeepsPlantedPawsOnTheGround)
{
    const QImage source = sidePicture();
    const auto rig = CatRig::create(source, Companion::biscuit);
    ASSERT_TRUE(rig.has_value());
    const auto walk = rig->frames(Kind::walk);
    ASSERT_TRUE(walk.has_value());
    ASSERT_EQ(walk->frames.size(), 64u);
    EXPECT_EQ(walk->durations, std::vector<double>(64, 1.0 / 64));

    // Frame 16 of 64 is phase 0.25. Row 65 lies at height 30, where CatSkin::weight reaches 0, so
    // it and the rows above must match byte for byte.
    const QImage& frame = walk->frames[16];
    for (int row = 0; row < 66; ++row)
        ASSERT_EQ(std::memcmp(frame.constScanLine(row), source.constScanLine(row), 96 * 4), 0) << row;
    EXPECT_NE(frame, source);

    // At phase 0.25 of the walk, paw 1 (driving the rightmost leg) is planted 3.6 px ahead of its home;
    // at ground level the leg in the picture moves by the same displacement.
    const CatGait::Paw paw1 = CatGait::paw(1, 0.25, Kind::walk);
    ASSERT_TRUE(paw1.planted);
    // Paw 1 lands at phase 0.22, so by 0.25 it has slid back 0.03 × 12 = 0.36 from +3.96.
    const double shift = paw1.x - CatGait::homes[1];
    // Anchors are not numbered like paws, hence 3 here and 1 above.
    const double anchor = CatRig::anchors(Companion::biscuit)[3];
    const int groundRow = 95 - 3;
    const auto alphaAt = [&](double x) { return qAlpha(frame.pixel(int(std::round(x)), groundRow)); };
    // The leg reaches 3 px either side of its anchor, so an unmoved leg would be clear at +3.6. A
    // moved one is clear again 5 px past its new centre.
    EXPECT_GT(alphaAt(anchor + shift), 200);
    EXPECT_EQ(alphaAt(anchor + shift + 5), 0);
}

TEST(CatRig, PixelsWhoseSourceLeavesTheCanvasAreTransparent)
{
    // A picture opaque everywhere: where a displaced leg pulls from beyond the left edge, the result
    // must be fully transparent, not smeared.
    QImage source(96, 96, QImage::Format_RGBA8888_Premultiplied);
    source.fill(QColor(10, 20, 30));
    CatRig rig = *CatRig::create(source, Companion::biscuit);
    // The first leg is centred at the left edge, so its +3.96 shift makes pixel (0, 95) look for a
    // source near x = −4.
    rig.centers = {0.5, 36, 54, 66};
    const CatSkin skin = rig.skin(0.5, Kind::walk, std::nullopt); // paw 2 just planted, +3.96 px
    ASSERT_GT(skin.offsets[0].first, 0);
    const auto frame = rig.frame(0.5, Kind::walk);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->pixel(0, 95), 0u);
    // The top row is far above the bent band, so it keeps the opaque source.
    EXPECT_EQ(qAlpha(frame->pixel(0, 0)), 255);
}

TEST(CatRig, RejectsPicturesThatAreNotCanvasSized)
{
    QImage narrow(95, 96, QImage::Format_RGBA8888_Premultiplied);
    narrow.fill(Qt::transparent);
    const auto rig = CatRig::create(narrow, Companion::snow);
    ASSERT_FALSE(rig.has_value());
    EXPECT_EQ(rig.error(), (Failure{"Tumblefur.Gait", 1, "Original cat canvas"}));
}

TEST(CatSkin, InverseUndoesForward)
{
    CatSkin skin;
    skin.centers = {20, 36, 54, 66};
    skin.offsets = {{{-3.5, 0}, {2, 4}, {4.4, 0}, {-1, 7}}};
    skin.compression = -1.2;
    // Heights run past 30, so the grid crosses the full-weight, the blended and the unmoved part
    // of the skin.
    for (double y = 0; y <= 32; y += 0.75) {
        for (double x = 0; x <= 95; x += 1.5) {
            const CatSkin::Point moved = skin.forward({x, y});
            const CatSkin::Point back = skin.inverse(moved);
            // The fixed-point solve stops after 24 evaluations, so allow a little slack.
            ASSERT_NEAR(back.x, x, 1e-3) << x << "," << y;
            ASSERT_NEAR(back.y, y, 1e-3) << x << "," << y;
        }
    }
    EXPECT_DOUBLE_EQ(CatSkin::weight(9), 1);
    EXPECT_DOUBLE_EQ(CatSkin::weight(30), 0);
    // The bump reaches 1 halfway between the two heights above: (9 + 30) / 2 = 19.5.
    EXPECT_DOUBLE_EQ(CatSkin::bump(19.5), 1);
}

// The frames are drawn with the row-at-a-time solve; it must give the reference solve's answer to the
// last bit for every pixel of the bent band, or some frame would change.
TEST(CatSkin, RowSolveMatchesTheReferenceSolveExactly)
{
    struct Case {
        const char* name;
        double phase;
        Kind kind;
        std::optional<double> play;
    };
    const Case cases[] = {
        {"walk, paws planted and swinging", 0.3, Kind::walk, std::nullopt},
        {"walk, another phase", 0.84375, Kind::walk, std::nullopt},
        {"run, pairs in the air", 0.75, Kind::run, std::nullopt},
        {"play crouch: squashed body", 0, Kind::walk, 0.3},
        {"play swipe: front paw lifted", 0, Kind::walk, 0.87},
    };
    for (Companion companion : {Companion(Companion::biscuit), Companion(Companion::dumpling)}) {
        CatRig rig;
        rig.centers = CatRig::anchors(companion);
        for (const Case& c : cases) {
            const CatSkin skin = rig.skin(c.phase, c.kind, c.play);
            for (int row = 0; row < CatRig::bentRows; ++row) {
                const double y = row;
                // Worked out once and reused for the whole row, so it may depend on y but not on
                // x.
                const CatSkin::Row start = skin.row(y);
                // Two columns beyond each edge are compared as well, where the solve starts off
                // the canvas.
                for (int x = -2; x < CatRig::side + 2; ++x) {
                    const CatSkin::Point reference = skin.inverse({double(x), y});
                    const CatSkin::Point fast = skin.inverse({double(x), y}, start);
                    // Comparing bytes is stricter than ==, which treats 0 and −0 as equal.
                    ASSERT_EQ(std::memcmp(&reference.x, &fast.x, sizeof(double)), 0)
                        << c.name << " at " << x << "," << y;
                    ASSERT_EQ(std::memcmp(&reference.y, &fast.y, sizeof(double)), 0)
                        << c.name << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GaitClock, AdvancesWithTravelAndNeverRunsBackwards)
{
    struct Step {
        double travel;
        double cadence;
        std::optional<Kind> kind;
        double phase;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The first step of each case only records the travel, so its phase is 0. Later steps add the
    // distance × cadence, times 0.6 for a run: 0.1 × 5 × 0.6 = 0.3. In the wrapping case 0.25 × 4
    // is one whole cycle, which returns to 0.5.
    const Case cases[] = {
        {"walk", {{1.0, 5, Kind::walk, 0}, {1.1, 5, Kind::walk, 0.5}}},
        {"walk wraps", {{0.5, 4, Kind::walk, 0}, {0.625, 4, Kind::walk, 0.5}, {0.875, 4, Kind::walk, 0.5}}},
        {"run covers more ground per cycle", {{1.0, 5, Kind::run, 0}, {1.1, 5, Kind::run, 0.3}}},
        {"moving back holds the legs",
         {{1.0, 5, Kind::walk, 0}, {1.1, 5, Kind::walk, 0.5}, {0.9, 5, Kind::walk, 0.5}}},
        {"standing keeps the phase",
         {{1.0, 5, Kind::walk, 0}, {1.05, 5, Kind::walk, 0.25}, {2.0, 5, std::nullopt, 0.25}}},
        {"negative cadence counts as 0", {{1.0, -5, Kind::walk, 0}, {1.5, -5, Kind::walk, 0}}},
    };
    for (const Case& c : cases) {
        GaitClock clock;
        for (const Step& s : c.steps)
            EXPECT_NEAR(clock.update(s.travel, s.cadence, s.kind), s.phase, 1e-12) << c.what;
    }
}

TEST(GaitClock, AbsentKindLeavesPhaseAndKindAlone)
{
    GaitClock clock;
    clock.update(0, 4, Kind::run);
    clock.update(0.1, 4, Kind::run);
    const double phase = clock.phase;
    clock.update(0.7, 4, std::nullopt);
    EXPECT_EQ(clock.phase, phase);
    EXPECT_EQ(clock.previousKind, Kind::run);
    // Travel is recorded even without a gait, so the stretch from 0.1 to 0.7 is not added to the
    // legs when the pet sets off again.
    EXPECT_EQ(clock.previousTravel, 0.7);
}

TEST(GaitClock, SwitchingGaitKeepsThePawsWhereTheyWere)
{
    GaitClock clock;
    clock.update(0, 3, Kind::walk);
    clock.update(0.1, 3, Kind::walk); // phase 0.3
    const double before = clock.phase;

    // Re-phasing picks the run phase whose paws are nearest; ties go to the smallest phase.
    double best = 0;
    double bestDistance = INFINITY;
    for (int k = 0; k < 64; ++k) {
        double distance = 0;
        for (int i = 0; i < 4; ++i) {
            const auto a = CatGait::paw(i, before, Kind::walk);
            const auto b = CatGait::paw(i, k / 64.0, Kind::run);
            distance += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
        }
        // The strict comparison keeps the earliest k on a tie, which is the smallest phase.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k / 64.0;
        }
    }
    // Travel stays at 0.1, so the returned phase comes from the re-phasing alone.
    EXPECT_NEAR(clock.update(0.1, 3, Kind::run), best, 1e-12);
    EXPECT_NE(best, before);
    EXPECT_EQ(clock.previousKind, Kind::run);
}

} // namespace
