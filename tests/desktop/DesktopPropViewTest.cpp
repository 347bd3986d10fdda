/*
 * Draws the treat and the toy into offscreen images and samples pixels to check where each shape
 * lies and which colour fills it, then checks that the view lets the mouse through. Every picture
 * comes from a fresh view and surface, so no state passes between cases.
 */
#include "DesktopPropView.h"
#include "DrawingSurface.h"

#include <gtest/gtest.h>

namespace {

QImage pictureOf(bool toy)
{
    DesktopPropView view;
    view.setToy(toy);
    auto surface = DrawingSurface::create(DesktopPropView::viewSide, DesktopPropView::viewSide);
    view.draw(*surface);
    return surface->takeImage();
}

// Probes in bottom-left view points, like the drawing.
QColor probe(const QImage& image, double x, double y)
{
    // Image rows count down from the top, so y is flipped: at height 20, y 10 reads row 9 and y 0
    // reads row 19. Fractions are dropped, so x 14.5 reads column 14.
    return image.pixelColor(int(x), image.height() - 1 - int(y));
}

TEST(DesktopPropView, DrawsTheTreatOrTheToyAtSizeTwelveInTheMiddle)
{
    struct Case {
        bool toy;
        QColor fill;
    };
    const Case cases[] = {
        {false, DrawingSurface::rgb(0.86, 0.59, 0.31)},
        {true, DrawingSurface::rgb(0.65, 0.48, 0.83)},
    };
    for (const Case& c : cases) {
        const QImage image = pictureOf(c.toy);
        ASSERT_EQ(image.size(), QSize(20, 20));
        // Inside the disc of diameter 12 around (10, 10), clear of the stripes and crumbs.
        EXPECT_EQ(probe(image, 5, 10).rgb(), c.fill.rgb()) << "toy " << c.toy;
        EXPECT_EQ(probe(image, 14.5, 10).rgb(), c.fill.rgb()) << "toy " << c.toy;
        // Outside it, nothing.
        for (QPointF outside :
             {QPointF(2, 10), QPointF(17, 10), QPointF(10, 2), QPointF(10, 17), QPointF(0, 0)})
            EXPECT_EQ(probe(image, outside.x(), outside.y()).alpha(), 0)
                << "toy " << c.toy << " at " << outside.x() << "," << outside.y();
    }
    EXPECT_NE(pictureOf(false), pictureOf(true));
}

TEST(DesktopPropView, NeverTakesTheMouse)
{
    DesktopPropView view;
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(view.hitShape().empty());
}

} // namespace
