#include "DesktopPetPanel.h"
#include "DesktopPropView.h"

#include <gtest/gtest.h>

#include <QWindow>

// Off X11 the panel falls back to plain Qt calls; the placement and the shown state still behave.
TEST(DesktopPetPanel, GoesExactlyWhereAskedAndShowsAndHides)
{
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Tumblefur prop"), false);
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
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Tumblefur prop"), false);
    panel.orderFront();
    panel.setIgnoresMouseEvents(false);
    EXPECT_FALSE(panel.acceptsMouse());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}
