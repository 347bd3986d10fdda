#include "BottomLeft.h"
#include "FakeScreens.h"
#include "QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A primary screen with a 40-pixel panel at its bottom, one monitor to its left (lower, taller) and
// one above it, listed with the primary in the middle. Qt coordinates: y grows downwards.
const NativeScreen left{7, QStringLiteral("LEFT"), QRect(-1280, 200, 1280, 1024),
                        QRect(-1280, 200, 1280, 1024)};
const NativeScreen primary{8, QStringLiteral("PRIMARY"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const NativeScreen above{9, QStringLiteral("ABOVE"), QRect(100, -900, 1600, 900),
                         QRect(100, -870, 1600, 870)};

TEST(Screens, DesignCoordinatesStartAtThePrimaryScreensBottomLeftWithYUp)
{
    FakeScreens screens;
    screens.setScreens({left, primary, above}, 1);

    struct Case {
        const char* name;
        ScreenId id;
        QRectF frame;
        QRectF visibleFrame;
    };
    const Case cases[] = {
        {"left", 7, QRectF(-1280, -144, 1280, 1024), QRectF(-1280, -144, 1280, 1024)},
        {"primary", 8, QRectF(0, 0, 1920, 1080), QRectF(0, 40, 1920, 1040)},
        {"above", 9, QRectF(100, 1080, 1600, 900), QRectF(100, 1080, 1600, 870)},
    };
    ASSERT_EQ(screens.screens().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Screen& screen = screens.screens()[i];
        EXPECT_EQ(screen.id, cases[i].id) << cases[i].name << ": system order kept";
        EXPECT_EQ(screen.frame, cases[i].frame) << cases[i].name;
        EXPECT_EQ(screen.visibleFrame, cases[i].visibleFrame) << cases[i].name;
    }
    ASSERT_NE(screens.mainScreen(), nullptr);
    EXPECT_EQ(screens.mainScreen()->outputName, QStringLiteral("PRIMARY"));
    EXPECT_EQ(screens.screen(9)->outputName, QStringLiteral("ABOVE"));
    EXPECT_EQ(screens.screen(10), nullptr);
}

TEST(BottomLeft, AFramesTopEdgeBecomesItsTopLeftOrigin)
{
    // A 430 x 370 container, as the settings window: frames measured up from its bottom edge.
    constexpr double height = 370;
    struct Case {
        const char* name;
        QRectF frame;   // bottom-left based
        QRectF topLeft; // top-left based
    };
    const Case cases[] = {
        {"at the bottom", {122, 18, 190, 30}, {122, 322, 190, 30}},
        {"at the top", {24, 328, 382, 42}, {24, 0, 382, 42}},
        {"whole container", {0, 0, 430, 370}, {0, 0, 430, 370}},
        {"a line", {24, 123, 382, 1}, {24, 246, 382, 1}},
        {"fractions", {10.5, 10.25, 64, 64}, {10.5, 295.75, 64, 64}},
        {"beyond the container", {-5, -20, 30, 30}, {-5, 360, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BottomLeft::toTopLeft(c.frame, height), c.topLeft);
        EXPECT_EQ(BottomLeft::fromTopLeft(c.topLeft, height), c.frame);
        // A frame's bottom-left corner is the top-left based rectangle's bottom-left corner.
        EXPECT_EQ(BottomLeft::toTopLeft(c.frame.topLeft(), height), c.topLeft.bottomLeft());
        EXPECT_EQ(BottomLeft::fromTopLeft(c.topLeft.bottomLeft(), height), c.frame.topLeft());
        if (c.frame.toRect() == c.frame) {
            EXPECT_EQ(BottomLeft::toTopLeft(c.frame.toRect(), int(height)), c.topLeft.toRect());
        }
    }
}

TEST(Screens, ConversionsMirrorEachOther)
{
    // The primary screen need not sit at Qt's origin: here a monitor left of it starts at x = 0.
    FakeScreens screens;
    const NativeScreen shiftedPrimary{2, QStringLiteral("P"), QRect(1280, 300, 1920, 1080),
                                      QRect(1280, 300, 1920, 1080)};
    screens.setScreens(
        {NativeScreen{1, QStringLiteral("L"), QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024)},
         shiftedPrimary},
        1);
    EXPECT_EQ(screens.mainScreen()->frame, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(screens.screens()[0].frame, QRectF(-1280, 356, 1280, 1024));

    struct Case {
        QPointF native;
        QPointF design;
    };
    const Case points[] = {
        {{1280, 1380}, {0, 0}},       // primary bottom-left corner
        {{3200, 300}, {1920, 1080}},  // primary top-right corner
        {{0, 0}, {-1280, 1380}},      // virtual desktop's top-left
        {{1290.5, 1370}, {10.5, 10}}, // fractions survive
    };
    for (const Case& c : points) {
        EXPECT_EQ(screens.fromNative(c.native), c.design);
        EXPECT_EQ(screens.toNative(c.design), c.native);
    }
    const QRectF panel(100, 40, 220, 192); // design: bottom edge at 40
    EXPECT_EQ(screens.toNative(panel), QRectF(1380, 1148, 220, 192));
    EXPECT_EQ(screens.fromNative(screens.toNative(panel)), panel);
}

TEST(Screens, ChangedOnlyWhenSomethingDiffers)
{
    FakeScreens screens;
    QSignalSpy spy(&screens, &Screens::changed);
    screens.setScreens({primary});
    EXPECT_EQ(spy.count(), 1);
    screens.setScreens({primary});
    EXPECT_EQ(spy.count(), 1);
    screens.setScreens({primary, left});
    EXPECT_EQ(spy.count(), 2);
    screens.setScreens({primary, left}, 1);
    EXPECT_EQ(spy.count(), 3) << "new main screen";
    screens.setScreens({});
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(screens.mainScreen(), nullptr);
    EXPECT_TRUE(screens.screens().empty());
}

TEST(QtScreens, ReportsQtsScreensAndPointerInDesignCoordinates)
{
    QtScreens screens(nullptr); // offscreen: no X11
    QScreen* qtPrimary = QGuiApplication::primaryScreen();
    ASSERT_NE(qtPrimary, nullptr);
    ASSERT_EQ(screens.screens().size(), std::size_t(QGuiApplication::screens().size()));
    const Screen* main = screens.mainScreen();
    ASSERT_NE(main, nullptr);
    const QRect g = qtPrimary->geometry();
    EXPECT_EQ(main->frame, QRectF(0, 0, g.width(), g.height()));
    EXPECT_EQ(main->outputName, qtPrimary->name());
    EXPECT_EQ(screens.screen(main->id), main);

    QCursor::setPos(g.x() + 30, g.y() + 20);
    EXPECT_EQ(screens.pointerLocation(), QPointF(30.5, g.height() - 20.5));
}

// A window of ours docked along a screen's bottom (the virtual Touch Bar strip) is left out of that
// screen's visible frame like a panel: the cat walks on its top edge, and back on the screen's bottom
// once it goes.
TEST(QtScreens, AWindowKeptClearRaisesTheBottomOfItsScreensVisibleFrame)
{
    QtScreens screens(nullptr); // offscreen: no X11
    QSignalSpy spy(&screens, &Screens::changed);
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    const QRectF before = screens.mainScreen()->visibleFrame;

    struct Case {
        const char* name;
        std::optional<QRect> window;
        double bottom; // of the visible frame, design coordinates (up from the screen's bottom)
    };
    const Case cases[] = {
        {"a strip 6 above the bottom", QRect(g.x() + 100, g.bottom() - 35, 300, 30), 36},
        {"the strip moved up", QRect(g.x() + 100, g.bottom() - 99, 300, 30), 100},
        {"a window on no screen", QRect(g.x() - 5000, g.bottom() - 35, 300, 30), before.y()},
        {"no window", std::nullopt, before.y()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screens.keepClearOf(c.window);
        const QRectF visible = screens.mainScreen()->visibleFrame;
        EXPECT_EQ(visible.y(), c.bottom);
        EXPECT_EQ(visible.y() + visible.height(), before.y() + before.height()) << "the top stays";
        EXPECT_EQ(visible.x(), before.x());
        EXPECT_EQ(visible.width(), before.width());
    }
    // The window off every screen already gave back the whole frame: forgetting it changes nothing.
    EXPECT_EQ(spy.count(), 3);
}

} // namespace
