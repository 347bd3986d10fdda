#include "ControllerFixture.h"

namespace {

// The pointer holds the cat 110 points right of and 40 points above the panel's bottom-left corner.
const QPointF grip(110, 40);

class DragTest : public ControllerTest {
protected:
    DesktopPetController& startDrag(double position = 0.5)
    {
        DesktopPetController& pet = make();
        pet.show();
        pet.update(idleLife(position), catFrame(), Companion::biscuit, false);
        screens.pointer = panelOrigin() + grip;
        pet.beginDrag();
        return pet;
    }
};

TEST_F(DragTest, BeginDragKeepsThePointersOffsetFromThePanel)
{
    DesktopPetController& pet = startDrag();
    EXPECT_EQ(pet.dragOffset(), grip);
}

TEST_F(DragTest, ResultsAtTheEdgesAndOnAnotherScreen)
{
    const double highest = 900 - 74; // laptop: the cat's top at the visible frame's top
    struct Case {
        const char* name;
        QPointF pointer;
        ScreenId screen;
        QPointF origin; // the panel's bottom-left corner afterwards
        double position;
    };
    const Case cases[] = {
        {"middle", QPointF(610, 40) + grip, 1, {610, 40}, 0.5},
        {"far right", QPointF(1439, 300), 1, {1220, 260}, 0.94},
        {"far left", QPointF(2, 300), 1, {0, 260}, 0.06},
        {"above the top", QPointF(300, 899), 1, {190, highest}, 0.06 + 0.88 * 190 / 1220},
        {"below the bottom", QPointF(300, 10), 1, {190, 40}, 0.06 + 0.88 * 190 / 1220},
        // The shared edge belongs to the screen on its right.
        {"onto the monitor", QPointF(1440, 500), 2, {1440, 460}, 0.06},
        {"across the monitor", QPointF(1440 + 960, 500), 2, {1440 + 850, 460}, 0.06 + 0.88 * 850 / 1700},
        // Nowhere: the cat stays on the monitor, clamped to it.
        {"beyond every screen", QPointF(5000, -400), 2, {3360 - 220, 0}, 0.94},
        {"back on the laptop", QPointF(300, 400), 1, {190, 360}, 0.06 + 0.88 * 190 / 1220},
    };
    DesktopPetController& pet = startDrag();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double position = pet.drag(c.pointer);
        ASSERT_TRUE(pet.screen());
        EXPECT_EQ(pet.screen()->id, c.screen);
        EXPECT_EQ(pet.baseY(), c.origin.y());
        EXPECT_EQ(panelOrigin(), c.origin);
        EXPECT_DOUBLE_EQ(position, c.position);
    }
}

TEST_F(DragTest, DraggedPositionMapsBackToTheSamePlace)
{
    DesktopPetController& pet = startDrag();
    for (double p : {0.06, 0.2, 0.45, 0.5, 0.77, 0.94}) {
        const double x = pet.panelX(p);
        EXPECT_NEAR(pet.drag(QPointF(x, 100) + grip), p, 1e-12) << p;
    }
}

TEST_F(DragTest, OnANarrowScreenTheResultStaysInRange)
{
    screens.setScreens({NativeScreen{1, QStringLiteral("N"), QRect(0, 0, 200, 600), QRect(0, 0, 200, 600)}});
    DesktopPetController& pet = startDrag();
    // The panel is wider than the screen: the upper bound wins and the panel overhangs on the left.
    EXPECT_EQ(pet.drag(QPointF(150, 300)), 0.06);
    EXPECT_EQ(panelOrigin().x(), 200 - 220);
}

TEST_F(DragTest, DraggedScreenIsWhatTheNextSaveStores)
{
    DesktopPetController& pet = startDrag();
    pet.drag(QPointF(2000, 500));
    pet.save(0.3);
    EXPECT_EQ(settings.readText(DesktopPetController::screenKey), QStringLiteral("HDMI-1"));
    EXPECT_EQ(settings.readDouble(DesktopPetController::heightKey), 460);
}

TEST_F(DragTest, ScreenRemovedMidDragLeavesTheCatOnTheMainScreen)
{
    DesktopPetController& pet = startDrag();
    pet.drag(QPointF(2000, 500));
    ASSERT_EQ(pet.screen()->id, monitor.id);
    screens.setScreens({laptop});
    pet.screensChanged();
    EXPECT_EQ(pet.screen()->id, laptop.id);
    EXPECT_EQ(pet.panelFrame().x(), 1220);
    // The pointer is now nowhere; the cat stays on the laptop, within its visible frame.
    EXPECT_EQ(pet.drag(QPointF(2100, 500)), 0.94);
    EXPECT_EQ(pet.screen()->id, laptop.id);
    EXPECT_EQ(panelOrigin(), QPointF(1220, 460));
}

} // namespace
