/*
 * Turns distance travelled into a gait phase between 0 and 1. Each update credits only the
 * distance since the call before it. When the gait changes, the phase first jumps to the new
 * gait's best matching pose, and that tick's advance then starts from there.
 */
#include "GaitClock.h"

#include "PetMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int candidates = 64;

double pawDistance(double phase, CatGait::Kind from, double candidate, CatGait::Kind to)
{
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const CatGait::Paw a = CatGait::paw(i, phase, from);
        const CatGait::Paw b = CatGait::paw(i, candidate, to);
        sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    }
    return sum;
}

} // namespace

double GaitClock::update(double travel, double cadence, std::optional<CatGait::Kind> kind)
{
    // The first call measures from itself and so advances nothing. Recording travel before the
    // check for a kind means that distance covered without one is not credited later.
    const double last = previousTravel.value_or(travel);
    previousTravel = travel;
    if (!kind)
        return phase;

    if (previousKind && *previousKind != *kind) {
        // Pick the new gait's phase whose paws are closest to where the old gait left them.
        double best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int k = 0; k < candidates; ++k) {
            const double candidate = double(k) / candidates;
            const double distance = pawDistance(phase, *previousKind, candidate, *kind);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        phase = best;
    }
    // A call without a kind returns before this, so a walk, a pause and then a run still match
    // paws across the pause.
    previousKind = kind;

    // A run cycle covers more ground than a walk cycle.
    const double f = *kind == CatGait::Kind::walk ? 1.0 : PetMotion::walkStride / PetMotion::runStride;
    // A travel that drops, or a negative cadence, adds nothing. From phase 0.95 an advance of 0.1
    // gives 1.05, which wraps to 0.05.
    const double advanced = phase + f * std::max(travel - last, 0.0) * std::max(cadence, 0.0);
    phase = advanced - std::floor(advanced);
    return phase;
}
