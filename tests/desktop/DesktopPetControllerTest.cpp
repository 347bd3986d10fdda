/*
 * Runs the pet's controller with fake screens, an in-memory settings store and Qt panels, and
 * checks size, placement, dragging, mouse handling and saving. A test usually fills settings and
 * screens, calls make(), shows the pet, feeds it frames through update() and compares the panel's
 * place. make() destroys the controller before it, so older references must not be used
 * afterwards. Design coordinates run up from the laptop's bottom edge and Qt's run down from its
 * top, so on the 900-point laptop a design height y is 900 − y in Qt. The cat's top is 10 points
 * plus its size above the panel's bottom, which sets the highest baseY.
 */
#include "BottomLeft.h"
#include "ControllerFixture.h"

#include <QAccessible>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
// An invalid QVariant stands for a key that is not in the store: the tests insert valid values
// only, and looking up a missing key gives an invalid one back.
const QVariant absent;

// What the store holds before creation and what must come of it. The last two fields differ where
// reading clamps but the store is left alone: 200 is read as 144 and stays 200.
struct SizeCase {
    const char* name;
    QVariant storedSize;
    QVariant migrated;
    double size;        // read back
    QVariant sizeAfter; // stored after creation
};

// Without the flag, a size that is missing, zero, not a number or the former default 96 becomes 64
// in the store; others, such as 80, stay. With the flag set nothing is rewritten, so 96 is then a
// size somebody chose. A missing or unreadable size after migration reads as the lower bound 48,
// not as 64. A flag that holds "yes" counts as not set.
TEST_F(ControllerTest, SizeIsMigratedOnceAndClampedWhenRead)
{
    const SizeCase cases[] = {
        {"first start", absent, absent, 64, 64.0},
        {"former default", 96.0, absent, 64, 64.0},
        {"stored zero", 0.0, absent, 64, 64.0},
        {"former default, migrated", 96.0, true, 96, 96.0},
        {"chosen size", 80.0, absent, 80, 80.0},
        {"huge", 200.0, absent, 144, 200.0},
        {"tiny", 10.0, absent, 48, 10.0},
        {"negative", -50.0, true, 48, -50.0},
        {"absent after migration", absent, true, 48, absent},
        {"not a number, unmigrated", QStringLiteral("big"), absent, 64, 64.0},
        {"not a number, migrated", QStringLiteral("big"), true, 48, QStringLiteral("big")},
        {"NaN", nan, true, 48, nan},
        {"infinite", inf, true, 144, inf},
        {"minus infinite", -inf, true, 48, -inf},
        {"text number", QStringLiteral("112"), QStringLiteral("true"), 112, QStringLiteral("112")},
        {"flag not a Boolean", 96.0, QStringLiteral("yes"), 64, 64.0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.values.clear();
        if (c.storedSize.isValid())
            settings.values.insert(DesktopPetController::sizeKey, c.storedSize);
        if (c.migrated.isValid())
            settings.values.insert(DesktopPetController::sizeMigratedKey, c.migrated);
        const bool wasMigrated = settings.readBool(DesktopPetController::sizeMigratedKey).value_or(false);
        // Zeroed right before creation, so the count below covers the constructor and the reads
        // that follow it.
        settings.writeCount = 0;

        DesktopPetController& pet = make();
        EXPECT_EQ(pet.size(), c.size);
        EXPECT_EQ(pet.view().catSize(), c.size);
        const QVariant after = settings.values.value(DesktopPetController::sizeKey);
        // NaN is not equal to itself, so a plain comparison would fail even if the stored value
        // were untouched.
        if (c.sizeAfter.typeId() == QMetaType::Double && std::isnan(c.sizeAfter.toDouble()))
            EXPECT_TRUE(std::isnan(after.toDouble()));
        else
            EXPECT_EQ(after, c.sizeAfter);
        // The flag must be set after every start, also when the size needed no change; otherwise a
        // 96 chosen later would be turned into 64.
        EXPECT_EQ(settings.readBool(DesktopPetController::sizeMigratedKey), true);
        if (wasMigrated) {
            EXPECT_EQ(settings.writeCount, 0) << "reading must not rewrite anything";
        }
    }
}

TEST_F(ControllerTest, SetSizeClampsStoresAndKeepsTheCatBelowTheTop)
{
    DesktopPetController& pet = make();
    struct Case {
        double asked;
        double size;
    };
    // Unlike a size that is merely read, the clamped value is what gets stored: 500 is stored as
    // 144. NaN ends at the lower bound and infinity at the upper one.
    for (const Case c : {Case{80, 80}, Case{500, 144}, Case{-1, 48}, Case{nan, 48}, Case{inf, 144}}) {
        pet.setSize(c.asked);
        EXPECT_EQ(pet.size(), c.size) << c.asked;
        EXPECT_EQ(pet.view().catSize(), c.size) << c.asked;
        EXPECT_EQ(settings.readDouble(DesktopPetController::sizeKey), c.size) << c.asked;
    }

    // A cat placed as high as it may go is lowered when it grows.
    settings.values.clear();
    settings.values.insert(DesktopPetController::heightKey, 10000.0);
    DesktopPetController& high = make();
    // The store was cleared, so the cat has 64 points and may stand at 900 − 74 = 826 at most. At
    // 144 points the limit is 900 − 154 = 746.
    EXPECT_EQ(high.baseY(), 900 - (10 + 64));
    high.setSize(144);
    EXPECT_EQ(high.baseY(), 900 - (10 + 144));
}

TEST_F(ControllerTest, StoredPositionIsClampedOrFallsBack)
{
    struct Case {
        QVariant stored;
        double position;
    };
    // Numbers are clamped to 0.06 and 0.94, infinities included, and text that is a number counts
    // as one. NaN, other text and a missing value give 0.45. So does a Boolean: read as the number
    // 1 it would have given 0.94.
    const Case cases[] = {
        {absent, 0.45}, {0.02, 0.06},
        {0.97, 0.94},   {0.94, 0.94},
        {0.06, 0.06},   {0.5, 0.5},
        {nan, 0.45},    {inf, 0.94},
        {-inf, 0.06},   {QStringLiteral("abc"), 0.45},
        {true, 0.45},   {-3.0, 0.06},
        {1e300, 0.94},  {QStringLiteral("0.3"), 0.3},
    };
    DesktopPetController& pet = make();
    // One controller serves all cases, so storedPosition() has to look into the store on each
    // call.
    for (const Case& c : cases) {
        if (c.stored.isValid())
            settings.values.insert(DesktopPetController::positionKey, c.stored);
        else
            settings.values.remove(DesktopPetController::positionKey);
        EXPECT_EQ(pet.storedPosition(), c.position) << c.stored.toString().toStdString();
    }
}

TEST_F(ControllerTest, StoredHeightIsKeptWithinTheVisibleFrame)
{
    // Laptop: visible 40...900; the cat (64 points, 10 above the panel's bottom) must end below 900.
    const double highest = 900 - (10 + 64);
    struct Case {
        QVariant stored;
        double baseY;
    };
    // The lower bound 40 is the top edge of the laptop's panel and also serves for values that are
    // not numbers. The last case sits exactly on the upper bound, 826, and must not be moved.
    const Case cases[] = {
        {absent, 40},       {100.0, 100},   {-5.0, 40}, {5000.0, highest},
        {nan, 40},          {inf, highest}, {-inf, 40}, {QStringLiteral("high"), 40},
        {highest, highest},
    };
    for (const Case& c : cases) {
        settings.values.clear();
        if (c.stored.isValid())
            settings.values.insert(DesktopPetController::heightKey, c.stored);
        EXPECT_EQ(make().baseY(), c.baseY) << c.stored.toString().toStdString();
    }
}

TEST_F(ControllerTest, TooShortAVisibleFrameLetsTheTopBoundWin)
{
    // 50 points of visible height cannot hold a cat whose top is 74 points above the panel's bottom.
    screens.setScreens(
        {NativeScreen{1, QStringLiteral("SHORT"), QRect(0, 0, 800, 600), QRect(0, 500, 800, 50)}});
    DesktopPetController& pet = make();
    // The visible strip ends 550 points below the top of a 600-point screen, so its bottom is at
    // 600 − 550 = 50 and its top at 100.
    EXPECT_EQ(pet.travelFrame(), QRectF(0, 50, 800, 50));
    // The bounds cross here: at least 50, at most 100 − 74 = 26. The cat goes to 26, partly below
    // the strip, so that its top stays inside.
    EXPECT_EQ(pet.baseY(), 100 - 74);
}

TEST_F(ControllerTest, ScreenIsTheStoredOneElseTheMainOne)
{
    const NativeScreen unnamed{3, QString(), QRect(-800, 0, 800, 600), QRect(-800, 0, 800, 600)};
    struct Case {
        const char* name;
        std::vector<NativeScreen> attached;
        std::size_t primary;
        QVariant stored;
        std::optional<ScreenId> screen;
    };
    // A list is not text, so it falls back to the main screen although it contains the laptop's
    // name. With nothing stored, a screen without a name is matched before the main one; once a
    // name is stored it no longer matches.
    const Case cases[] = {
        {"stored second screen", {laptop, monitor}, 0, QStringLiteral("HDMI-1"), 2},
        {"stored main screen", {laptop, monitor}, 0, QStringLiteral("eDP-1"), 1},
        {"stored screen gone", {laptop, monitor}, 0, QStringLiteral("DP-9"), 1},
        {"nothing stored", {laptop, monitor}, 0, absent, 1},
        {"nothing stored, main second", {laptop, monitor}, 1, absent, 2},
        {"stored list", {laptop, monitor}, 1, QStringList{"eDP-1", "x"}, 2},
        {"unnamed matches when nothing is stored", {laptop, unnamed}, 0, absent, 3},
        {"unnamed never matches a stored name", {unnamed, monitor}, 1, QStringLiteral("eDP-1"), 2},
        {"no screen at all", {}, 0, QStringLiteral("eDP-1"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.values.clear();
        if (c.stored.isValid())
            settings.values.insert(DesktopPetController::screenKey, c.stored);
        screens.setScreens(c.attached, c.primary);
        DesktopPetController& pet = make();
        ASSERT_EQ(pet.screen().has_value(), c.screen.has_value());
        if (c.screen) {
            EXPECT_EQ(pet.screen()->id, *c.screen);
        }
        // Falling back to another screen must not overwrite the stored name, so the chosen screen
        // can be found again at a later start.
        EXPECT_EQ(settings.values.value(DesktopPetController::screenKey), c.stored) << "kept until saved";
    }
}

TEST_F(ControllerTest, WithoutAScreenTheFallbackFrameIsUsed)
{
    screens.setScreens({});
    settings.values.insert(DesktopPetController::heightKey, -400.0);
    DesktopPetController& pet = make();
    EXPECT_EQ(pet.travelFrame(), QRectF(0, 0, 1000, 700));
    // The panel is 220 points wide and has to stay inside the frame, which leaves 1000 − 220 = 780
    // for its left edge to travel.
    EXPECT_EQ(pet.travelWidth(), 780);
    // The travel width divided by 64 × 0.11 = 7.04, about 110.8, so the count falls when the cat
    // grows.
    EXPECT_DOUBLE_EQ(pet.gaitCycles(), 780 / (64 * 0.11));
    EXPECT_EQ(pet.baseY(), 0);
    pet.save(0.5);
    // There is no screen to name, so saving must not write a screen key.
    EXPECT_FALSE(settings.contains(DesktopPetController::screenKey));
}

TEST_F(ControllerTest, PositionMapsAcrossTheVisibleWidth)
{
    DesktopPetController& pet = make();
    EXPECT_EQ(pet.travelWidth(), 1440 - 220);
    EXPECT_DOUBLE_EQ(pet.gaitCycles(), 1220 / (64 * 0.88 * 0.125));
    pet.show();
    struct Case {
        double position;
        int x; // native, whole pixels
    };
    // The positions 0.06 to 0.94 span 0.88 and map onto the 1220 points of travel. For 0.28 that
    // is 0.22 / 0.88 = 0.25 of the way, so 305.
    for (const Case c : {Case{0.06, 0}, Case{0.94, 1220}, Case{0.5, 610}, Case{0.28, 305}}) {
        pet.update(idleLife(c.position), catFrame(), Companion::biscuit, false);
        // baseY 40 is 860 points below the laptop's top; the panel is 192 tall.
        EXPECT_EQ(pet.panel().frameOrigin(), QPoint(c.x, 900 - 40 - 192)) << c.position;
    }
    // At 0.94 the panel's right edge meets the visible frame's.
    pet.update(idleLife(0.94), catFrame(), Companion::biscuit, false);
    EXPECT_EQ(pet.panelFrame().right(), laptopVisible.right());
}

TEST_F(ControllerTest, NarrowVisibleFrameKeepsEveryPositionAtItsLeftEdge)
{
    screens.setScreens({NativeScreen{1, QStringLiteral("N"), QRect(0, 0, 200, 600), QRect(0, 0, 200, 600)}});
    DesktopPetController& pet = make();
    // 200 − 220 would be negative; the width is held at 1 so that divisions by it and the mapping
    // keep working.
    EXPECT_EQ(pet.travelWidth(), 1);
    for (double p : {0.06, 0.5, 0.94}) {
        EXPECT_GE(pet.panelX(p), 0) << p;
        EXPECT_LE(pet.panelX(p), 1) << p;
    }
}

TEST_F(ControllerTest, UpdateDoesNothingWhileHiddenAndLeavesACarriedCatWhereTheDragPutIt)
{
    DesktopPetController& pet = make();
    const QPoint start = pet.panel().frameOrigin();
    pet.update(idleLife(0.9), catFrame(), Companion::biscuit, false);
    EXPECT_EQ(pet.panel().frameOrigin(), start);
    EXPECT_FALSE(pet.isVisible());
    // The view must not have received the new life either, not just the panel its new place.
    EXPECT_TRUE(pet.view().life().position != 0.9);

    pet.show();
    EXPECT_TRUE(pet.isVisible());
    pet.update(idleLife(0.5), catFrame(), Companion::biscuit, false);
    const QPoint placed = pet.panel().frameOrigin();
    // The life also asks for position 0.9, so an update that still placed the panel would move it
    // from 610 to about 1165.
    PetLife carried = idleLife(0.9);
    carried.pickUp();
    ASSERT_TRUE(carried.carrying());
    pet.update(carried, catFrame(), Companion::biscuit, false);
    EXPECT_EQ(pet.panel().frameOrigin(), placed);
}

// Whether a click at `viewPoint` (bottom-left view coordinates) reaches the cat's panel: anywhere while
// the panel takes the mouse, else only on its view's hit shape (top-left logical coordinates).
bool panelTakesClick(const DesktopPetController& pet, QPointF viewPoint)
{
    if (!pet.panel().ignoresMouseEvents())
        return true;
    // The view's y runs up and the hit shape's y runs down, so the point is flipped by the panel's
    // height. floor() then picks the pixel that holds it; a plain int() would turn −0.5 into 0 and
    // let a point outside count as inside.
    const QPointF windowPoint = BottomLeft::toTopLeft(viewPoint, DesktopPetMetrics::panelHeight);
    const QPoint p(int(std::floor(windowPoint.x())), int(std::floor(windowPoint.y())));
    for (const QRect& r : pet.view().hitShape()) {
        if (r.contains(p))
            return true;
    }
    return false;
}

TEST_F(ControllerTest, PanelTakesTheMouseOnlyOverTheCatOrDuringAPress)
{
    DesktopPetController& pet = make();
    pet.show();
    const PetLife life = idleLife(0.5);
    pet.update(life, catFrame(), Companion::biscuit, false);
    const QRectF cat = pet.view().petRect(); // the opaque square fills its middle half

    struct Case {
        const char* name;
        QPointF viewPoint;
        bool takes;
    };
    const Case cases[] = {
        {"cat's middle", cat.center(), true},
        {"transparent corner of the frame", cat.topLeft() + QPointF(2, 2), false},
        {"empty panel", QPointF(5, 150), false},
    };
    for (const Case& c : cases) {
        // Updated anew for each point, so that the answer comes from a fresh frame and not from
        // the case before.
        pet.update(life, catFrame(), Companion::biscuit, false);
        EXPECT_EQ(panelTakesClick(pet, c.viewPoint), c.takes) << c.name;
        EXPECT_EQ(pet.view().containsPet(c.viewPoint), c.takes) << c.name;
    }

    // A press under way takes the whole panel, so the drag events keep coming.
    screens.pointer = panelOrigin() + cat.center();
    QTest::mousePress(&pet.view(), Qt::LeftButton, {}, QPoint(110, 96));
    ASSERT_TRUE(pet.view().interacting());
    pet.update(life, catFrame(), Companion::biscuit, false);
    EXPECT_TRUE(panelTakesClick(pet, QPointF(5, 150)));
    QTest::mouseRelease(&pet.view(), Qt::LeftButton, {}, QPoint(110, 96));
    // The update after the release gives the empty part of the panel back to whatever lies behind
    // it.
    pet.update(life, catFrame(), Companion::biscuit, false);
    EXPECT_FALSE(panelTakesClick(pet, QPointF(5, 150)));

    // Hiding ends a press.
    QTest::mousePress(&pet.view(), Qt::LeftButton, {}, QPoint(110, 96));
    pet.hide();
    EXPECT_FALSE(pet.view().interacting());
    EXPECT_FALSE(pet.isVisible());
}

TEST_F(ControllerTest, PropPanelFollowsTheTreatOrToy)
{
    DesktopPetController& pet = make();
    pet.show();
    PetLife life = idleLife(0.5);
    pet.update(life, catFrame(), Companion::biscuit, false);
    EXPECT_FALSE(pet.propPanel().isShown());

    struct Case {
        const char* name;
        std::optional<double> treat;
        std::optional<double> toy;
        bool shown;
        bool drawsToy;
        double x; // design, the prop's left edge
    };
    // The left edge is the cat panel's x for that position plus 100. A treat at 0.3 is 1220 × 0.24
    // / 0.88 = 332.7 along, so at 432.7, which rounds to pixel 433. With nothing to show, the view
    // still says toy: it keeps the kind it drew last.
    const Case cases[] = {
        {"treat", 0.3, std::nullopt, true, false, 1220 * 0.24 / 0.88 + 100},
        {"treat moved", 0.7, std::nullopt, true, false, 1220 * 0.64 / 0.88 + 100},
        {"toy", std::nullopt, 0.06, true, true, 100},
        {"nothing", std::nullopt, std::nullopt, false, true, 100},
        {"treat again", 0.94, std::nullopt, true, false, 1220 + 100},
    };
    // The rows build on each other: one life and one panel go through them, so the prop has to
    // appear, move, change kind, vanish and return.
    for (const Case& c : cases) {
        life.treat = c.treat;
        life.toy = c.toy;
        pet.update(life, catFrame(), Companion::biscuit, false);
        EXPECT_EQ(pet.propPanel().isShown(), c.shown) << c.name;
        EXPECT_EQ(pet.propView().toy(), c.drawsToy) << c.name;
        if (!c.shown)
            continue;
        // 10 points above the cat panel's bottom (baseY 40), 20 tall: top edge 900 - 70 in Qt's terms.
        EXPECT_EQ(pet.propPanel().frameOrigin(), QPoint(int(std::floor(c.x + 0.5)), 900 - 70)) << c.name;
    }

    // Hidden with the cat, and not brought back while the cat is hidden.
    pet.hide();
    EXPECT_FALSE(pet.propPanel().isShown());
    // The life still holds the last treat, so only the hidden cat keeps the prop away.
    pet.update(life, catFrame(), Companion::biscuit, false);
    EXPECT_FALSE(pet.propPanel().isShown());
}

TEST_F(ControllerTest, SavedPlacementComesBack)
{
    DesktopPetController& pet = make();
    pet.show();
    pet.update(idleLife(0.5), catFrame(), Companion::biscuit, false);
    // The grip is 110 points right of and 40 above the panel's corner at the moment beginDrag() is
    // called, and the drag keeps that distance. Dropped at (2240, 300), the corner comes to (2130,
    // 260).
    screens.pointer = panelOrigin() + QPointF(110, 40);
    pet.beginDrag();
    // The pointer is now on the monitor, so the position is relative to it: (2130 − 1440) / 1700
    // of the way, which gives about 0.417.
    const double position = pet.drag(QPointF(1440 + 800, 300));
    pet.save(position);
    EXPECT_EQ(settings.readDouble(DesktopPetController::positionKey), position);
    EXPECT_EQ(settings.readDouble(DesktopPetController::heightKey), 260);
    EXPECT_EQ(settings.readText(DesktopPetController::screenKey), QStringLiteral("HDMI-1"));

    // A new controller on the same store stands for the next start; the one above is destroyed
    // here.
    DesktopPetController& again = make();
    ASSERT_TRUE(again.screen());
    EXPECT_EQ(again.screen()->id, monitor.id);
    EXPECT_EQ(again.baseY(), 260);
    EXPECT_DOUBLE_EQ(again.storedPosition(), position);
    EXPECT_DOUBLE_EQ(again.panelX(again.storedPosition()), 1440 + 800 - 110);

    // The position is stored as given; reading clamps it.
    again.save(1.5);
    EXPECT_EQ(settings.readDouble(DesktopPetController::positionKey), 1.5);
    EXPECT_EQ(again.storedPosition(), 0.94);
}

TEST_F(ControllerTest, LosingTheCatsScreenMovesItToTheMainScreen)
{
    settings.values.insert(DesktopPetController::screenKey, QStringLiteral("HDMI-1"));
    // Allowed on the monitor, where the limit is 1080 − 74 = 1006, but too high for the laptop.
    settings.values.insert(DesktopPetController::heightKey, 1000.0);
    DesktopPetController& pet = make();
    pet.show();
    pet.update(idleLife(0.94), catFrame(), Companion::biscuit, false);
    ASSERT_EQ(pet.screen()->id, monitor.id);
    EXPECT_EQ(pet.baseY(), 1000);

    screens.setScreens({laptop});
    pet.screensChanged();
    ASSERT_TRUE(pet.screen());
    EXPECT_EQ(pet.screen()->id, laptop.id);
    EXPECT_EQ(pet.baseY(), 900 - 74);
    // Pulled back at once, before the next frame.
    EXPECT_EQ(pet.panelFrame().x(), 1440 - 220);
    EXPECT_EQ(pet.panelFrame().y(), 900 - 74);
    pet.update(idleLife(0.5), catFrame(), Companion::biscuit, false);
    EXPECT_EQ(pet.panelFrame().x(), 610);

    // No screen left at all.
    screens.setScreens({});
    pet.screensChanged();
    EXPECT_FALSE(pet.screen());
    EXPECT_EQ(pet.travelFrame(), DesktopPetMetrics::fallbackTravelFrame);
    // The height wanted is still 1000, so the cat ends at the fallback frame's limit, 626.
    EXPECT_EQ(pet.baseY(), 700 - 74);
}

TEST_F(ControllerTest, AScreenThatOnlyMovedKeepsTheCatAndGivesItsNewFrame)
{
    settings.values.insert(DesktopPetController::screenKey, QStringLiteral("HDMI-1"));
    settings.values.insert(DesktopPetController::heightKey, 1000.0);
    DesktopPetController& pet = make();
    NativeScreen lower = monitor;
    // Both rectangles move together, as for a monitor that was only rearranged. Its bottom goes
    // from 900 to 1400 in Qt's terms, so in design coordinates it now reaches from −500 to 580.
    lower.geometry.translate(0, 500);
    lower.availableGeometry.translate(0, 500);
    screens.setScreens({laptop, lower});
    pet.screensChanged();
    ASSERT_TRUE(pet.screen());
    EXPECT_EQ(pet.screen()->id, monitor.id);
    EXPECT_EQ(pet.travelFrame(), QRectF(1440, -500, 1920, 1080));
    EXPECT_EQ(pet.baseY(), 580 - 74);
}

} // namespace

// Screen readers are told where the cat itself is, in step with the panel: not the whole panel, and not
// where the window system last reported the panel.
TEST_F(ControllerTest, AccessibleFrameIsThePetsRectangleOnScreen)
{
    DesktopPetController& pet = make();
    pet.show();
    // Asked for once and used for all cases, so rect() has to work out the place on each call. Qt
    // owns the interface; it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&pet.view());
    ASSERT_NE(accessible, nullptr);

    struct Case {
        const char* name;
        double position;
        std::optional<QPointF> dragTo; // design coordinates
        QRect expected;                // Qt's global coordinates
    };
    // The 64-point cat stands 10 points above the panel's bottom, centred in its 220 points: 78 right of
    // the panel's left edge and 192 − 10 − 64 = 118 below its top. The panel's bottom is at baseY 40 on
    // the 900-point laptop, so its top is at 900 − 40 − 192 = 668.
    const Case cases[] = {
        {"in the middle", 0.5, std::nullopt, QRect(610 + 78, 668 + 118, 64, 64)},
        {"at the left edge", 0.06, std::nullopt, QRect(78, 668 + 118, 64, 64)},
        {"carried up", 0.06, QPointF(300, 400), QRect(300 - 110 + 78, 900 - 360 - 192 + 118, 64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PetLife life = idleLife(c.position);
        pet.update(life, catFrame(), Companion::biscuit, false);
        // The first update places the cat, and the grip is taken from there. The life is picked up
        // before the next update, so that this one leaves the panel to the drag. Dropped at (300,
        // 400), the corner is at (190, 360).
        if (c.dragTo) {
            screens.pointer = panelOrigin() + QPointF(110, 40);
            pet.beginDrag();
            life.pickUp();
            pet.update(life, catFrame(), Companion::biscuit, false);
            pet.drag(*c.dragTo);
        }
        EXPECT_EQ(accessible->rect(), c.expected);
    }
}

namespace {

// A resolution change as X reports it: the screen's new size first, its work area a moment later, so
// for a while the visible frame is the old one placed against the new screen's bottom.
TEST_F(ControllerTest, AResolutionChangeAndBackLeavesTheCatWhereTheUserPutIt)
{
    const QRect large(0, 0, 1920, 1080);
    const QRect small(0, 0, 640, 480);
    struct Step {
        QRect geometry;
        QRect available;
    };
    struct Case {
        const char* name;
        QVariant stored;
        double baseY; // at the end, back on the large screen
    };
    // In the third step the visible frame reaches from 600 to 1080, so a cat that stood at 0 is
    // pushed up to 600. It returns to 0 only if the height the user chose is kept apart from the
    // height in use.
    const Step steps[] = {
        {small, large},
        {small, small}, // down: the old work area first
        {large, small},
        {large, large}, // up: for a moment the small work area at the top of the large screen
    };
    const Case cases[] = {
        {"standing on the bottom", absent, 0},
        {"put down halfway up", 500.0, 500},
        {"put down high up", 950.0, 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.values.clear();
        if (c.stored.isValid())
            settings.values.insert(DesktopPetController::heightKey, c.stored);
        screens.setScreens({NativeScreen{1, QStringLiteral("screen"), large, large}});
        DesktopPetController& pet = make();
        pet.show();
        for (const Step& step : steps) {
            screens.setScreens({NativeScreen{1, QStringLiteral("screen"), step.geometry, step.available}});
            pet.screensChanged();
            const QRectF vf = pet.travelFrame();
            // At every step, however odd the frame, the cat must be inside it; remembering a
            // height is no reason to leave it out of sight.
            EXPECT_GE(pet.baseY(), vf.y());
            EXPECT_LE(pet.baseY(), std::max(vf.y(), vf.y() + vf.height() - 74));
        }
        EXPECT_EQ(pet.baseY(), c.baseY);
        EXPECT_EQ(pet.panelFrame().y(), c.baseY);
        pet.save(0.5);
        // What is saved must be the user's height, not a limit met on the way: the row with 950
        // was held at 406 on the small screen.
        EXPECT_EQ(settings.readDouble(DesktopPetController::heightKey), c.baseY);
    }
}

// The height the cat is put down at is the one it comes back to, not where a drag started.
TEST_F(ControllerTest, APutDownHeightOutlivesANarrowerScreenForAWhile)
{
    DesktopPetController& pet = make();
    pet.show();
    pet.update(idleLife(0.5), catFrame(), Companion::biscuit, false);
    screens.pointer = panelOrigin() + QPointF(110, 40);
    pet.beginDrag();
    // The grip is 40 points above the corner, so the cat comes to 640 − 40 = 600. Nothing is saved
    // in this test: the drag alone has to make that height the remembered one.
    pet.drag(QPointF(700, 640));
    EXPECT_EQ(pet.baseY(), 600);

    NativeScreen shorter = laptop;
    shorter.geometry = QRect(0, 0, 1024, 600);
    shorter.availableGeometry = QRect(0, 0, 1024, 560);
    screens.setScreens({shorter, monitor});
    pet.screensChanged();
    // The shorter screen is visible from 40 to 600, which limits the cat to 526. The 600 it was
    // put down at fits again below 826 once the laptop's old size is back.
    EXPECT_EQ(pet.baseY(), 600 - 74);
    screens.setScreens({laptop, monitor});
    pet.screensChanged();
    EXPECT_EQ(pet.baseY(), 600);
}

} // namespace
