/*
 * Paints the scene from a model and a finished layout, in coordinates whose y axis points up.
 * drawScene() works from back to front: background, shadow, prop, attack glow, pet, attack burst,
 * hearts, confetti and message, so moving a call changes what covers what. No function keeps state
 * between calls; movement is computed from the life's times, and equal input gives an equal
 * picture. Helpers that change the clip, transform or alpha save and restore the context
 * themselves. The functions at the end draw nothing and supply measurements and text.
 */
#include "PetScene.h"

#include "BoxArt.h"
#include "PetMotion.h"
#include "SceneColors.h"
#include "SpriteCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace PetScene {

namespace {

// Rows run from top to bottom; an x is a filled cell and a dot stays empty.
constexpr std::array<std::string_view, 4> heartMark = {".x.x.", "xxxxx", ".xxx.", "..x.."};
constexpr std::array<std::string_view, 3> angerMark = {"x.x", "...", "x.x"};
constexpr std::array<std::string_view, 5> sleepLetter = {"xxxxx", "...x.", "..x..", ".x...", "xxxxx"};
constexpr std::array<std::string_view, 6> floatingHeart = {".xx.xx.", "xxxxxxx", "xxxxxxx",
                                                           ".xxxxx.", "..xxx..", "...x..."};

constexpr double panelRadius = 15; // of the regular layout's speech panel

constexpr double sleepCycle = 3.5; // s for one letter to drift up and fade

// Side of one cell of a mark. Offsets given in cells are multiplied by it, so marks keep their
// place in both layouts.
double markPixel(bool compact)
{
    return compact ? 1 : 2;
}
// Half the box's width. It also scales the sparkles' flight and how high the small pet starts
// during arrival.
double boxRadius(bool compact)
{
    return compact ? 6 : 17;
}

// Gives the phase of a repeating animation, in 0...1 without 1. Using floor keeps it so below zero
// too: -0.25 gives 0.75.
double fraction(double x)
{
    return x - std::floor(x);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The y axis points up, so a rect's lowest edge is its y.
double minY(const QRectF& r)
{
    return r.y();
}
double maxY(const QRectF& r)
{
    return r.y() + r.height();
}
double minX(const QRectF& r)
{
    return r.x();
}
double maxX(const QRectF& r)
{
    return r.x() + r.width();
}

// Layout constants of the sprite's size: cap M, margin m, width cap W, scale cap k.
struct SpriteLimits {
    // Largest drawn height.
    double cap;
    // Taken off the scene's height before the cap applies: a compact height of 30 leaves 28, so
    // the cap of 27 decides.
    double margin;
    // Used by spriteScale() but not by gaitCyclesPerUnit().
    double widthCap;
    // Used by gaitCyclesPerUnit() but not by spriteScale().
    double scaleCap;
};
constexpr SpriteLimits compactLimits{27, 2, 48, 0.5};
constexpr SpriteLimits regularLimits{104, 64, 132, 1.375};
const SpriteLimits& limits(bool compact)
{
    return compact ? compactLimits : regularLimits;
}

void drawArrivalBox(DrawingSurface& context, const QRectF& rect, const BoxReveal& reveal, bool compact)
{
    const double radius = boxRadius(compact);
    // The centre lies one radius above baseline(): 1 + 6 = 7 and 10 + 17 = 27. These numbers must
    // change together with baseline() and boxRadius().
    const QPointF center(rect.center().x(), compact ? 7 : 27);
    BoxArt::draw(context, center, radius, reveal.opening(), reveal.ballOpacity(), reveal.shake());

    const double release = reveal.release();
    if (release > 0 && release < 1) {
        // Sparkles fly up and out as the box opens.
        context.setFillColor(DrawingSurface::rgb(1, 0.85, 0.4, 1 - release));
        // The distance grows from 1 to 2.5 radii while the colour fades; at release 0.5 in the
        // compact layout it is 1.75 × 6 = 10.5.
        const double d = (1.5 * release + 1) * radius;
        const double side = compact ? 1 : 3;
        for (int k = 0; k <= 4; ++k) {
            // Steps of 45° from 0° to 180°, so the sparkles fill the upper half circle and none
            // flies below the centre.
            const double theta = k * std::numbers::pi / 4;
            context.fillRect(
                QRectF(center.x() + d * std::cos(theta), center.y() + d * std::sin(theta), side, side));
        }
    }
}

void drawSleepLetters(DrawingSurface& context, const QRectF& rect, const PetLife& life, bool compact,
                      double sceneHeight)
{
    // In the compact layout the letters give way to a speech bubble; the regular layout can show
    // both.
    if (compact && life.bubble())
        return;
    const double px = markPixel(compact);
    const double dx = compact ? 8 : 18;
    const double dy = compact ? 9 : 24;
    const QColor color = compact ? DrawingSurface::gray(1) : DrawingSurface::rgb(0.58, 0.47, 0.72);
    // The letter is 5 cells tall, so 6 cells leave one free above it: at a compact height of 30
    // its bottom stops at 24.
    const double ceiling = sceneHeight - 6 * px;
    // Two letters half a cycle apart, so one is well visible while the other fades. At a pose time
    // of 0.875 s the phases are 0.25 and 0.75, with alphas 0.75 and 0.25.
    for (double offset : {0.0, 0.5}) {
        const double f = fraction(life.poseTime() / sleepCycle + offset);
        QColor faded = color;
        faded.setAlphaF(float(1 - f));
        context.setFillColor(faded);
        drawMark(context, sleepLetter, maxX(rect) - 2 + dx * f,
                 std::min(minY(rect) + rect.height() / 2 + dy * f, ceiling), px);
    }
}

} // namespace

void drawMark(DrawingSurface& context, std::span<const std::string_view> rows, double left, double bottom,
              double pixel)
{
    // A run of marked cells is one fill: the cells tile it exactly, and each fill costs the painter far
    // more than its pixels do.
    const std::size_t n = rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The first row is the top one, so it gets the largest y.
        const double y = bottom + double(n - 1 - i) * pixel;
        const std::string_view row = rows[i];
        for (std::size_t j = row.find('x'); j != std::string_view::npos; j = row.find('x', j)) {
            // A run reaching the end of its row makes find_first_not_of return npos, which min
            // turns into the row's length. The row ".xx.xx." gives two fills, columns 1...2 and
            // 4...5.
            const std::size_t end = std::min(row.find_first_not_of('x', j), row.size());
            context.fillRect(QRectF(left + double(j) * pixel, y, double(end - j) * pixel, pixel));
            j = end;
        }
    }
}

void drawPet(DrawingSurface& context, const SpriteFrame& image, const QRectF& rect, const PetLife& life,
             bool compact, double sceneWidth, double sceneHeight, bool reduceMotion)
{
    (void)sceneWidth;
    using Mood = PetLife::Mood;
    const Mood mood = life.mood();
    const double t = life.poseTime();
    const double px = markPixel(compact);
    const BoxReveal reveal = life.reveal();
    const PetAttack attack = life.attack();

    context.save();
    context.setInterpolation(DrawingSurface::Interpolation::none);
    context.setAntialiasing(false);

    if (!reduceMotion) {
        double dx = 0;
        // The annoyed shake dies away by itself: after 0.5 s, exp(-1.5) leaves about 22 % of it.
        // The attack's shake follows the charge instead. The translation stays until restore(), so
        // the marks shake along with the pet.
        if (mood == Mood::annoyed)
            dx = std::sin(28 * t) * std::exp(-3 * t);
        else if (mood == Mood::attacking)
            dx = std::sin(32 * t) * attack.charge();
        context.translate(dx * (compact ? 0.7 : 2), 0);
    }

    double s = 1;
    // Arrival scaling applies under reduceMotion too, unlike the attack's.
    if (mood == Mood::arriving)
        s = reveal.petScale();
    else if (mood == Mood::attacking && !reduceMotion)
        s = 1 + 0.08 * attack.impact();

    // Drawn before the pet so that the pet appears in front, and before setAlpha() so that the
    // pet's fade does not touch the box.
    if (mood == Mood::arriving)
        drawArrivalBox(context, rect, reveal, compact);

    if (s > 0) {
        double h = rect.height() * s;
        // Stretch changes the height but not the width. Reduced motion leaves it out for a carried
        // pet; other moods keep it.
        if (!(reduceMotion && mood == Mood::carried))
            h *= life.stretch();
        h = std::min(h, sceneHeight - 1);

        double lift = 0;
        if (mood == Mood::arriving)
            lift = (1 - s) * boxRadius(compact) * 0.8 + reveal.lift() * (compact ? 2 : 12);
        else if (mood == Mood::attacking && !reduceMotion)
            lift = attack.recoil() * (compact ? 1 : 6);

        // Keeps one unit free above the pet, then keeps it from sinking below 0. With a scene
        // height of 30 and h = 27, y is at most 2. The height limit above keeps this bound from
        // going negative.
        const double y = std::max(std::min(minY(rect) + lift, sceneHeight - h - 1), 0.0);
        const double w = rect.width() * s;
        const QRectF drawn(rect.center().x() - w / 2, y, w, h);

        if (mood == Mood::arriving)
            context.setAlpha(std::min(4 * reveal.release(), 1.0));
        if (mood == Mood::carried && !reduceMotion) {
            // Swings the pet about a point three quarters up its height, as if held there. The
            // rotation is not undone before the heart is drawn, so the heart swings too.
            const QPointF pivot(drawn.center().x(), minY(drawn) + 0.75 * drawn.height());
            context.translate(pivot.x(), pivot.y());
            context.rotate(0.055 * std::sin(3.8 * t));
            context.translate(-pivot.x(), -pivot.y());
        }
        context.drawImage(image, drawn);
        if (mood == Mood::carried) {
            context.setFillColor(DrawingSurface::rgb(1, 0.45, 0.6, 0.85));
            // The heart is 5 cells wide and ends at the pet's right edge. It is 4 cells tall, so
            // the limit of 5 leaves one cell free at the top.
            drawMark(context, heartMark, maxX(drawn) - 5 * px, std::min(maxY(drawn), sceneHeight - 5 * px),
                     px);
        }
    }

    if (mood == Mood::annoyed || (mood == Mood::attacking && t < PetAttack::releaseTime)) {
        context.setFillColor(DrawingSurface::rgb(0.96, 0.24, 0.25));
        // Placed by the layout's rect, not the drawn one, so the attack's growth and recoil do not
        // move the mark within the shaken scene.
        drawMark(context, angerMark, maxX(rect) - 4 * px, std::min(maxY(rect) - 3 * px, sceneHeight - 4 * px),
                 px);
    }

    if (mood == Mood::sleeping)
        drawSleepLetters(context, rect, life, compact, sceneHeight);

    context.restore();
}

// The layout must belong to this model: the size, options, pet rect and message come from it,
// while the life and sprite come from the model.
void drawScene(DrawingSurface& context, const PetSceneModel& model, const PetSceneLayout& layout)
{
    const PetSceneLayout::Metrics& m = layout.metrics();
    const bool compact = layout.options.compact;
    const bool reduceMotion = layout.options.reduceMotion;
    const PetLife& life = model.life;
    const QSizeF size = layout.size;
    const QRectF bounds(QPointF(0, 0), size);

    context.save();
    context.clip(bounds);
    if (m.cornerRadius > 0)
        context.clipRoundedRect(bounds, m.cornerRadius);
    drawBackground(context, size, compact);
    // Everything after the background shakes with the puff.
    if (layout.shake != 0)
        context.translate(layout.shake, 0);

    if (!layout.hasPet) {
        // Balances the save() above; this early return leaves just the background.
        context.restore();
        return;
    }

    context.setInterpolation(DrawingSurface::Interpolation::none);
    const QRectF& pet = layout.petRect;
    const double b = layout.baseline;

    if (layout.shadow) {
        context.setFillColor(DrawingSurface::rgb(0.32, 0.27, 0.45, 0.12));
        context.fillEllipse(*layout.shadow);
    }
    if (layout.propCenter)
        drawProp(context, *layout.propCenter, m.propSize, life.toy.has_value());

    // The glow goes behind the pet and the burst in front, so the three calls must keep this
    // order.
    drawPowerCharge(context, pet, life, model.companion, compact, reduceMotion);
    drawPet(context, model.sprite, pet, life, compact, size.width(), size.height(), reduceMotion);
    drawPowerBurst(context, size, pet, life, model.companion, compact, reduceMotion);

    const double cx = pet.center().x();
    if (life.affectionate()) {
        const double q = m.heartPixel;
        for (int k = 0; k < 3; ++k) {
            // Three hearts, 0.3 of a cycle apart, rise over 1 / 0.6 ≈ 1.67 s and restart at the
            // baseline, fading on the way.
            const double f = fraction(life.poseTime() * 0.6 + 0.3 * k);
            context.setFillColor(withAlpha(SceneColors::systemPink, 1 - f));
            drawMark(context, floatingHeart, cx + m.heartSpacing * (k - 1) - 3 * q, b + m.heartRise * f, q);
        }
    }

    if (life.celebrates()) {
        const double t = life.time();
        const QColor colors[] = {SceneColors::systemPink, SceneColors::systemYellow,
                                 SceneColors::systemPurple};
        const double a = m.confettiSide;
        for (int k = 0; k < 5; ++k) {
            const double sway = std::sin(2.4 * k + t);
            // Each piece has its own phase and sway. At t = 1 the piece k = 2 has 0.65 + 0.42 =
            // 1.07, so it has just restarted at 0.07, nearly opaque.
            const double f = fraction(0.65 * t + 0.21 * k);
            context.setFillColor(withAlpha(colors[k % 3], 1 - f));
            const double px = cx + m.confettiSway * sway;
            const double py = b + m.confettiRise * f;
            context.fillRect(QRectF(px, py, a, a));
            // A bar three squares wide through the same bottom edge gives each piece arms on both
            // sides.
            context.fillRect(QRectF(px - a, py, 3 * a, m.confettiBar));
        }
    }

    if (layout.message) {
        // The length is passed explicitly, so the text need not end in a null character.
        const QString message = QString::fromUtf8(layout.message->data(), qsizetype(layout.message->size()));
        const QFont font = SceneColors::systemFont(m.fontSize);
        // The panel decides the style: centred dark text on a translucent panel, or left-aligned
        // white text straight on the background.
        if (layout.panel) {
            context.setFillColor(DrawingSurface::gray(1, 0.8));
            context.fillRoundedRect(*layout.panel, panelRadius);
            context.drawText(message, layout.textRect, font, DrawingSurface::rgb(0.35, 0.27, 0.5),
                             Qt::AlignHCenter | Qt::AlignTop);
        } else {
            context.drawText(message, layout.textRect, font, Qt::white, Qt::AlignLeft | Qt::AlignTop);
        }
    }

    context.restore();
}

void drawProp(DrawingSurface& context, QPointF center, double size, bool toy)
{
    const double d = size;
    context.save();
    const QRectF disc(center.x() - d / 2, center.y() - d / 2, d, d);
    context.setFillColor(toy ? DrawingSurface::rgb(0.65, 0.48, 0.83) : DrawingSurface::rgb(0.86, 0.59, 0.31));
    context.fillEllipse(disc);
    context.setStrokeColor(toy ? DrawingSurface::rgb(0.92, 0.83, 1) : DrawingSurface::rgb(0.45, 0.27, 0.13));
    // Never thinner than 1, so the lines still show on a small prop: size 5 gives 1, size 30 gives
    // 3.
    const double line = std::max(d / 10, 1.0);
    if (toy) {
        const QRectF band = disc.adjusted(0.16 * d, 0.28 * d, -0.16 * d, -0.28 * d);
        context.strokeEllipse(band.translated(0, -0.2 * d), line);
        context.strokeEllipse(band.translated(0, 0.15 * d), line);
    } else {
        // The ellipse is just 1 unit wide, so the line's thickness makes the dot and sets its
        // size.
        context.strokeEllipse(QRectF(center.x() - 0.2 * d, center.y() - 0.2 * d, 1, 1), line);
        context.strokeEllipse(QRectF(center.x() + 0.2 * d, center.y() + 0.2 * d, 1, 1), line);
    }
    context.restore();
}

void drawPowerCharge(DrawingSurface& context, const QRectF& rect, const PetLife& life, Companion companion,
                     bool compact, bool reduceMotion)
{
    (void)companion; // every cat puffs alike
    (void)reduceMotion;
    if (!life.attacking())
        return;
    // Both alphas are multiplied by the charge, so glow and lines grow stronger together.
    const double c = life.attack().charge();
    if (!(c > 0))
        return;
    context.save();
    context.setFillColor(DrawingSurface::rgb(0.96, 0.74, 0.45, 0.2 * c));
    context.fillEllipse(rect.adjusted(-0.14 * rect.width(), -0.08 * rect.height(), 0.14 * rect.width(),
                                      0.08 * rect.height()));
    context.setStrokeColor(DrawingSurface::rgb(0.72, 0.44, 0.28, 0.7 * c));
    const double line = compact ? 1 : 2;
    const double length = compact ? 3 : 8;
    const double rise = compact ? 2 : 5;
    const QPointF left(rect.center().x() - 0.56 * rect.width(), rect.center().y());
    const QPointF right(rect.center().x() + 0.56 * rect.width(), rect.center().y());
    const std::array<QPointF, 2> leftLine = {left, left + QPointF(-length, rise)};
    const std::array<QPointF, 2> rightLine = {right, right + QPointF(length, rise)};
    context.strokeLines(leftLine, line);
    context.strokeLines(rightLine, line);
    context.restore();
}

void drawPowerBurst(DrawingSurface& context, QSizeF size, const QRectF& rect, const PetLife& life,
                    Companion companion, bool compact, bool reduceMotion)
{
    (void)companion;
    if (!life.attacking())
        return;
    const PetAttack attack = life.attack();
    const double o = attack.opacity();
    if (!(o > 0))
        return;
    context.save();
    context.clip(QRectF(QPointF(0, 0), size));
    // With reduced motion the burst stands still at its halfway size, a ring radius of 0.875 pet
    // widths, and just its opacity changes.
    const double b = reduceMotion ? 0.5 : attack.burst();
    const QPointF mid = rect.center();

    context.setFillColor(DrawingSurface::rgb(0.94, 0.78, 0.57, 0.65 * o));
    const double ring = (1.05 * b + 0.35) * rect.width();
    const double dot = compact ? 2 : 7;
    for (int k = 0; k < 8; ++k) {
        const double theta = k * std::numbers::pi / 4;
        // The factor 0.45 flattens the ring of eight dots into a low ellipse.
        const QPointF c(mid.x() + ring * std::cos(theta), mid.y() + 0.45 * ring * std::sin(theta));
        context.fillEllipse(QRectF(c.x() - dot, c.y() - dot, 2 * dot, 2 * dot));
    }

    context.setFillColor(DrawingSurface::rgb(0.77, 0.43, 0.30, 0.85 * o));
    const double p = (0.35 * b + 0.8) * (compact ? 3 : 11);
    context.fillEllipse(QRectF(mid.x() - p, mid.y() - p, 2 * p, 1.5 * p));
    // These are the toes' lower left corners. Adding half their width, 0.35 p, puts the centres at
    // -p, 0 and +p, evenly about the middle.
    const QPointF toes[] = {{mid.x() - 1.35 * p, mid.y() + 0.45 * p},
                            {mid.x() - 0.35 * p, mid.y() + 0.7 * p},
                            {mid.x() + 0.65 * p, mid.y() + 0.45 * p}};
    for (const QPointF& toe : toes)
        context.fillEllipse(QRectF(toe, QSizeF(0.7 * p, 0.8 * p)));
    context.restore();
}

// The compact fill must stay opaque and cover the whole size: LivingPetView draws over its
// previous picture without clearing it.
void drawBackground(DrawingSurface& context, QSizeF size, bool compact)
{
    context.save();
    context.setFillColor(compact ? DrawingSurface::gray(0) : DrawingSurface::rgb(0.985, 0.975, 0.955));
    context.fillRect(QRectF(QPointF(0, 0), size));
    context.restore();
}

double baseline(bool compact)
{
    return compact ? 1 : 10;
}

double spriteScale(QSizeF spriteSize, bool compact, double height)
{
    const SpriteLimits& l = limits(compact);
    // The tighter of the height and width limits wins. In a compact scene 30 high, a 100 × 100
    // sprite gets min(0.27, 0.48) = 0.27, while one 200 wide and 100 high gets 48 / 200 = 0.24.
    // Both sprite sides must be non-zero.
    return std::min(std::min(l.cap, height - l.margin) / spriteSize.height(),
                    l.widthCap / spriteSize.width());
}

double gaitCyclesPerUnit(double width, double height, bool compact)
{
    const SpriteLimits& l = limits(compact);
    constexpr double canvas = SpriteCanvas::side;
    // Uses the full canvas rather than the current sprite, so the cadence does not vary from frame
    // to frame.
    const double drawn = std::min(std::min(height - l.margin, l.cap) / canvas, l.scaleCap) * canvas;
    const double span = width - drawn - (compact ? 8 : 32);
    // Travel distance divided by the distance of one walk cycle. At width 260 with a drawn size of
    // 27 the span is 260 - 27 - 8 = 225. The lower bounds of 1 keep the result positive and finite
    // in a very narrow view.
    return std::max(span, 1.0) / std::max(drawn * PetMotion::walkStride, 1.0);
}

// Leaves 8 units between pet and text on the right, 4 on the left, and 4 at the scene's edge. With
// width 260 and a pet at 100...127, the right side gives 135...256 and the left 4...96. Without
// room the width becomes 0.
QRectF messageRect(double width, const QRectF& pet, bool onRight)
{
    if (onRight)
        return QRectF(maxX(pet) + 8, 7, std::max(width - maxX(pet) - 12, 0.0), 17);
    return QRectF(4, 7, std::max(minX(pet) - 8, 0.0), 17);
}

std::string_view powerName(Companion)
{
    // A string literal, so the returned view stays valid for the whole run.
    return "Fluffy puff!";
}

} // namespace PetScene
