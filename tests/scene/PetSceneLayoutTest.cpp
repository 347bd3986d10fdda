/*
 * Checks the geometry that PetSceneLayout::of computes for a pet's state, and then that drawn text
 * lands where the geometry says. A test builds a model from a flat coloured frame and a PetLife,
 * and layOut pairs it with the scene size of the compact or regular mode. The results are compared
 * with worked numbers in bottom-left coordinates. The last test passes one model and its layout on
 * to PetScene::drawScene and searches the picture for text rows, so there the y axis has to be
 * flipped.
 */
#include "PetSceneLayout.h"
#include "PainterProbe.h"
#include "PetScene.h"
#include "SceneColors.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>

namespace {

using Mood = PetLife::Mood;

QImage frame(QColor color = Qt::red)
{
    // The expected rectangles depend on this being square: a square frame drawn 27 or 104 high is
    // equally wide.
    QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

// The bubble's end is written after setMood, so the argument alone decides whether a message is
// due: five seconds past the life's own clock, or 0 for none.
PetLife lifeIn(Mood mood, double position = 0.5, bool withBubble = false)
{
    PetLife life;
    life.setMood(mood);
    life.position = position;
    life.messageUntil = withBubble ? life.time() + 5 : 0;
    return life;
}

// The size is taken from the metrics of the same mode that goes into the options, so a test cannot
// pair a compact layout with a regular scene.
PetSceneLayout layOut(const PetSceneModel& model, bool compact, bool reduceMotion = false)
{
    const QSize size = PetSceneLayout::metrics(compact).size;
    return PetSceneLayout::of(QSizeF(size), model, {.compact = compact, .reduceMotion = reduceMotion});
}

TEST(PetSceneLayout, PlacesThePetAndItsTravelSpanInBothLayouts)
{
    struct Case {
        const char* name;
        bool compact;
        double position;
        QRectF pet;
        double travelOrigin, travelWidth;
    };
    // Compact: 96 px drawn 27 high on a 260 × 30 strip; regular: 104 high in 376 × 172.
    const Case cases[] = {
        {"compact right end", true, 1.0, QRectF(229, 1, 27, 27), 4, 225},
        {"compact middle", true, 0.5, QRectF(116.5, 1, 27, 27), 4, 225},
        {"regular middle", false, 0.5, QRectF(136, 10, 104, 104), 16, 240},
        {"regular left end", false, 0.06, QRectF(30.4, 10, 104, 104), 16, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The left edge is travelOrigin + position × travelWidth: 4 + 0.5 × 225 = 116.5 in the
        // compact strip, 16 + 0.06 × 240 = 30.4 in the regular scene. The span is the scene width
        // less the pet and both margins: 260 - 27 - 2 × 4 = 225 and 376 - 104 - 2 × 16 = 240.
        const PetSceneLayout layout = layOut({frame(), lifeIn(Mood::idle, c.position)}, c.compact);
        EXPECT_TRUE(layout.hasPet);
        EXPECT_NEAR(layout.petRect.x(), c.pet.x(), 1e-9);
        EXPECT_DOUBLE_EQ(layout.petRect.y(), c.pet.y());
        EXPECT_DOUBLE_EQ(layout.petRect.width(), c.pet.width());
        EXPECT_DOUBLE_EQ(layout.petRect.height(), c.pet.height());
        EXPECT_DOUBLE_EQ(layout.travelOrigin, c.travelOrigin);
        EXPECT_DOUBLE_EQ(layout.travelWidth, c.travelWidth);
    }
}

TEST(PetSceneLayout, WithoutAFrameOnlyTheInitialGeometry)
{
    // A null image is what counts as having no pet; a transparent one of real size would still be
    // laid out.
    const PetSceneLayout layout = layOut({QImage(), lifeIn(Mood::idle)}, false);
    EXPECT_FALSE(layout.hasPet);
    EXPECT_EQ(layout.petRect, QRectF());
    EXPECT_EQ(layout.travelOrigin, 4);
    EXPECT_EQ(layout.travelWidth, 1);
}

TEST(PetSceneLayout, HitAreasAndStripPositions)
{
    // At position 1 the pet is at (229, 1, 27, 27). The hit area adds 12 at the sides and 8 above
    // and below, the stroke area 20 and 12, so both reach past the 260 wide strip and below its
    // floor.
    const PetSceneLayout layout = layOut({frame(), lifeIn(Mood::idle, 1.0)}, true);
    EXPECT_EQ(layout.hitArea(), QRectF(217, -7, 51, 43));
    EXPECT_EQ(layout.strokeArea(), QRectF(209, -11, 67, 51));
    EXPECT_DOUBLE_EQ(layout.stripPosition(4 + 13.5 + 0.5 * 225), 0.5); // the centre over x
    // The inverse of the placement is clamped to 0.06...0.94: (258 - 4 - 13.5) / 225 is about 1.07
    // and x = 5 gives a negative value. NaN must end at the lower bound too.
    EXPECT_DOUBLE_EQ(layout.stripPosition(258), 0.94);
    EXPECT_DOUBLE_EQ(layout.stripPosition(5), 0.06);
    EXPECT_DOUBLE_EQ(layout.stripPosition(std::nan("")), 0.06);
}

TEST(PetSceneLayout, ACarriedPetHangsFromThePointerBelowThePanel)
{
    // Regular: drawn at 0.8 × 104 = 83.2; between the ground plus 14 and 52 + 1.12 × 83.2 below the top.
    struct Case {
        std::optional<QPointF> carryPoint;
        double y;
    };
    // The allowed window is narrow, from 24 to 172 - 52 - 93.184 = 26.816. A pointer at 75 gives
    // 25.08, which lies inside it; one at 160 would give 110.08 and is held at the top.
    const Case cases[] = {
        {std::nullopt, 24},             // hangs at 65: 65 - 0.6 × 83.2 is below the lowest 24
        {QPointF(100, 60), 24},         // the same
        {QPointF(100, 75), 75 - 49.92}, // follows the pointer
        {QPointF(100, 160), 172 - 52 - 1.12 * 83.2},
    };
    for (const Case& c : cases) {
        const PetSceneLayout layout =
            layOut({frame(), lifeIn(Mood::carried), Companion::biscuit, c.carryPoint}, false);
        EXPECT_NEAR(layout.petRect.y(), c.y, 1e-9);
        EXPECT_NEAR(layout.petRect.height(), 83.2, 1e-9);
        EXPECT_FALSE(layout.shadow);
    }
    // Compact: three points above the ground, wherever the pointer is.
    EXPECT_DOUBLE_EQ(
        layOut({frame(), lifeIn(Mood::carried), Companion::biscuit, QPointF(5, 29)}, true).petRect.y(), 4);
}

TEST(PetSceneLayout, TextAndPropPlaces)
{
    // Compact: beside the pet (right of a pet in the left half); regular: the inset speech panel.
    const PetSceneLayout compact = layOut({frame(), lifeIn(Mood::idle, 0.2, true)}, true);
    // The pet covers x = 49 to 76 here (4 + 0.2 × 225 = 49), so the text goes to its right.
    ASSERT_TRUE(compact.message);
    EXPECT_EQ(*compact.message, "Hi! I'm on your team.");
    EXPECT_EQ(compact.textRect, PetScene::messageRect(260, compact.petRect, true));
    EXPECT_FALSE(compact.panel);

    const PetSceneLayout regular = layOut({frame(), lifeIn(Mood::idle, 0.2, true)}, false);
    EXPECT_EQ(regular.panel, QRectF(22, 125, 332, 30));
    EXPECT_EQ(regular.textRect, QRectF(32, 130, 312, 20));
    EXPECT_EQ(regular.shadow, QRectF(regular.petRect.x() + 0.12 * 104, 6, 0.76 * 104, 8));

    // No bubble is set on this life, so the text must come from the attack itself once the puff is
    // released.
    const PetLife puffed = lifeIn(Mood::attacking).posedAt(0, PetAttack::releaseTime);
    EXPECT_EQ(layOut({frame(), puffed}, true).message, "Fluffy puff!");
    EXPECT_FALSE(layOut({frame(), lifeIn(Mood::idle)}, true).message);

    PetLife fed = lifeIn(Mood::idle);
    fed.treat = 0.7; // x = 0.5 × 27 + 0.7 × 225 + 4, 5 above the ground
    const PetSceneLayout withTreat = layOut({frame(), fed}, true);
    ASSERT_TRUE(withTreat.propCenter);
    EXPECT_NEAR(withTreat.propCenter->x(), 13.5 + 157.5 + 4, 1e-9);
    EXPECT_DOUBLE_EQ(withTreat.propCenter->y(), 6);
}

TEST(PetSceneLayout, ReducedMotionStillsTheShakeAndTheHop)
{
    const PetLife startled = lifeIn(Mood::startled).posedAt(0, 0.2);
    EXPECT_GT(layOut({frame(), startled}, false).petRect.y(), 10);
    EXPECT_EQ(layOut({frame(), startled}, false, true).petRect.y(), 10);

    const PetLife attacking = lifeIn(Mood::attacking).posedAt(0, 1.25); // near the impact's peak
    EXPECT_NE(layOut({frame(), attacking}, false).shake, 0);
    EXPECT_EQ(layOut({frame(), attacking}, false, true).shake, 0);
}

// Rows (top-left origin) of the image holding a pixel that is not the background.
std::pair<int, int> litRows(const QImage& image, QColor background, QRect area)
{
    // Both stay -1 when no pixel differs. One differing pixel settles a row, and last moves on
    // with each such row, so gaps between lit rows do not matter.
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST(PetScene, TextIsSizedInPixelsAndStartsAtTheTopOfItsRectangle)
{
    for (bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "regular");
        // The transparent frame keeps the pet's own pixels out of the probed area.
        const PetSceneModel model{frame(Qt::transparent), lifeIn(Mood::idle, 0.2, true)};
        const PetSceneLayout layout = layOut(model, compact, true);
        const QSize size = PetSceneLayout::metrics(compact).size;
        const PainterProbe probe(size.width(), size.height(),
                                 [&](DrawingSurface& s) { PetScene::drawScene(s, model, layout); });

        const QString text = QString::fromUtf8(layout.message->data(), qsizetype(layout.message->size()));
        const QFontMetricsF metrics(SceneColors::systemFont(compact ? 10 : 13));
        const QRectF ink = metrics.tightBoundingRect(text); // relative to the baseline, y down
        // The layout measures y upwards but image rows count downwards. In the regular scene the
        // text's top edge at 130 + 20 = 150 becomes row 172 - 150 = 22, and the baseline lies one
        // ascent further down.
        const double top = size.height() - (layout.textRect.y() + layout.textRect.height());
        const double baseline = top + metrics.ascent();

        // Probe inside the text rectangle only, on its background.
        const QColor background =
            compact ? QColor(Qt::black) : probe.image.pixelColor(int(layout.textRect.x()) + 1, int(top) + 1);
        // One column is left out at either side, so edge pixels of the rectangle are not taken for
        // text.
        const QRect area(int(layout.textRect.x()) + 1, int(top), int(layout.textRect.width()) - 2,
                         int(layout.textRect.height()));
        const auto [first, last] = litRows(probe.image, background, area);
        ASSERT_GE(first, 0);
        EXPECT_NEAR(first, baseline + ink.top(), 1.5);
        EXPECT_NEAR(last, baseline + ink.bottom(), 1.5);
    }
}

} // namespace
