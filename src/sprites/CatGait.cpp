#include "CatGait.h"

#include "PetMotion.h"
#include "SpriteCanvas.h"

#include <cmath>
#include <numbers>

namespace CatGait {

namespace {

struct Constants {
    double strideWidths; // canvas widths per cycle
    double stance;       // share of the cycle a paw is planted
    double offsets[4];   // phase offsets of paws 0..3
    double lift;         // px
};

constexpr Constants walkConstants{PetMotion::walkStride, 0.66, {0, 0.22, 0.5, 0.72}, 5};
constexpr Constants runConstants{PetMotion::runStride, 0.44, {0, 0.5, 0.5, 0}, 8};
constexpr double canvasWidth = SpriteCanvas::side; // px

const Constants& constants(Kind kind)
{
    return kind == Kind::walk ? walkConstants : runConstants;
}

} // namespace

double stride(Kind kind)
{
    return constants(kind).strideWidths * canvasWidth;
}

Paw paw(int index, double phase, Kind kind)
{
    const Constants& c = constants(kind);
    const double d = stride(kind);
    const double b = c.stance;
    const double shifted = phase - c.offsets[index];
    const double u = shifted - std::floor(shifted);
    const double half = b * d / 2;
    const double home = homes[index];

    if (u < b)
        return Paw{home + half - u * d, ground, true};

    // Hermite swing: leaves at home - half, lands at home + half, matching the ground's speed at both
    // ends so the path has no kink at lift-off or touch-down.
    const double t = (u - b) / (1 - b);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1;
    const double h10 = t3 - 2 * t2 + t;
    const double h01 = -2 * t3 + 3 * t2;
    const double h11 = t3 - t2;
    const double x = home - half * h00 + half * h01 - d * (1 - b) * (h10 + h11);
    const double s = std::sin(std::numbers::pi * t);
    return Paw{x, ground + c.lift * s * s, false};
}

} // namespace CatGait
