#include "DesktopPetView.h"
#include "BottomLeft.h"
#include "DrawingSurface.h"
#include "FakeScreens.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QRegion>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Mood = PetLife::Mood;

constexpr int side = 96; // sprite side; with catSize 96 one sprite pixel is one point

// A transparent frame with a few marked pixels: (column, memory row, alpha).
QImage frameWith(std::initializer_list<std::tuple<int, int, int>> pixels)
{
    // A new QImage holds uninitialised memory, so it must be filled before single pixels are set.
    // Otherwise stray alpha values would count as parts of the cat.
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    for (auto [x, y, alpha] : pixels)
        image.setPixelColor(x, y, QColor(200, 100, 50, alpha));
    return image;
}

// A frame whose middle 40 × 40 block is opaque.
QImage blockFrame()
{
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    // Rows and columns 28 to 67 leave 28 transparent pixels on every side (28 + 40 + 28 = 96), so
    // the block looks the same when mirrored.
    for (int y = 28; y < 68; ++y)
        for (int x = 28; x < 68; ++x)
            image.setPixelColor(x, y, QColor(200, 100, 50));
    return image;
}

PetLife lifeIn(Mood mood)
{
    PetLife life;
    life.setMood(mood);
    return life;
}

// The view point at the centre of sprite pixel (column, memory row) for a cat of side 96 at rest.
QPointF centreOf(const DesktopPetView& view, int column, int row)
{
    // QRectF::top() is the smaller y, which is the lower edge here because y grows upwards; memory
    // rows grow downwards and are flipped. With the rect at (62, 10), column 10 and row 20 give x
    // = 62 + 10.5 = 72.5 and y = 10 + 75 + 0.5 = 85.5. The half keeps the point away from pixel
    // borders, where rounding could pick the neighbour.
    const QRectF r = view.petRect();
    return QPointF(r.left() + column + 0.5, r.top() + (side - 1 - row) + 0.5);
}

// The device pixels on which the click shape and the hit test disagree, at each pixel's centre.
int clickShapeMismatches(const DesktopPetView& view)
{
    QRegion shape;
    for (const QRect& r : view.hitShape())
        shape += r;
    int mismatches = 0;
    for (int y = 0; y < DesktopPetMetrics::panelHeight; ++y) {
        for (int x = 0; x < DesktopPetMetrics::panelWidth; ++x) {
            const QPointF centre(x + 0.5, y + 0.5);
            if (shape.contains(QPoint(x, y)) !=
                view.containsPet(BottomLeft::fromTopLeft(centre, DesktopPetMetrics::panelHeight)))
                ++mismatches;
        }
    }
    return mismatches;
}

class DesktopPetViewTest : public testing::Test {
protected:
    DesktopPetViewTest()
    {
        screens.setSingleScreen(QRect(0, 0, 1280, 800));
        screens.pointer = rest;
        view.setCatSize(side);
        view.onTap = [this] { log.push_back("tap"); };
        view.onStroke = [this] { log.push_back("stroke"); };
        view.onPickUp = [this] {
            log.push_back("pickup");
            if (refusePickUp)
                return false;
            life.pickUp();
            view.updateFrame(blockFrame(), life, Companion::biscuit, false);
            return true;
        };
        view.onDrag = [this](QPointF p) {
            log.push_back("drag " + std::to_string(int(p.x())) + "," + std::to_string(int(p.y())));
        };
        view.onRelease = [this] { log.push_back("release"); };
        view.updateFrame(blockFrame(), life, Companion::biscuit, false);
    }

    void send(QEvent::Type type, QPointF global = QPointF(1, 1))
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Moves and releases deliberately far from the pointer: the view must read the global pointer,
        // not the event.
        QMouseEvent event(type, QPointF(1, 1), global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    // A press on the pixel under the pointer, as the window system names it.
    void press() { pressAt(screens.pointer); }
    // A press at a design point, wherever the pointer is when it is handled.
    void pressAt(QPointF design)
    {
        const QPointF native = screens.toNative(design);
        send(QEvent::MouseButtonPress, QPointF(std::floor(native.x()), std::floor(native.y())));
    }
    void release() { send(QEvent::MouseButtonRelease); }
    void moveBy(double dx, double dy)
    {
        screens.pointer = rest + QPointF(dx, dy);
        send(QEvent::MouseMove);
    }

    // Where the pointer starts: the centre of a pixel, as the pointer always is.
    static constexpr QPointF rest{500.5, 299.5};
    // The clock and the screens are declared before the view, which is built on them. Members are
    // destroyed in reverse order, so both outlive it.
    ManualClock clock{100};
    FakeScreens screens;
    PetLife life;
    DesktopPetView view{clock, screens};
    std::vector<std::string> log;
    bool refusePickUp = false;
};

TEST_F(DesktopPetViewTest, PetRectIsCentredAboveTheGroundAndFollowsTheHop)
{
    EXPECT_EQ(view.petRect(), QRectF(62, 10, 96, 96));
    view.setCatSize(64);
    EXPECT_EQ(view.petRect(), QRectF(78, 10, 64, 64));

    const PetLife startled = lifeIn(Mood::startled).posedAt(0, 0.225); // the top of the hop: 9 drawing units
    view.updateFrame(blockFrame(), startled, Companion::biscuit, false);
    EXPECT_DOUBLE_EQ(view.petRect().top(), 9 * 64 / 96.0 + 10);
    view.updateFrame(blockFrame(), startled, Companion::biscuit, true);
    EXPECT_DOUBLE_EQ(view.petRect().top(), 10) << "reduce motion keeps the cat on the ground";
}

TEST_F(DesktopPetViewTest, OnlyPixelsOfAlphaTwentyFiveOrMoreAreOnTheCat)
{
    for (bool reduceMotion : {false, true}) {
        view.updateFrame(frameWith({{10, 20, 24}, {11, 20, 25}, {12, 20, 255}}), life, Companion::biscuit,
                         reduceMotion);
        EXPECT_FALSE(view.containsPet(centreOf(view, 10, 20))) << "alpha 24";
        EXPECT_TRUE(view.containsPet(centreOf(view, 11, 20))) << "alpha 25";
        EXPECT_TRUE(view.containsPet(centreOf(view, 12, 20))) << "opaque";
        EXPECT_FALSE(view.containsPet(centreOf(view, 13, 20))) << "transparent";
        // Memory row 21 lies one row under the marked pixels. A hit here would mean that the hit
        // test flips the rows wrongly.
        EXPECT_FALSE(view.containsPet(centreOf(view, 11, 21))) << "the row below";
    }
}

TEST_F(DesktopPetViewTest, TheHitTestMapsThePetRectOntoTheWholeFrame)
{
    // A 48-pixel frame in a 96-point rect: each frame pixel covers two points.
    QImage small(48, 48, QImage::Format_RGBA8888_Premultiplied);
    small.fill(Qt::transparent);
    // The last memory row is the lowest on screen, so this pixel belongs at r.topLeft(), the
    // rect's corner with the smallest x and y.
    small.setPixelColor(0, 47, QColor(0, 0, 0, 255)); // bottom-left corner
    view.updateFrame(small, life, Companion::biscuit, true);
    const QRectF r = view.petRect();
    EXPECT_TRUE(view.containsPet(r.topLeft()));
    EXPECT_TRUE(view.containsPet(r.topLeft() + QPointF(1.9, 1.9)));
    // Pixels cover half-open ranges: column 0 spans offsets 0 up to but not including 2, so offset
    // 2 already falls in the transparent column 1.
    EXPECT_FALSE(view.containsPet(r.topLeft() + QPointF(2, 0)));
    // Guards against rounding towards zero: -0.1 / 2 cut to an integer is 0, which would hit the
    // marked column from outside the rect.
    EXPECT_FALSE(view.containsPet(r.topLeft() - QPointF(0.1, 0)));
}

TEST_F(DesktopPetViewTest, AnArrivingCatCountsEverywhereWithinFourPointsOfItsRect)
{
    // The frame is fully transparent, so a hit can only come from the arriving rule and not from a
    // pixel's alpha.
    view.updateFrame(frameWith({}), lifeIn(Mood::arriving), Companion::biscuit, false);
    const QRectF r = view.petRect();
    struct Case {
        QPointF point;
        bool on;
    };
    // The widened rect is half-open too: exactly 4 points out counts on the left and lower sides
    // but no longer on the right, where 3.99 is still in.
    const Case cases[] = {
        {r.center(), true},
        {QPointF(r.left() - 4, r.center().y()), true},
        {QPointF(r.left() - 4.01, r.center().y()), false},
        {QPointF(r.right() + 3.99, r.center().y()), true},
        {QPointF(r.right() + 4, r.center().y()), false},
        {QPointF(r.center().x(), r.top() - 4), true},
        {QPointF(r.center().x(), r.bottom() + 3.99), true},
        {QPointF(r.center().x(), r.bottom() + 4.5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.containsPet(c.point), c.on) << c.point.x() << "," << c.point.y();
}

TEST_F(DesktopPetViewTest, WithoutASpriteNothingIsOnTheCatAndNothingIsDrawn)
{
    // The fixture has already shown a block, so the null image must also clear the old hit shape
    // and the old picture.
    view.updateFrame(QImage(), life, Companion::biscuit, false);
    EXPECT_FALSE(view.containsPet(view.petRect().center()));
    EXPECT_TRUE(view.hitShape().empty());
    const QImage& picture = view.renderedImage();
    // ASSERT stops at the first painted pixel, where EXPECT would print one failure for each of
    // them.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(qAlpha(picture.pixel(x, y)), 0) << x << "," << y;
}

// The click shape handed to the window system must be exactly what the hit test answers for the centre of
// each device pixel, which is where the pointer names a pixel.
TEST_F(DesktopPetViewTest, TheClickShapeHoldsExactlyThePointsOnTheCat)
{
    struct Case {
        const char* name;
        QImage frame;
        Mood mood;
        double catSize;
    };
    const Case cases[] = {
        {"block", blockFrame(), Mood::idle, 96},
        {"scaled block", blockFrame(), Mood::idle, 61.5},
        {"scattered pixels", frameWith({{0, 0, 255}, {95, 95, 255}, {40, 3, 30}, {41, 3, 20}}), Mood::idle,
         144},
        {"arriving", frameWith({}), Mood::arriving, 64},
    };
    for (const Case& c : cases) {
        view.setCatSize(c.catSize);
        view.updateFrame(c.frame, lifeIn(c.mood), Companion::biscuit, false);
        EXPECT_EQ(clickShapeMismatches(view), 0) << c.name;
        EXPECT_FALSE(view.hitShape().empty()) << c.name;
    }
}

// Shapes are partly reused from frame to frame (the same picture drawn taller or shorter as the cat
// breathes and hops, a picture that comes back): each frame's shape must still be its own.
TEST_F(DesktopPetViewTest, TheClickShapeFollowsThePictureFrameAfterFrame)
{
    const QImage scattered =
        frameWith({{0, 0, 255}, {95, 95, 255}, {40, 3, 255}, {41, 3, 20}, {50, 60, 255}});
    const QImage stripes = [] {
        QImage image = blockFrame();
        for (int y = 30; y < 66; y += 3)
            for (int x = 20; x < 76; ++x)
                image.setPixelColor(x, y, x % 5 ? QColor(200, 100, 50) : QColor(Qt::transparent));
        return image;
    }();
    struct Step {
        const char* name;
        QImage frame;
        Mood mood;
        double t;
        double catSize = 64;
    };
    const Step steps[] = {
        {"resting", stripes, Mood::idle, 0.3},
        {"breathing in", stripes, Mood::idle, 1.1},
        {"breathing out", stripes, Mood::idle, 2.0},
        {"mid-hop", stripes, Mood::startled, 0.225},
        {"another picture, same place", scattered, Mood::startled, 0.225},
        {"the first picture again", stripes, Mood::idle, 0.3},
        {"smaller", stripes, Mood::idle, 0.3, 61.5},
        {"smaller, breathing", stripes, Mood::idle, 1.1, 61.5},
        {"bigger, another picture", scattered, Mood::idle, 1.1, 144},
        {"bigger, breathing", stripes, Mood::idle, 2.0, 144},
    };
    for (const Step& step : steps) {
        view.setCatSize(step.catSize);
        view.updateFrame(step.frame, lifeIn(step.mood).posedAt(step.t, step.t), Companion::biscuit, false);
        EXPECT_EQ(clickShapeMismatches(view), 0) << step.name;
        EXPECT_FALSE(view.hitShape().empty()) << step.name;
    }
}

TEST_F(DesktopPetViewTest, OnlyANewPictureOrPlaceReportsANewClickShape)
{
    int reports = 0;
    view.onHitShapeChanged = [&] { ++reports; };
    const QImage frame = frameWith({{40, 40, 255}});
    view.updateFrame(frame, life, Companion::biscuit, false);
    EXPECT_EQ(reports, 1);
    view.updateFrame(frame, life, Companion::biscuit, false);
    view.updateFrame(frame.copy(), life, Companion::biscuit, false);
    EXPECT_EQ(reports, 1) << "the same pixels in the same place are no new shape";
    EXPECT_TRUE(view.containsPet(centreOf(view, 40, 40)));
    view.setCatSize(80);
    view.updateFrame(frame, life, Companion::biscuit, false);
    EXPECT_EQ(reports, 2);
    view.updateFrame(blockFrame(), life, Companion::biscuit, false);
    EXPECT_EQ(reports, 3);
}

// Each case is a script of steps; the log lists the callbacks in order.
TEST_F(DesktopPetViewTest, GesturesFollowTheirTimingAndDistances)
{
    enum class Step { press, release, cancel, wait, move };
    struct Action {
        Step step;
        double a = 0, b = 0;
    };
    struct Case {
        const char* name;
        std::vector<Action> script;
        std::vector<std::string> expected;
        bool refuse = false;
    };
    using S = Step;
    const std::vector<Case> cases = {
        {"tap", {{S::press}, {S::wait, 0.2}, {S::release}}, {"tap"}},
        {"released just before the hold", {{S::press}, {S::wait, 0.349}, {S::release}}, {"tap"}},
        {"hold, drag, release",
         {{S::press}, {S::wait, 0.35}, {S::move, 20, -5}, {S::move, 40, 0}, {S::release}},
         {"pickup", "drag 520,294", "drag 540,299", "release"}},
        {"stroke", {{S::press}, {S::move, 5, 0}, {S::release}}, {"stroke"}},
        {"exactly three points is no stroke",
         {{S::press}, {S::move, 3, 0}, {S::move, 0, -3}, {S::release}},
         {"tap"}},
        {"a 3-4-5 move strokes", {{S::press}, {S::move, 3, 4}, {S::release}}, {"stroke"}},
        {"strokes at most every 0.15 s",
         {{S::press},
          {S::move, 5, 0},
          {S::wait, 0.1},
          {S::move, 9, 0},
          {S::wait, 0.05},
          {S::move, 12, 0},
          {S::wait, 0.01},
          {S::move, 15, 0},
          {S::release}},
         {"stroke", "stroke"}},
        {"a stroke never becomes a hold",
         {{S::press}, {S::move, 5, 0}, {S::wait, 1}, {S::release}},
         {"stroke"}},
        {"a held cat's moves are drags, not strokes",
         {{S::press}, {S::wait, 0.4}, {S::move, 1, 0}, {S::release}},
         {"pickup", "drag 501,299", "release"}},
        {"cancel while held releases once",
         {{S::press}, {S::wait, 0.35}, {S::cancel}, {S::cancel}, {S::release}},
         {"pickup", "release"}},
        {"cancel during a plain press delivers nothing and drops the hold",
         {{S::press}, {S::wait, 0.1}, {S::cancel}, {S::wait, 1}, {S::release}},
         {}},
        {"a refused pick-up leaves a plain press",
         {{S::press}, {S::wait, 0.5}, {S::release}},
         {"pickup", "tap"},
         true},
    };
    for (const Case& c : cases) {
        life = PetLife();
        view.updateFrame(blockFrame(), life, Companion::biscuit, false);
        log.clear();
        refusePickUp = c.refuse;
        screens.pointer = rest;
        for (const Action& action : c.script) {
            switch (action.step) {
            case S::press:
                press();
                break;
            case S::release:
                release();
                break;
            case S::cancel:
                view.cancelInteraction();
                break;
            case S::wait:
                clock.advance(action.a);
                break;
            case S::move:
                moveBy(action.a, action.b);
                break;
            }
        }
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_FALSE(view.interacting()) << c.name;
        EXPECT_FALSE(view.holding()) << c.name;
        clock.advance(10); // lets the stroke rate limit of one case not reach into the next
    }
}

// Under XWayland a press can be handled after the pointer has moved on: the hold is measured from where
// the press was, so small moves either side of it still pick the cat up, and a move beyond three points
// of it (not of the pointer when the press was handled) strokes.
TEST_F(DesktopPetViewTest, APressHandledLateIsMeasuredFromWhereItWas)
{
    struct Case {
        const char* name;
        double movedBeforeHandled, then;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"moved two points on, then two back past the press", 2, -2, {"pickup", "release"}},
        {"moved two points on, then four past the press", 2, -4, {"stroke"}},
        {"moved four points on", 4, 4, {"stroke"}},
    };
    for (const Case& c : cases) {
        log.clear();
        screens.pointer = rest + QPointF(c.movedBeforeHandled, 0);
        pressAt(rest);
        moveBy(c.movedBeforeHandled, 0);
        moveBy(c.then, 0);
        clock.advance(0.35);
        release();
        EXPECT_EQ(log, c.expected) << c.name;
        life = PetLife();
        view.updateFrame(blockFrame(), life, Companion::biscuit, false);
        clock.advance(10);
    }
}

TEST_F(DesktopPetViewTest, InteractingAndHoldingFollowThePress)
{
    press();
    EXPECT_TRUE(view.interacting());
    EXPECT_FALSE(view.holding());
    clock.advance(0.35);
    EXPECT_TRUE(view.holding());
    release();
    EXPECT_FALSE(view.interacting());
    EXPECT_FALSE(view.holding());
}

TEST_F(DesktopPetViewTest, ThePickUpsAnswerDecidesTheHoldNotTheLastFrame)
{
    // The frame the view drew last is the only life it has: it must not judge the pick-up by it.
    for (const bool answer : {true, false}) {
        view.onPickUp = [answer] { return answer; };
        press();
        clock.advance(0.35);
        EXPECT_EQ(view.holding(), answer);
        view.cancelInteraction();
    }
}

TEST_F(DesktopPetViewTest, AHoldPendingWhenTheViewGoesAwayDoesNothing)
{
    auto other = std::make_unique<DesktopPetView>(clock, screens);
    bool picked = false;
    other->onPickUp = [&] { return picked = true; };
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(other.get(), &event);
    other.reset();
    clock.advance(1);
    EXPECT_FALSE(picked);
}

TEST_F(DesktopPetViewTest, ScreenReadersSeeAButtonNamedAfterTheCatWhosePressIsATap)
{
    view.updateFrame(blockFrame(), life, Companion::biscuit, false);
    // Qt's accessibility cache owns the interface, so it is not deleted here. The same pointer is
    // asked again after the mood changes, which shows that the name is worked out on each query.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    const std::string expected =
        std::string(Companion(Companion::biscuit).name()) + ", " + std::string(life.description());
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), expected);
    EXPECT_EQ(accessible->text(QAccessible::Help).toStdString(),
              "Click or stroke for pats. Hold and drag the desktop cat for a little ride. The cat naps and "
              "explores near the place you leave it.");
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // No mouse event is sent, so the tap has to come from the accessible action itself.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(log, std::vector<std::string>{"tap"});

    view.updateFrame(blockFrame(), lifeIn(Mood::sleeping), Companion::biscuit, false);
    EXPECT_NE(accessible->text(QAccessible::Name).toStdString(), expected) << "the name follows the mood";
}

// A frame whose inputs look unchanged is not drawn again; whatever the mood, that must never leave a
// stale picture: the view fed frame after frame shows what a fresh view shows for the last frame.
TEST_F(DesktopPetViewTest, SkippingUnchangedFramesNeverLeavesAStalePicture)
{
    for (int m = 0; m < PetLife::moodCount; ++m) {
        PetLife mood = lifeIn(Mood(m));
        // An expired message keeps the bubble away, leaving the pose as the only thing that can
        // change the picture.
        mood.messageUntil = 0;
        DesktopPetView incremental(clock, screens);
        for (double t : {0.05, 0.3, 0.61, 1.2, 2.5}) {
            mood = mood.posedAt(t, t);
            incremental.updateFrame(blockFrame(), mood, Companion::biscuit, false);
            DesktopPetView fresh(clock, screens);
            fresh.updateFrame(blockFrame(), mood, Companion::biscuit, false);
            EXPECT_EQ(incremental.renderedImage(), fresh.renderedImage())
                << PetLife::rawValue(Mood(m)) << " at " << t;
        }
    }
}

// The view clears its own buffer without the painter; that must give exactly the pixels draw() gives on a
// surface holding anything at all, in every mood, bubble included.
TEST_F(DesktopPetViewTest, RenderingMatchesDrawingIntoAnySurface)
{
    for (int m = 0; m < PetLife::moodCount; ++m) {
        const PetLife mood = lifeIn(Mood(m)).posedAt(0.4, 0.4);
        // Makes sure the comparison really includes a bubble in each mood.
        ASSERT_TRUE(mood.bubble());
        view.updateFrame(blockFrame(), mood, Companion::biscuit, false);
        auto surface = DrawingSurface::create(DesktopPetMetrics::panelWidth, DesktopPetMetrics::panelHeight);
        ASSERT_TRUE(surface);
        // Half-transparent green fills the surface first: a pixel that draw() left alone or
        // blended with, instead of replacing, would differ from the view's picture.
        surface->setFillColor(QColor(0, 255, 0, 128));
        surface->fillRect(QRectF(0, 0, DesktopPetMetrics::panelWidth, DesktopPetMetrics::panelHeight));
        view.draw(*surface);
        // QImage's comparison also takes the format into account, so both sides are converted to
        // the same one.
        EXPECT_EQ(surface->takeImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                  view.renderedImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied))
            << PetLife::rawValue(Mood(m));
    }
}

// A walking cat's frame: the block with a leg that moves with `phase`, shown mirrored when it faces left
// (as the atlas hands out left-facing frames). One picture per phase, as the atlas keeps one.
SpriteFrame walkFrame(int phase, bool facingLeft = false)
{
    static std::map<int, QImage> pictures;
    QImage& image = pictures[phase];
    if (image.isNull()) {
        image = blockFrame();
        for (int y = 68; y < 76; ++y)
            for (int x = 30 + 4 * phase; x < 34 + 4 * phase; ++x)
                image.setPixelColor(x, y, QColor(90, 60, 40));
    }
    return SpriteFrame(image, facingLeft);
}

// The view clears and compares only what its last picture and the new one cover. Frame after frame that
// must give the very pixels a fresh view draws, report exactly the pixels that differ from the last
// picture and cut the window to exactly the drawn pixels: walking, turning, hopping, the heart, the bubble
// (drawn again and copied), size changes, reduce motion and the moods that draw beyond the cat. Also run with
// the device pixel ratio at 2 (see CMakeLists.txt).
TEST(DesktopPetViewRendering, DrawingOnlyWhatChangedGivesTheWholePictureFrameAfterFrame)
{
    // Where the pointer starts: the centre of a pixel, as the pointer always is.
    static constexpr QPointF rest{500.5, 299.5};
    ManualClock clock{100};
    FakeScreens screens;
    screens.setSingleScreen(QRect(0, 0, 1280, 800));
    struct Step {
        const char* name;
        Mood mood;
        double t;
        SpriteFrame sprite;
        double catSize = 64;
        bool reduceMotion = false;
        bool talking = false;
    };
    const Step steps[] = {
        {"walking", Mood::wandering, 0.00, walkFrame(0)},
        {"next stride", Mood::wandering, 0.02, walkFrame(1)},
        {"same picture", Mood::wandering, 0.04, walkFrame(1)},
        {"stride", Mood::wandering, 0.06, walkFrame(2)},
        {"turned", Mood::wandering, 0.08, walkFrame(2, true)},
        {"hop", Mood::startled, 0.225, walkFrame(0, true)},
        {"landed", Mood::startled, 0.6, walkFrame(0, true)},
        {"heart", Mood::petted, 0.1, blockFrame()},
        {"heart risen", Mood::petted, 0.7, blockFrame()},
        {"heart and bubble", Mood::petted, 0.8, blockFrame(), 64, false, true},
        {"bubble", Mood::idle, 0.1, blockFrame(), 64, false, true},
        {"bigger, talking", Mood::idle, 0.2, blockFrame(), 96, false, true},
        {"bigger", Mood::idle, 0.3, blockFrame(), 96},
        {"smaller", Mood::idle, 0.4, blockFrame(), 40},
        {"reduced motion", Mood::petted, 0.5, blockFrame(), 64, true},
        {"carried", Mood::carried, 0.3, blockFrame()},
        {"carried, reduced", Mood::carried, 0.4, blockFrame(), 64, true},
        {"asleep", Mood::sleeping, 1.3, blockFrame()},
        {"asleep later", Mood::sleeping, 2.9, blockFrame()},
        {"arriving", Mood::arriving, 0.3, blockFrame()},
        {"arrived", Mood::arriving, 1.5, blockFrame()},
        {"annoyed", Mood::annoyed, 0.1, blockFrame()},
        {"attacking", Mood::attacking, 0.2, blockFrame(), 80},
        {"walking again", Mood::wandering, 0.1, walkFrame(1)},
        // The same bubble in place: drawn, then kept, then copied while the cat walks under it.
        {"walking, talking", Mood::wandering, 0.12, walkFrame(2), 64, false, true},
        {"talking, next stride", Mood::wandering, 0.14, walkFrame(0), 64, false, true},
        {"talking, copied bubble", Mood::wandering, 0.16, walkFrame(1), 64, false, true},
        {"talking, turned", Mood::wandering, 0.18, walkFrame(1, true), 64, false, true},
        {"talking, bigger", Mood::wandering, 0.20, walkFrame(1), 96, false, true},
    };
    DesktopPetView view(clock, screens);
    view.setTracksDrawnShape(true);
    std::vector<QRect> reported;
    view.onPictureChanged = [&](QRect r) {
        reported.push_back(r);
        return true;
    };
    QImage previous = view.renderedImage();
    for (const Step& step : steps) {
        PetLife life = lifeIn(step.mood).posedAt(step.t, step.t);
        life.messageUntil = step.talking ? 100 : 0;
        view.setCatSize(step.catSize);
        reported.clear();
        view.updateFrame(step.sprite, life, Companion::biscuit, step.reduceMotion);

        DesktopPetView fresh(clock, screens);
        fresh.setCatSize(step.catSize);
        fresh.updateFrame(view.picture(), life, Companion::biscuit, step.reduceMotion);
        const QImage& expected = fresh.renderedImage();
        ASSERT_EQ(view.renderedImage(), expected) << step.name;

        QRect differs;
        QRegion drawn;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if (expected.pixel(x, y) != previous.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
                if (qAlpha(expected.pixel(x, y)) != 0)
                    drawn += QRect(x, y, 1, 1);
            }
        }
        QRegion shape;
        for (const QRect& r : view.drawnShape())
            shape += r;
        EXPECT_TRUE(shape.xored(drawn).isEmpty()) << step.name << ": the window's cut";
        EXPECT_EQ(reported, differs.isEmpty() ? std::vector<QRect>{} : std::vector<QRect>{differs})
            << step.name;
        previous = expected.copy();
    }
}

// Clicks land exactly on the drawn cat: a probe on every device pixel of the picture, so every pixel of
// the outline and the row below the feet, for frames at whole and fractional scales and mid-hop. Also run
// with the device pixel ratio at 2 (see CMakeLists.txt).
TEST(DesktopPetViewRendering, TheClickShapeIsTheDrawnCatPixelForPixel)
{
    // Where the pointer starts: the centre of a pixel, as the pointer always is.
    static constexpr QPointF rest{500.5, 299.5};
    ManualClock clock{100};
    FakeScreens screens;
    screens.setSingleScreen(QRect(0, 0, 1280, 800));
    struct Case {
        const char* name;
        Mood mood;
        double t;
        SpriteFrame sprite;
        double catSize;
    };
    const Case cases[] = {
        {"block, one sprite pixel a point", Mood::idle, 0.3, blockFrame(), 96},
        {"walking, scaled down", Mood::wandering, 0.1, walkFrame(1), 64},
        {"turned, odd size", Mood::wandering, 0.1, walkFrame(2, true), 61.5},
        {"scattered pixels, scaled up", Mood::idle, 0.3,
         frameWith({{0, 0, 255}, {95, 95, 255}, {40, 3, 255}, {41, 3, 255}, {50, 90, 255}}), 128},
        {"mid-hop", Mood::startled, 0.225, walkFrame(0), 64},
    };
    for (const Case& c : cases) {
        DesktopPetView view(clock, screens);
        view.setCatSize(c.catSize);
        PetLife life = lifeIn(c.mood).posedAt(c.t, c.t);
        life.messageUntil = 0; // no bubble: only the cat is drawn
        view.updateFrame(c.sprite, life, Companion::biscuit, false);
        const QImage& picture = view.renderedImage();
        QRegion shape;
        for (const QRect& r : view.hitShape())
            shape += r;
        int drawn = 0;
        std::vector<QPoint> wrong;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool onCat = qAlpha(picture.pixel(x, y)) != 0;
                drawn += onCat;
                if (onCat != shape.contains(QPoint(x, y)))
                    wrong.push_back(QPoint(x, y));
            }
        }
        EXPECT_GT(drawn, 0) << c.name;
        EXPECT_TRUE(wrong.empty()) << c.name << ": " << wrong.size() << " pixels differ, first at "
                                   << wrong.front().x() << "," << wrong.front().y();
    }
}

// A left-facing frame is its right-facing picture shown mirrored: the view draws, cuts the window and
// takes clicks exactly as it did for the flipped picture itself, frame after frame (so through the
// panel's memo of drawn frames too). Also run with the device pixel ratio at 2 (see CMakeLists.txt).
TEST(DesktopPetViewRendering, AMirroredFrameLooksAndTakesClicksAsItsMirrorImage)
{
    ManualClock clock{100};
    FakeScreens screens;
    screens.setSingleScreen(QRect(0, 0, 1280, 800));
    struct Step {
        const char* name;
        Mood mood;
        double t;
        int phase;
        double catSize;
    };
    const Step steps[] = {
        {"walking", Mood::wandering, 0.00, 0, 64},    {"next stride", Mood::wandering, 0.02, 1, 64},
        {"stride", Mood::wandering, 0.04, 2, 64},     {"again", Mood::wandering, 0.06, 0, 64},
        {"odd size", Mood::wandering, 0.08, 1, 61.5}, {"mid-hop", Mood::startled, 0.225, 2, 64},
        {"carried", Mood::carried, 0.3, 1, 80},       {"walking on", Mood::wandering, 0.1, 1, 64},
    };
    DesktopPetView mirrored(clock, screens);
    DesktopPetView flipped(clock, screens);
    DesktopPetView upright(clock, screens);
    mirrored.setTracksDrawnShape(true);
    flipped.setTracksDrawnShape(true);
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            const std::string name = std::string(step.name) + (round ? ", again" : "");
            PetLife life = lifeIn(step.mood).posedAt(step.t, step.t);
            life.messageUntil = 0;
            life.facingLeft = true;
            const SpriteFrame frame = walkFrame(step.phase, true);
            ASSERT_TRUE(frame.mirrored);
            mirrored.setCatSize(step.catSize);
            flipped.setCatSize(step.catSize);
            mirrored.updateFrame(frame, life, Companion::biscuit, false);
            flipped.updateFrame(frame.image.mirrored(true, false), life, Companion::biscuit, false);
            ASSERT_EQ(mirrored.renderedImage(), flipped.renderedImage()) << name;
            upright.setCatSize(step.catSize);
            upright.updateFrame(frame.image, life, Companion::biscuit, false);
            ASSERT_NE(mirrored.renderedImage(), upright.renderedImage())
                << name; // the probe tells them apart
            const auto rects = [](std::span<const QRect> shape) {
                return std::vector<QRect>(shape.begin(), shape.end());
            };
            EXPECT_EQ(rects(mirrored.hitShape()), rects(flipped.hitShape())) << name;
            EXPECT_EQ(rects(mirrored.drawnShape()), rects(flipped.drawnShape())) << name;
            const QRectF r = flipped.hitRect();
            for (double y = r.top() - 1; y < r.bottom() + 1; y += 0.75)
                for (double x = r.left() - 1; x < r.right() + 1; x += 0.75)
                    ASSERT_EQ(mirrored.containsPet({x, y}), flipped.containsPet({x, y}))
                        << name << " at " << x << "," << y;
        }
    }
}

// Pixel probes of the rendered view (top-left pixel rows).
TEST_F(DesktopPetViewTest, DrawsTheCatTheHeartAndTheBubble)
{
    PetLife petted = lifeIn(Mood::petted);
    petted.messageUntil = 0;
    view.setCatSize(64);
    view.updateFrame(blockFrame(), petted, Companion::biscuit, true);
    const QImage& picture = view.renderedImage();
    const QRectF r = view.petRect();
    const auto at = [&](double x, double y) {
        const QPointF pixel = BottomLeft::toTopLeft(QPointF(x, y), DesktopPetMetrics::panelHeight);
        return picture.pixelColor(int(pixel.x()), int(pixel.y()));
    };

    // The opaque block of the frame lands in the middle of the pet rect.
    EXPECT_EQ(at(r.center().x(), r.center().y()).rgb(), QColor(200, 100, 50).rgb());
    EXPECT_EQ(at(r.left() + 2, r.top() + 2).alpha(), 0);

    // The heart starts at the cat's top right, in pink.
    int pink = 0;
    for (int y = int(r.bottom()) - 4; y < int(r.bottom()) + 20; ++y)
        for (int x = int(r.right()) - 12; x < int(r.right()) + 8; ++x)
            if (const QColor c = at(x + 0.5, y + 0.5); c.alpha() > 0 && c.red() > 200 && c.green() < 120)
                ++pink;
    EXPECT_GT(pink, 10);

    // A bubble spans the view 7 points above the cat.
    PetLife talking = life;
    talking.message = "Hi! I'm on your team.";
    talking.messageUntil = 100;
    ASSERT_TRUE(talking.bubble());
    view.updateFrame(blockFrame(), talking, Companion::biscuit, true);
    const double y = r.bottom() + 7 + 14.5; // half-way up, clear of the rounded corners and the text
    EXPECT_EQ(at(6, y).alpha(), 240) << "window colour at alpha 0.94";
    EXPECT_EQ(at(DesktopPetMetrics::panelWidth - 6, y).alpha(), 240);
    EXPECT_EQ(at(2, y).alpha(), 0) << "4 points from the side";
    EXPECT_EQ(at(r.center().x(), r.bottom() + 7 + 29 + 1).alpha(), 0) << "29 points high";
}

} // namespace
