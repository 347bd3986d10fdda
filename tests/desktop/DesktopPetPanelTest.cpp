#include "DesktopPetPanel.h"
#include "DesktopPropView.h"
#include "QtDesktopSurface.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QWindow>

namespace {

QRegion regionOf(std::span<const QRect> rects)
{
    QRegion region;
    for (const QRect& r : rects)
        region += r;
    return region;
}

// Off X11 the panel falls back to plain Qt calls; the placement and the shown state still behave.
TEST(DesktopPetPanel, GoesExactlyWhereAskedAndShowsAndHides)
{
    QtDesktopSurfaces surfaces;
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Tumblefur prop"), false, surfaces);
    EXPECT_EQ(panel.frameSize(), QSize(20, 20));
    EXPECT_FALSE(panel.isShown());

    for (QPoint corner : {QPoint(-60, -50), QPoint(300, 200), QPoint(5000, -3)}) {
        panel.setFrameOrigin(corner);
        EXPECT_EQ(panel.frameOrigin(), corner);
        EXPECT_EQ(panel.pos(), corner);
    }
    panel.orderFront();
    EXPECT_TRUE(panel.isShown());
    panel.setFrameOrigin(QPoint(-7, -9));
    EXPECT_EQ(panel.frameOrigin(), QPoint(-7, -9));
    panel.orderOut();
    EXPECT_FALSE(panel.isShown());
    panel.orderFront();
    EXPECT_EQ(panel.pos(), QPoint(-7, -9));
}

TEST(DesktopPetPanel, APanelThatTakesNoMouseNeverStartsTakingIt)
{
    QtDesktopSurfaces surfaces;
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Tumblefur prop"), false, surfaces);
    panel.orderFront();
    panel.setIgnoresMouseEvents(false);
    EXPECT_FALSE(panel.acceptsMouse());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST(DesktopPetPanel, IsAnUnmanagedWindowThatNeverTakesTheFocus)
{
    QtDesktopSurfaces surfaces;
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Desktop cat"), true, surfaces);
    const Qt::WindowFlags flags = panel.windowHandle()->flags();
    EXPECT_TRUE(flags.testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Desktop cat")); // screen readers and tests find it so
}

// Only the drawn pixels show, compositor or not: a compositor that shadows windows then shadows the
// prop's outline, not a box around it.
TEST(DesktopPetPanel, ShowsOnlyTheDrawnPixelsEvenWithACompositor)
{
    QtDesktopSurfaces surfaces;
    auto* view = new DesktopPropView;
    DesktopPetPanel panel(view, QString(), false, surfaces);
    const auto& surface = static_cast<const QtDesktopSurface&>(panel.surface());
    ASSERT_TRUE(surface.compositorPresent());
    panel.orderFront();

    for (bool toy : {false, true}) {
        view->setToy(toy);
        const QRegion shown = regionOf(surface.visibleRegion());
        EXPECT_FALSE(shown.isEmpty()) << "toy " << toy;
        EXPECT_EQ(shown, regionOf(view->drawnShape())) << "toy " << toy;
        // The disc of diameter 12 in the middle of 20 × 20: the corners stay out.
        EXPECT_TRUE(shown.contains(QPoint(10, 10))) << "toy " << toy;
        for (QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19)})
            EXPECT_FALSE(shown.contains(corner)) << "toy " << toy;
    }
}

} // namespace
