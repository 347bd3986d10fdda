/*
 * Turns a view size, a model and options into the positions used to draw and hit-test a pet scene.
 * The compact flag picks a set of constants, then the pet's drawn size fixes the travel span,
 * which in turn places the pet, the prop and, in the strip, the text. The hit-test helpers read
 * the rectangle and span stored in the result, so they answer for that one layout only.
 */
#include "PetSceneLayout.h"

#include "PetScene.h"

#include <algorithm>
#include <cmath>

namespace {

using Metrics = PetSceneLayout::Metrics;

// Values are positional, in the order Metrics declares its members, so both tables must change
// with it. In both, sideMargin is twice travelOrigin, which leaves equal gaps at the two ends of
// the span.
constexpr Metrics compactMetrics{{260, 30}, 0, 4,  8, 0.7, 0.2, false, 4, 5, 6,
                                 0.45,      7, 19, 1, 26,  18,  2,     1, 10};
constexpr Metrics regularMetrics{{376, 172}, 18, 16, 32, 2,  1,  true, 16, 10, 13,
                                 1,          18, 72, 3,  98, 45, 5,    2,  13};

constexpr double initialTravelOrigin = 4; // before there is a frame to place
constexpr double hitMarginX = 12;         // the hit area around the pet
constexpr double hitMarginY = 8;
constexpr double strokeMarginX = 20; // where a stroke may begin
constexpr double strokeMarginY = 12;

constexpr double compactCarryLift = 3; // a carried pet in the strip floats this far above the ground
constexpr double carryLow = 14;        // lowest carry height above the ground
constexpr double carryHeadroom = 52;   // room kept above a carried pet, below the speech panel
constexpr double carryTopFactor = 1.12;
constexpr double carryGrip = 0.6;    // the pointer holds the pet this far up its height
constexpr double carryRestingY = 65; // where a carried pet hangs without a pointer

// The speech panel of the regular layout: inset from the sides, below the top edge.
constexpr double panelInset = 22;
constexpr double panelTop = 47;
constexpr double panelHeight = 30;
constexpr double panelTextInsetX = 10;
constexpr double panelTextInsetY = 5;

} // namespace

const Metrics& PetSceneLayout::metrics(bool compact)
{
    return compact ? compactMetrics : regularMetrics;
}

PetSceneLayout PetSceneLayout::of(QSizeF size, const PetSceneModel& model, const PetSceneOptions& options)
{
    const Metrics& m = metrics(options.compact);
    const PetLife& life = model.life;
    const bool reduceMotion = options.reduceMotion;
    const double W = size.width();
    const double H = size.height();

    PetSceneLayout layout;
    layout.options = options;
    layout.size = size;
    layout.baseline = PetScene::baseline(options.compact);
    if (life.attacking() && !reduceMotion)
        layout.shake = life.attack().shake() * m.attackShake;
    if (model.sprite.isNull()) {
        layout.travelOrigin = initialTravelOrigin;
        return layout;
    }
    layout.hasPet = true;

    const double b = layout.baseline;
    const double w = model.sprite.width();
    const double h = model.sprite.height();
    const double v = life.carrying() ? carryScale : life.playVisualScale();
    const double s = PetScene::spriteScale(QSizeF(w, h), options.compact, H);
    const double dw = w * v * s;
    const double dh = h * v * s;

    // Kept at 1 or more because stripPosition() divides by it. In a regular scene 376 wide with dw
    // 80 the span is 376 - 80 - 32 = 264, so position 0.5 gives x = 16 + 132 = 148 and centres the
    // pet.
    layout.travelWidth = std::max(W - dw - m.sideMargin, 1.0);
    layout.travelOrigin = m.travelOrigin;
    const double x = layout.travelOrigin + layout.travelWidth * life.position;

    double hop = 0;
    if (!reduceMotion) {
        const double wanted = life.hop() * m.hopFactor;
        // Space left above the stretched pet, less one point. When it is negative the pet already
        // does not fit, so an upward hop is dropped while a downward one is kept.
        const double room = H - b - life.stretch() * dh - 1;
        hop = room >= 0 ? std::min(room, wanted) : std::min(0.0, wanted);
    }

    double y = b + hop;
    if (life.carrying()) {
        if (options.compact) {
            y = b + compactCarryLift;
        } else {
            const double c = model.carryPoint ? model.carryPoint->y() : carryRestingY;
            // The outer min wins when the limits conflict, so headroom beats the lowest carry
            // height. With H 172 and dh 50 the upper limit is 172 - 52 - 56 = 64.
            y = std::min(H - carryHeadroom - carryTopFactor * dh, std::max(b + carryLow, c - carryGrip * dh));
        }
    }
    layout.petRect = QRectF(x, y, dw, dh);

    if (m.shadow && !life.carrying())
        layout.shadow = QRectF(x + 0.12 * dw, b - 4, 0.76 * dw, 8);

    // A treat takes precedence over a toy. propOffset equals travelOrigin in both tables, so a
    // prop at position p lines up with the centre of a pet at p.
    if (const std::optional<double> prop = life.treat ? life.treat : life.toy)
        layout.propCenter = QPointF(0.5 * dw + *prop * layout.travelWidth + m.propOffset,
                                    b + m.propHeight + life.toyLift() * m.toyLiftFactor);

    // From the release on, the puff's name replaces the prompt or bubble that would otherwise
    // show.
    if (life.attacking() && life.poseTime() >= PetAttack::releaseTime)
        layout.message = PetScene::powerName(model.companion);
    else if (options.compact && life.calming())
        layout.message = life.compactCalmPrompt();
    else
        layout.message = life.bubble();

    if (options.compact) {
        layout.textRect = PetScene::messageRect(W, layout.petRect, life.position < 0.5);
    } else {
        const QRectF panel(panelInset, H - panelTop, W - 2 * panelInset, panelHeight);
        layout.panel = panel;
        layout.textRect =
            panel.adjusted(panelTextInsetX, panelTextInsetY, -panelTextInsetX, -panelTextInsetY);
    }
    return layout;
}

QRectF PetSceneLayout::hitArea() const
{
    return petRect.adjusted(-hitMarginX, -hitMarginY, hitMarginX, hitMarginY);
}

QRectF PetSceneLayout::strokeArea() const
{
    return petRect.adjusted(-strokeMarginX, -strokeMarginY, strokeMarginX, strokeMarginY);
}

double PetSceneLayout::stripPosition(double x) const
{
    // Solves the formula for the pet's x for the position. NaN is caught first because std::clamp
    // would pass it through.
    const double p = (x - travelOrigin - petRect.width() / 2) / travelWidth;
    if (std::isnan(p))
        return PetLife::minPosition;
    return std::clamp(p, PetLife::minPosition, PetLife::maxPosition);
}
