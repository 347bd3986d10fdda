#include "LivingPetView.h"
#include "BottomLeft.h"
#include "DrawingSurface.h"
#include "ManualClock.h"
#include "PlaygroundView.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

namespace {

using Mood = PetLife::Mood;

// A single colour survives scaling from 96 pixels to the pet's 27, so a test can compare pixels
// exactly. The fill is needed because a new QImage starts uninitialised.
QImage solid(QColor color)
{
    QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

// Position runs along the pet's travel, from 0 at the left end to 1 at the right; the default puts
// it in the middle.
PetLife lifeIn(Mood mood, double position = 0.5)
{
    PetLife life;
    life.setMood(mood);
    life.position = position;
    life.messageUntil = 0;
    return life;
}

// A compact strip view, shown offscreen, with every callback recorded.
struct StripFixture {
    // Declared before the view because members are built in order and the view's constructor needs
    // the clock. Gesture times move only when a test advances it.
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>(100);
    std::unique_ptr<LivingPetView> view = std::make_unique<LivingPetView>(*clock);
    int taps = 0, strokes = 0, pickUps = 0, putDowns = 0;
    std::vector<double> treats, carries;
    // Set to false to play an application that refuses the pick-up: the callback is still counted,
    // but the life stays as it was.
    bool acceptPickUp = true;

    // The callbacks capture this, so a fixture must stay where it was built and not be moved.
    explicit StripFixture(PetLife life = lifeIn(Mood::idle))
    {
        view->setCompact(true);
        view->resize(260, 30);
        view->onTapPet = [this] { ++taps; };
        view->onStrokePet = [this] { ++strokes; };
        view->onDropTreat = [this](double p) { treats.push_back(p); };
        view->onCarry = [this](double p) { carries.push_back(p); };
        // Sets the pet down where it is by keeping its current position and changing only the
        // mood.
        view->onPutDown = [this] {
            ++putDowns;
            setLife(lifeIn(Mood::idle, view->life().position));
        };
        view->onPickUp = [this] {
            ++pickUps;
            if (acceptPickUp)
                setLife(lifeIn(Mood::carried, view->life().position));
        };
        view->show();
        // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        setLife(life);
    }

    // Hands the view a life, as a tick would; the view lays itself out, nothing is painted.
    void setLife(const PetLife& life, Companion companion = Companion::biscuit, QColor color = Qt::red,
                 bool reduceMotion = false)
    {
        view->updateFrame(solid(color), life, companion, reduceMotion);
    }

    // Calls draw directly on a surface of the view's size, so the result does not depend on when
    // the window system repaints.
    QImage paint()
    {
        auto surface = DrawingSurface::create(view->width(), view->height());
        view->draw(*surface);
        return surface->takeImage();
    }

    // View coordinates are top-left; the pet rect is bottom-left.
    QPoint widgetPoint(QPointF scene) const
    {
        // Flips y against the view's height, then cuts to whole pixels: a centre at height 14.5 in
        // a 30 high view becomes row 15.
        const QPointF widget = BottomLeft::toTopLeft(scene, view->height());
        return QPoint(int(widget.x()), int(widget.y()));
    }
    QPoint petCentre() const { return widgetPoint(view->petRect().center()); }

    void press(QPoint p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(view.get(), p); }
    void release(QPoint p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p); }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    // Press, drag in small steps to `to`, release.
    void drag(QPoint from, QPoint to, double secondsPerStep = 0.02, int steps = 10)
    {
        press(from);
        // The clock advances before each move, so by default the drag takes 10 × 0.02 = 0.2 s,
        // short of the 0.35 s that makes a hold. The last step lands exactly on the end point.
        for (int i = 1; i <= steps; ++i) {
            clock->advance(secondsPerStep);
            move(from + (to - from) * i / steps);
        }
        release(to);
    }
};

TEST(LivingPetView, CompactGeometry)
{
    // Position 1 puts the pet at the far right: 4 + 225 = 229, and its 27 points end at 256,
    // leaving the same margin of 4 as on the left.
    StripFixture strip(lifeIn(Mood::idle, 1.0));
    EXPECT_EQ(strip.view->sizeHint(), QSize(260, 30));
    EXPECT_DOUBLE_EQ(strip.view->travelWidth(), 225);
    EXPECT_DOUBLE_EQ(strip.view->travelOrigin(), 4);
    const QRectF pet = strip.view->petRect();
    EXPECT_DOUBLE_EQ(pet.x(), 229);
    EXPECT_DOUBLE_EQ(pet.width(), 27);
    EXPECT_DOUBLE_EQ(pet.height(), 27);
    EXPECT_DOUBLE_EQ(pet.y(), 1);

    // The frame fills exactly that square; black strip around it.
    const QImage image = strip.paint();
    // The square sits 1 above the bottom, so in image rows it covers 2 to 28. These two pixels are
    // opposite corners of it, and the black ones lie just outside.
    EXPECT_EQ(image.pixelColor(229, 30 - 1 - 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(255, 30 - 1 - 27), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(228, 15), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(256, 15), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(240, 29), QColor(Qt::black));
}

TEST(LivingPetView, WithoutAFrameOnlyTheBackgroundShows)
{
    // Built without StripFixture, whose constructor already hands the view a frame.
    ManualClock clock;
    LivingPetView view(clock);
    view.setCompact(true);
    view.resize(260, 30);
    auto surface = DrawingSurface::create(260, 30);
    view.draw(*surface);
    const QImage image = surface->takeImage();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 260; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

TEST(LivingPetView, TapOnThePetPetsItAndBesideItDropsATreat)
{
    // At 0.2 the pet covers about x 49 to 76, which leaves bare strip on both sides to click.
    StripFixture strip(lifeIn(Mood::idle, 0.2));
    strip.click(strip.petCentre());
    EXPECT_EQ(strip.taps, 1);
    strip.click(QPoint(258, 15)); // far right of a pet on the left
    ASSERT_EQ(strip.treats.size(), 1u);
    // Clicks near the strip's ends give 0.94 and 0.06, not 1 and 0: treats are kept away from the
    // ends.
    EXPECT_DOUBLE_EQ(strip.treats[0], 0.94);
    strip.click(QPoint(5, 15));
    EXPECT_DOUBLE_EQ(strip.treats.back(), 0.06);
    EXPECT_EQ(strip.strokes, 0);
}

TEST(LivingPetView, TapsAreIgnoredWhileBusy)
{
    // Each mood gets a new fixture, so counts from one cannot hide a failure in the next. Both the
    // pet and the strip beside it are clicked.
    for (Mood mood : {Mood::carried, Mood::attacking, Mood::arriving}) {
        StripFixture strip(lifeIn(mood));
        strip.click(strip.petCentre());
        strip.click(QPoint(250, 15));
        EXPECT_EQ(strip.taps, 0) << int(mood);
        EXPECT_TRUE(strip.treats.empty()) << int(mood);
    }
    // A drag that strokes the pet is no tap.
    StripFixture strip;
    // Both ends lie within the pet, 10 points either side of its centre.
    strip.drag(strip.petCentre() - QPoint(10, 0), strip.petCentre() + QPoint(10, 0));
    EXPECT_GT(strip.strokes, 0);
    EXPECT_EQ(strip.taps, 0);
}

TEST(LivingPetView, StrokesReportAtOnceThenAtMostEveryFifteenHundredths)
{
    StripFixture strip;
    const QPoint start = strip.petCentre() - QPoint(6, 0);
    strip.press(start);
    strip.move(start + QPoint(5, 0)); // the drag begins: reported at once
    EXPECT_EQ(strip.strokes, 1);
    strip.clock->advance(0.1);
    strip.move(start + QPoint(7, 0));
    EXPECT_EQ(strip.strokes, 1);
    // 0.1 + 0.06 = 0.16 s since the first report, just past the limit of 0.15; the move at 0.1 s
    // was still too early. The total also stays below the 0.35 s of a hold.
    strip.clock->advance(0.06);
    strip.move(start + QPoint(9, 0));
    EXPECT_EQ(strip.strokes, 2);
    strip.release(start + QPoint(9, 0));
    EXPECT_FALSE(strip.view->stroking());
}

TEST(LivingPetView, AStrokeStartingBesideThePetNeverCounts)
{
    StripFixture strip(lifeIn(Mood::idle, 0.5));
    const QRectF pet = strip.view->petRect();
    // The drag is recognised 4 points after the press, still well outside the stroke area (the pet grown
    // by 20); then it sweeps across the pet.
    const QPoint outside = strip.widgetPoint(QPointF(pet.left() - 30, pet.center().y()));
    // The press is near x 86 and each step covers about 2 points, so the drag is recognised around
    // x 90, left of the stroke area that begins at 96.5. At 0.2 s per step the reporting limit of
    // 0.15 s cannot be what keeps the count at 0.
    strip.drag(outside, strip.widgetPoint(QPointF(pet.right() + 5, pet.center().y())), 0.2, 30);
    EXPECT_EQ(strip.strokes, 0);
    EXPECT_EQ(strip.taps, 0);
}

TEST(LivingPetView, HoldPicksUpCarriesAndPutsDown)
{
    StripFixture strip(lifeIn(Mood::idle, 0.5));
    const QPoint at = strip.petCentre();
    strip.press(at);
    // 0.34 s falls just short of the 0.35 s hold and the next 0.02 s crosses it. No pointer event
    // comes between, so advancing the clock alone must trigger the pick-up.
    strip.clock->advance(0.34);
    EXPECT_EQ(strip.pickUps, 0);
    strip.clock->advance(0.02);
    EXPECT_EQ(strip.pickUps, 1);
    ASSERT_TRUE(strip.view->carryPoint().has_value());
    strip.move(at + QPoint(40, 0));
    ASSERT_FALSE(strip.carries.empty());
    // The carry callback gets a strip position, not a pixel, worked out from the pointer's x.
    EXPECT_NEAR(strip.carries.back(), strip.view->stripPosition(at.x() + 40), 1e-12);
    strip.release(at + QPoint(40, 0));
    EXPECT_EQ(strip.putDowns, 1);
    EXPECT_FALSE(strip.view->carryPoint().has_value());
    // The release that ends a carry must not count as a tap as well.
    EXPECT_EQ(strip.taps, 0);
}

TEST(LivingPetView, HoldsThatCannotPickUp)
{
    // Arriving: nothing happens.
    StripFixture arriving(lifeIn(Mood::arriving));
    // The press lasts 0.4 s, so time is not what prevents the pick-up here; the mood is.
    arriving.press(arriving.petCentre());
    arriving.clock->advance(0.4);
    arriving.release(arriving.petCentre());
    EXPECT_EQ(arriving.pickUps, 0);

    // Refused by the application: no carry point is left behind.
    StripFixture refused;
    refused.acceptPickUp = false;
    refused.press(refused.petCentre());
    refused.clock->advance(0.4);
    EXPECT_EQ(refused.pickUps, 1);
    EXPECT_FALSE(refused.view->carryPoint().has_value());
    refused.release(refused.petCentre());
    // With nothing picked up, the release must not report a put-down.
    EXPECT_EQ(refused.putDowns, 0);

    // Moving more than 12 points before 0.35 s is a drag, not a hold.
    StripFixture moved;
    moved.press(moved.petCentre());
    // 13 points is just over the limit, and the move comes before any time passes.
    moved.move(moved.petCentre() + QPoint(13, 0));
    moved.clock->advance(0.4);
    EXPECT_EQ(moved.pickUps, 0);
    moved.release(moved.petCentre() + QPoint(13, 0));
}

TEST(LivingPetView, LosingTheWindowWhileCarryingPutsThePetDown)
{
    StripFixture strip;
    strip.press(strip.petCentre());
    strip.clock->advance(0.4);
    ASSERT_TRUE(strip.view->life().carrying());
    // No release is ever sent, so hiding the view has to end the carry itself; otherwise the pet
    // would stay in the carried mood.
    strip.view->hide();
    EXPECT_EQ(strip.putDowns, 1);
    EXPECT_FALSE(strip.view->carryPoint().has_value());
}

TEST(LivingPetView, DirectTouchTapsToo)
{
    StripFixture strip;
    QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    // Each touch sequence is sent when its temporary object is destroyed at the end of the
    // statement, so press and release arrive as two events.
    QTest::touchEvent(strip.view.get(), screen).press(0, strip.petCentre());
    QTest::touchEvent(strip.view.get(), screen).release(0, strip.petCentre());
    EXPECT_EQ(strip.taps, 1);
}

TEST(LivingPetView, ChangingTheCatCutsButAnAnimationChangeFades)
{
    // Samples the middle of the pet, turning its bottom-left y into an image row.
    const auto petColour = [](StripFixture& strip) {
        const QImage image = strip.paint();
        const QPointF c = strip.view->petRect().center();
        return image.pixelColor(int(c.x()), int(30 - c.y()));
    };

    StripFixture strip;
    const PetLife eating = lifeIn(Mood::eating).posedAt(strip.view->life().time(), 0);
    strip.setLife(eating, Companion::dumpling, Qt::blue);
    EXPECT_EQ(petColour(strip), QColor(Qt::blue)); // new cat: shown at once

    // Posed at the same time as the eating frame, so the fade has made no progress when the next
    // paint looks at it.
    PetLife idle = lifeIn(Mood::idle).posedAt(eating.time(), 0);
    strip.setLife(idle, Companion::dumpling, Qt::red);
    EXPECT_EQ(petColour(strip), QColor(Qt::blue)); // same cat, new animation: the fade starts here
    // The manual clock stands still in this test, so the fade must follow the life's own time.
    // After 0.08 s it is half-way, with red and blue both near 128.
    idle = idle.posedAt(idle.time() + 0.08, 0.08);
    strip.setLife(idle, Companion::dumpling, Qt::red);
    const QColor mid = petColour(strip);
    EXPECT_NEAR(mid.red(), 128, 2);
    EXPECT_NEAR(mid.blue(), 128, 2);
}

// A left-facing frame is its right-facing picture shown mirrored: the strip paints exactly what it painted
// for the flipped picture itself, standing, walking, carried and fading into and out of it.
TEST(LivingPetView, AMirroredFramePaintsAsItsMirrorImage)
{
    QImage picture(96, 96, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::transparent);
    for (int y = 30; y < 90; ++y)
        for (int x = 10; x < 80; ++x)
            picture.setPixelColor(x, y, x < 40 ? QColor(220, 40, 40) : QColor(40, 40, 220, 160));
    const QImage flippedPicture = picture.mirrored(true, false);
    StripFixture mirrored, flipped;
    struct Step {
        const char* name;
        Mood mood;
        double dt;
        bool left; // the mirrored frame, or a plain green one
    };
    const Step steps[] = {
        {"standing", Mood::idle, 0, true},        {"walking", Mood::wandering, 0.05, true},
        {"carried", Mood::carried, 0.3, true},    {"standing again", Mood::idle, 0.4, true},
        {"fading out", Mood::eating, 0.1, false}, {"half-way out", Mood::eating, 0.08, false},
        {"fading in", Mood::idle, 0.5, true},     {"half-way in", Mood::idle, 0.08, true},
    };
    double t = mirrored.view->life().time();
    for (const Step& step : steps) {
        t += step.dt;
        PetLife life = lifeIn(step.mood).posedAt(t, step.dt);
        life.facingLeft = step.left;
        if (step.left) {
            mirrored.view->updateFrame(SpriteFrame(picture, true), life, Companion::biscuit, false);
            flipped.view->updateFrame(flippedPicture, life, Companion::biscuit, false);
        } else {
            mirrored.setLife(life, Companion::biscuit, Qt::green);
            flipped.setLife(life, Companion::biscuit, Qt::green);
        }
        EXPECT_EQ(mirrored.paint(), flipped.paint()) << step.name;
    }
}

TEST(LivingPetView, ReducedMotionComesWithTheFrameAndCutsEveryChange)
{
    StripFixture strip;
    PetLife eating = lifeIn(Mood::eating);
    strip.setLife(eating, Companion::biscuit, Qt::blue, true);
    EXPECT_TRUE(strip.view->reduceMotion());

    // The same change without reduced motion would still show blue at this moment, as no time has
    // passed.
    const PetLife idle = lifeIn(Mood::idle).posedAt(eating.time(), 0);
    strip.setLife(idle, Companion::biscuit, Qt::red, true);
    const QPointF c = strip.view->petRect().center();
    EXPECT_EQ(strip.paint().pixelColor(int(c.x()), int(30 - c.y())), QColor(Qt::red)); // cut, no fade

    // The view keeps the last value it was given until the next frame says otherwise.
    strip.setLife(idle, Companion::biscuit, Qt::red, false);
    EXPECT_FALSE(strip.view->reduceMotion());
}

TEST(LivingPetView, ANullFrameMeansNoPetYet)
{
    StripFixture strip;
    // Makes sure there is a sprite to lose, so the check after the null frame proves that it was
    // cleared.
    ASSERT_TRUE(strip.view->sprite().has_value());
    strip.view->updateFrame(QImage(), lifeIn(Mood::idle), Companion::biscuit, false);
    EXPECT_FALSE(strip.view->sprite().has_value());
    const QImage image = strip.paint();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 260; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

// Hosted by a window that puts changed parts on screen itself: each frame hands over exactly the part that
// differs from the last, with the very pixels the view paints, and Qt repaints nothing; a host that cannot
// put it (or no host) gets the repaint through Qt instead.
TEST(LivingPetView, HandsItsHostExactlyThePartThatChanged)
{
    StripFixture strip(lifeIn(Mood::idle, 0.2));
    QCoreApplication::processEvents(); // the fixture's own first frame is painted through Qt
    std::vector<QRect> handed;
    bool accepted = true;
    strip.view->onPictureChanged = [&](QRect damage) {
        handed.push_back(damage);
        return accepted;
    };
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    strip.view->installEventFilter(&counter);
    const auto painted = [&] { return strip.paint().convertToFormat(QImage::Format_ARGB32_Premultiplied); };

    // The first picture goes whole.
    strip.setLife(lifeIn(Mood::idle, 0.3));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], strip.view->picture().rect());
    EXPECT_EQ(strip.view->picture(), painted());

    // The pet moves: the damage is the tight box around every pixel that differs.
    const QImage before = strip.view->picture().copy();
    strip.setLife(lifeIn(Mood::idle, 0.6));
    ASSERT_EQ(handed.size(), 2u);
    const QImage after = strip.view->picture();
    EXPECT_EQ(after, painted());
    QRect differing;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y))
                differing |= QRect(x, y, 1, 1);
    EXPECT_FALSE(differing.isEmpty());
    EXPECT_EQ(handed[1], differing);

    // The same frame again: nothing to hand over.
    strip.setLife(lifeIn(Mood::idle, 0.6));
    EXPECT_EQ(handed.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);

    // Refused: Qt repaints that part.
    accepted = false;
    strip.setLife(lifeIn(Mood::idle, 0.9));
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }));

    // Without a host every change goes through Qt, and the next host is handed the whole picture.
    strip.view->onPictureChanged = nullptr;
    strip.setLife(lifeIn(Mood::idle, 0.1));
    strip.view->onPictureChanged = [&](QRect damage) {
        handed.push_back(damage);
        return true;
    };
    strip.setLife(lifeIn(Mood::idle, 0.1), Companion::biscuit, Qt::blue);
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[3], strip.view->picture().rect());
}

TEST(PlaygroundView, FillsItsWholeBoundsUnderItsChildren)
{
    PlaygroundView playground;
    playground.resize(430, 370);
    // Declared after its parent so that it is destroyed first; the parent would otherwise try to
    // delete an object on the stack.
    QWidget child(&playground);
    child.setGeometry(10, 10, 20, 20);
    // Without this the child would not paint its own background, and the last check would see the
    // playground's colour.
    child.setAutoFillBackground(true);
    QPalette palette = child.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    child.setPalette(palette);
    QImage image(430, 370, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    playground.render(&image);
    const QColor warm = DrawingSurface::rgb(0.985, 0.975, 0.955);
    // Three corners and the middle, with 429 and 369 the last column and row, so a fill that stops
    // a pixel short is noticed.
    for (const QPoint p : {QPoint(0, 0), QPoint(429, 369), QPoint(215, 185), QPoint(0, 369)})
        EXPECT_EQ(image.pixelColor(p).rgb(), warm.rgb()) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::blue));
}

} // namespace
