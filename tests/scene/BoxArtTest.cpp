#include "BoxArt.h"
#include "PainterProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

const QColor dark = DrawingSurface::rgb(0.35, 0.23, 0.17);
const QColor body = DrawingSurface::rgb(0.77, 0.52, 0.31);
const QColor tape = DrawingSurface::rgb(0.91, 0.76, 0.51);
const QColor lidFace = DrawingSurface::rgb(0.92, 0.69, 0.43);

// Radius 16 at (50, 50): one grid unit is 2 pixels. Probes the centre of grid cell (gx, gy).
struct Box {
    PainterProbe probe;
    double shift = 0;
    explicit Box(double opening, double opacity = 1, double shake = 0)
        : probe(100, 100,
                [&](DrawingSurface& s) { BoxArt::draw(s, QPointF(50, 50), 16, opening, opacity, shake); }),
          shift(shake * 16 * 0.18)
    {
    }
    QColor cell(double gx, double gy) const { return probe.at(50 + shift + gx * 2 + 1, 50 + gy * 2 + 1); }
};

TEST(BoxArt, ClosedBoxHasOutlineBodyTapePawAndFlatLid)
{
    const Box box(0);
    struct Probe {
        double gx, gy;
        QColor color;
    };
    const Probe probes[] = {
        {-8, -7, dark},  {7, 4, dark},                    // outline corners
        {-7, -6, body},  {6, 3, body},                    // body
        {-1, 0, tape},   {0, -6, tape},                   // tape stripe
        {3, -4, dark},   {4, -3, dark},                   // paw pad
        {2, -1, dark},   {4, 0, dark},     {6, -1, dark}, // toes
        {-8, 6, dark},   {7, 4, dark},                    // lid outline lies flat along the top, y 4..7
        {0, 5, lidFace}, {-7, 5, lidFace},                // lid face
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(box.cell(p.gx, p.gy), p.color))
            << p.gx << "," << p.gy << " is " << box.cell(p.gx, p.gy).name().toStdString();
    EXPECT_EQ(box.cell(-9, 0).alpha(), 0);
    EXPECT_EQ(box.cell(0, 8).alpha(), 0);
}

TEST(BoxArt, OpenLidStandsUpAboutItsHinge)
{
    const Box box(1);
    // Fully open, the lid is turned 0.65 π about (-8, 5): its far end points up and to the left.
    const double angle = 0.65 * std::numbers::pi;
    const double gx = -8 + 7 * std::cos(angle);
    const double gy = 5 + 7 * std::sin(angle) + 0.5 * std::cos(angle);
    EXPECT_GT(box.cell(std::floor(gx), std::floor(gy)).alpha(), 0);
    EXPECT_EQ(box.cell(0, 6).alpha(), 0); // where the closed lid was
    EXPECT_TRUE(near(box.cell(0, 0), tape));
}

TEST(BoxArt, ShakeMovesTheWholeBoxAndOpacityHidesIt)
{
    const Box shaken(0, 1, 1);
    EXPECT_TRUE(near(shaken.cell(-8, -7), dark));
    EXPECT_TRUE(near(shaken.cell(0, 5), lidFace));

    PainterProbe hidden(100, 100, [](DrawingSurface& s) {
        s.setAlpha(0.5);
        BoxArt::draw(s, QPointF(50, 50), 16, 0.3, 0, 0);
        // The caller's alpha is back once the box is drawn.
        s.setFillColor(Qt::black);
        s.fillRect(QRectF(0, 0, 1, 1));
    });
    for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 90; ++x)
            ASSERT_EQ(hidden.alpha(x, y), 0) << x << "," << y;
    EXPECT_NEAR(hidden.alpha(0, 0), 128, 1);
}

} // namespace
