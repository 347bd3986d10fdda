// Checks the generated cats against what the gait rig needs: in each cat's first side-view frame the
// four legs stand on the ground line, centred on the rig's anchors, with nothing else low enough to be
// bent with them.
#include "CatRig.h"
#include "Companion.h"
#include "SpriteAtlas.h"

#include <gtest/gtest.h>

#include <QImage>

#include <ostream>

#include <string>
#include <vector>

// Names the cat in test output instead of dumping its bytes.
void PrintTo(const Companion& companion, std::ostream* os)
{
    *os << companion.rawValue();
}

namespace {

constexpr int ground = 3;         // canvas y the paws rest on (bottom-left origin)
constexpr int legBandTop = 11;    // below y = 12 only the four legs may show
constexpr double tolerance = 1.0; // px between a leg's centre column and its anchor
constexpr int widestLeg = 10;     // px; a wider run means belly or tail reaching into the legs

struct Run {
    int first;
    int last;
    double centre() const { return (first + last) / 2.0; }
};

int memoryRow(int y)
{
    return SpriteAtlas::canvasSide - 1 - y;
}

bool opaque(const QImage& frame, int x, int y)
{
    return qAlpha(frame.pixel(x, memoryRow(y))) > 16;
}

std::vector<Run> runsAt(const QImage& frame, int y)
{
    std::vector<Run> runs;
    for (int x = 0; x < frame.width(); ++x) {
        if (!opaque(frame, x, y))
            continue;
        if (!runs.empty() && runs.back().last == x - 1)
            runs.back().last = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

int lowestOpaqueRow(const QImage& frame)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (opaque(frame, x, y))
                return y;
    return -1;
}

class GeneratedArt : public ::testing::TestWithParam<Companion> {
protected:
    static SpriteAtlas load(Companion companion)
    {
        auto atlas = SpriteAtlas::create(companion, QStringLiteral(TUMBLEFUR_GENERATED_RESOURCES));
        if (!atlas)
            ADD_FAILURE() << atlas.error().description();
        return atlas ? *atlas : SpriteAtlas{};
    }
};

TEST_P(GeneratedArt, sideViewLegsStandOnTheRigAnchors)
{
    const Companion companion = GetParam();
    const SpriteAtlas atlas = load(companion);
    const SpriteSequence* side = atlas.sequence(PetAnimation::idleRight);
    ASSERT_NE(side, nullptr);
    ASSERT_FALSE(side->frames.empty());
    const QImage frame = side->frames.front().convertToFormat(QImage::Format_ARGB32);
    const auto anchors = CatRig::anchors(companion);

    EXPECT_EQ(lowestOpaqueRow(frame), ground) << "paws must rest on the ground line, not float or sink";
    for (int y = ground; y <= legBandTop; ++y) {
        const auto runs = runsAt(frame, y);
        ASSERT_EQ(runs.size(), 4u) << "row y = " << y << " should show exactly the four legs";
        for (std::size_t leg = 0; leg < 4; ++leg) {
            EXPECT_NEAR(runs[leg].centre(), anchors[leg], tolerance) << "leg " << leg << " at y = " << y;
            EXPECT_LE(runs[leg].last - runs[leg].first + 1, widestLeg) << "leg " << leg << " at y = " << y;
        }
    }
}

TEST_P(GeneratedArt, walkingPawsNeverFloatOrSink)
{
    const SpriteAtlas atlas = load(GetParam());
    for (const char* name : {"walkRight", "runRight", "walkLeft", "runLeft"}) {
        const SpriteSequence* sequence = atlas.sequence(PetAnimations::named(name).value());
        ASSERT_NE(sequence, nullptr) << name;
        for (std::size_t i = 0; i < sequence->frameCount(); ++i)
            EXPECT_EQ(lowestOpaqueRow(sequence->frame(i).convertToFormat(QImage::Format_ARGB32)), ground)
                << name << " frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cats, GeneratedArt, ::testing::ValuesIn(Companion::allCases),
                         [](const auto& info) { return std::string(info.param.rawValue()); });

} // namespace
