/*
 * Checks a panel against surfaces that need no X server: first its placement, shown state, window
 * flags and visible outline, then how often it sends its shapes. A shape starts as rectangles held
 * by the content widget, which announces a change through a callback; the panel reads them and
 * passes them to its surface. The last test puts a counting surface in that path that still
 * forwards to the Qt one, so both the number of calls and the final regions can be checked.
 */
#include "DesktopPetPanel.h"
#include "DesktopPanelContent.h"
#include "DesktopPropView.h"
#include "QtDesktopSurface.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

// Unites the rectangles, so two shapes compare equal however each is split or ordered; an empty
// span gives an empty region.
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
    // Declared before the panel, so it is destroyed after it.
    QtDesktopSurfaces surfaces;
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Tumblefur prop"), false, surfaces);
    EXPECT_EQ(panel.frameSize(), QSize(20, 20));
    EXPECT_FALSE(panel.isShown());

    // None of these corners may be pulled back onto a screen: at (-60, -50) the 20 × 20 panel lies
    // wholly at negative coordinates.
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
    // Asks for clicks after the constructor's false has ruled them out; both the panel's own
    // answer and the real window flag must hold out.
    panel.setIgnoresMouseEvents(false);
    EXPECT_FALSE(panel.acceptsMouse());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST(DesktopPetPanel, IsAnUnmanagedWindowThatNeverTakesTheFocus)
{
    QtDesktopSurfaces surfaces;
    DesktopPetPanel panel(new DesktopPropView, QStringLiteral("Desktop cat"), true, surfaces);
    // Nothing has been shown yet, and windowHandle() is null until the native window exists, so
    // construction alone must create it.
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
    // The cast is unchecked and relies on QtDesktopSurfaces handing out a QtDesktopSurface.
    const auto& surface = static_cast<const QtDesktopSurface&>(panel.surface());
    ASSERT_TRUE(surface.compositorPresent());
    panel.orderFront();

    for (bool toy : {false, true}) {
        // No panel call follows the switch, so the new outline has to reach the surface through
        // the view and panel themselves.
        view->setToy(toy);
        const QRegion shown = regionOf(surface.visibleRegion());
        // Without this, two empty regions would pass the comparison below.
        EXPECT_FALSE(shown.isEmpty()) << "toy " << toy;
        EXPECT_EQ(shown, regionOf(view->drawnShape())) << "toy " << toy;
        // The disc of diameter 12 in the middle of 20 × 20: the corners stay out.
        EXPECT_TRUE(shown.contains(QPoint(10, 10))) << "toy " << toy;
        for (QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19)})
            EXPECT_FALSE(shown.contains(corner)) << "toy " << toy;
    }
}

} // namespace

namespace {

// Counts what reaches the window system.
struct ShapeCalls {
    // Running totals in the order the expected values use: {2, 1, 1} is two visible shapes, one
    // input shape, one clearing.
    int visible = 0, input = 0, cleared = 0;
    bool operator==(const ShapeCalls&) const = default;
};

// Counts each call, then forwards it so the base class still holds the regions read at the end.
// The counters are held by reference and must outlive the surface.
class CountingSurface : public QtDesktopSurface {
public:
    CountingSurface(QWindow& window, ShapeCalls& calls) : QtDesktopSurface(window), m_calls(calls) {}
    void setInputRegion(std::span<const QRect> rects) override
    {
        ++m_calls.input;
        QtDesktopSurface::setInputRegion(rects);
    }
    void clearInputRegion() override
    {
        ++m_calls.cleared;
        QtDesktopSurface::clearInputRegion();
    }
    void setVisibleRegion(std::span<const QRect> rects) override
    {
        ++m_calls.visible;
        QtDesktopSurface::setVisibleRegion(rects);
    }

private:
    ShapeCalls& m_calls;
};

class CountingSurfaces : public DesktopSurfaces {
public:
    std::unique_ptr<DesktopSurface> surfaceFor(QWindow& window, bool) override
    {
        return std::make_unique<CountingSurface>(window, calls);
    }
    ShapeCalls calls;
};

// Content whose shapes the test sets, announcing each change as a frame would.
class ShapedContent : public QWidget, public DesktopPanelContent {
public:
    // Large enough to hold every rectangle the test sets.
    ShapedContent() { setFixedSize(40, 40); }
    // The span only views the vector, so assigning to hit can leave an earlier span dangling;
    // remembering the last shape takes a copy.
    std::span<const QRect> hitShape() const override { return hit; }
    std::span<const QRect> drawnShape() const override { return drawn; }
    void setTracksDrawnShape(bool) override {}
    std::vector<QRect> hit{QRect(1, 1, 5, 5)}, drawn{QRect(0, 0, 8, 8)};
};

} // namespace

// Most frames of a walking cat change the picture but not its outline: a shape the window already has
// is not sent again, while every show starts from a fresh one.
TEST(DesktopPetPanel, SendsAShapeOnlyWhenItDiffersFromTheLastSent)
{
    CountingSurfaces surfaces;
    auto* content = new ShapedContent;
    DesktopPetPanel panel(content, QString(), true, surfaces);
    ShapeCalls& calls = surfaces.calls;
    panel.orderFront();
    // The panel takes clicks at first, so showing it sends the drawn shape and clears the input
    // region instead of setting one.
    EXPECT_EQ(calls, (ShapeCalls{1, 0, 1}));

    struct Step {
        const char* what;
        std::function<void()> act;
        ShapeCalls expected; // after the step
    };
    // Each step starts from the state the one before left, and the totals are never reset, so the
    // order matters. Letting clicks through sends the hit shape; taking them again clears it,
    // which is why the unchanged hit shape must then be sent once more, from 2 to 3.
    const std::vector<Step> steps = {
        {"same drawn shape", [&] { content->onDrawnShapeChanged(); }, {1, 0, 1}},
        {"new drawn shape",
         [&] {
             content->drawn = {QRect(0, 0, 8, 8), QRect(2, 8, 3, 1)};
             content->onDrawnShapeChanged();
         },
         {2, 0, 1}},
        {"clicks through", [&] { panel.setIgnoresMouseEvents(true); }, {2, 1, 1}},
        {"same hit shape", [&] { content->onHitShapeChanged(); }, {2, 1, 1}},
        {"new hit shape",
         [&] {
             content->hit = {QRect(1, 1, 6, 5)};
             content->onHitShapeChanged();
         },
         {2, 2, 1}},
        {"takes clicks again", [&] { panel.setIgnoresMouseEvents(false); }, {2, 2, 2}},
        {"clicks through, same hit shape as last sent",
         [&] { panel.setIgnoresMouseEvents(true); },
         {2, 3, 2}},
        {"hidden and shown again",
         [&] {
             // Clicks still pass through here, so the new show sends both shapes, visible from 2
             // to 3 and input from 3 to 4, and clears nothing.
             panel.orderOut();
             panel.orderFront();
         },
         {3, 4, 2}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(calls, step.expected) << step.what;
    }
    const auto& surface = static_cast<const QtDesktopSurface&>(panel.surface());
    // The counts say nothing about which rectangles were sent, so the regions left on the surface
    // are compared with the content's latest ones.
    EXPECT_EQ(regionOf(surface.visibleRegion()), regionOf(content->drawn));
    EXPECT_EQ(regionOf(surface.inputRegion()), regionOf(content->hit));
}
