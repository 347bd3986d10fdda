/*
 * Checks the surface that serves floating windows through plain Qt calls. Moving must reach the
 * QWindow, while present() must decline the picture. Limiting input is all or nothing here: a
 * requested region is remembered, but the window itself only switches Qt's input-transparent flag
 * on or off.
 */
#include "QtDesktopSurface.h"
#include "DesktopSurface.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Made as the floating windows are.
void makeFloating(QWindow& window)
{
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    window.create();
}

// Off X11 the floating windows go through plain Qt: their owners rely on these answers to fall back.
TEST(QtDesktopSurface, MovesThroughQtAndLeavesPaintingToIt)
{
    QWindow window;
    window.resize(220, 192);
    makeFloating(window);
    QtDesktopSurfaces surfaces;
    std::unique_ptr<DesktopSurface> surface = surfaces.surfaceFor(window, true);

    // The second corner has negative coordinates, which must come through unchanged.
    for (QPoint corner : {QPoint(300, 200), QPoint(-60, -50)}) {
        surface->move(corner);
        EXPECT_EQ(window.position(), corner);
    }
    QImage picture(220, 192, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    EXPECT_FALSE(surface->present(picture, picture.rect())) << "the owner must repaint through Qt";
    EXPECT_TRUE(surface->compositorPresent());
}

TEST(QtDesktopSurface, LimitingClicksAtAllMakesTheWholeWindowTransparentForInput)
{
    QWindow window;
    makeFloating(window);
    QtDesktopSurfaces surfaces;
    std::unique_ptr<DesktopSurface> made = surfaces.surfaceFor(window, true);
    // The cast is unchecked: it holds only while surfaceFor() returns a QtDesktopSurface.
    auto& surface = static_cast<QtDesktopSurface&>(*made);
    const std::vector<QRect> cat = {QRect(80, 100, 60, 70)};

    struct Step {
        const char* name;
        bool limit;
        std::vector<QRect> region;
        bool transparent;
    };
    // The steps run in order on one surface, so each starts from the state the last one left. A
    // second region replaces the first, and an empty region still counts as a limit, unlike
    // clearing it.
    const Step steps[] = {
        {"limited to the cat", true, cat, true},  {"limited again", true, {QRect(0, 0, 5, 5)}, true},
        {"whole window", false, {}, false},       {"limited to nothing", true, {}, true},
        {"whole window again", false, {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.limit)
            surface.setInputRegion(step.region);
        else
            surface.clearInputRegion();
        // The flag covers the whole window, so even the cat's own rectangle takes no clicks while
        // a limit is set.
        EXPECT_EQ(window.flags().testFlag(Qt::WindowTransparentForInput), step.transparent);
        EXPECT_EQ(surface.inputLimited(), step.limit);
        EXPECT_EQ(surface.inputRegion(), step.region);
    }
    surface.setVisibleRegion(cat);
    EXPECT_EQ(surface.visibleRegion(), cat);
}

} // namespace
