/*
 * Bends the legs of a cat picture and finds, for a bent point, the source point it came from. The
 * forward map adds a height-weighted leg offset and a squash, both evaluated at the source height.
 * At a fixed source height x can be inverted directly, so the inverse iterates on y alone and
 * solves x anew at each guess. Both inverse overloads must keep the same arithmetic, or their
 * results drift apart.
 */
#include "CatSkin.h"

#include "PetMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double legTop = 30; // px: rows at or above stay put
constexpr double footTop = 9; // px: rows at or below follow their paws fully
constexpr double band = legTop - footTop;
constexpr double tolerance = 1e-7;
constexpr int maxEvaluations = 24;

} // namespace

double CatSkin::weight(double y)
{
    return PetMotion::smooth((legTop - y) / band);
}

double CatSkin::bump(double y)
{
    // Zero at both ends of the band and 1 midway: y = 19.5 gives sin(pi / 2) squared. The clamp
    // stops the wave repeating outside the band.
    const double s = std::sin(std::numbers::pi * std::clamp((y - footTop) / band, 0.0, 1.0));
    return s * s;
}

namespace {

double channel(const std::pair<double, double>& offset, int which)
{
    return which == 0 ? offset.first : offset.second;
}

} // namespace

double CatSkin::interpolated(double x, int which) const
{
    if (x <= centers[0])
        return channel(offsets[0], which);
    for (std::size_t j = 1; j < centers.size(); ++j) {
        if (x <= centers[j]) {
            // The earlier tests already returned for x up to the previous centre, so the divisor
            // is positive.
            const double f = (x - centers[j - 1]) / (centers[j] - centers[j - 1]);
            return channel(offsets[j - 1], which) +
                   f * (channel(offsets[j], which) - channel(offsets[j - 1], which));
        }
    }
    return channel(offsets[3], which);
}

CatSkin::Point CatSkin::forward(Point p) const
{
    const double w = weight(p.y);
    return Point{p.x + w * interpolated(p.x, 0), p.y + w * interpolated(p.x, 1) + compression * bump(p.y)};
}

namespace {

// The x part of the inverse at a height whose weight and knots are given.
double inverseXAt(double x, double w, const std::array<double, 4>& knots, const CatSkin& skin)
{
    const auto& centers = skin.centers;
    const auto& offsets = skin.offsets;
    if (x <= knots[0])
        return x - w * offsets[0].first;
    for (std::size_t j = 1; j < knots.size(); ++j) {
        if (x <= knots[j]) {
            // With centres 10 and 20, dx 0 and 4 and w 0.5, the knots are 10 and 22, so x = 16
            // comes back as 15. This relies on knots that increase, so offsets must not make legs
            // cross.
            return centers[j - 1] +
                   (centers[j] - centers[j - 1]) * (x - knots[j - 1]) / (knots[j] - knots[j - 1]);
        }
    }
    return x - w * offsets[3].first;
}

} // namespace

CatSkin::Row CatSkin::row(double y) const
{
    Row row;
    row.y = y;
    row.weight = weight(y);
    row.squash = compression == 0 ? 0.0 : compression * bump(y);
    for (std::size_t j = 0; j < row.knots.size(); ++j)
        row.knots[j] = centers[j] + row.weight * offsets[j].first;
    return row;
}

double CatSkin::inverseX(double x, double y) const
{
    const Row at = row(y);
    return inverseXAt(x, at.weight, at.knots, *this);
}

CatSkin::Point CatSkin::inverse(Point p, const Row& start) const
{
    double y = p.y;
    double next = y;
    Row here = start;
    for (int evaluation = 1; evaluation <= maxEvaluations; ++evaluation) {
        if (evaluation > 1)
            here = row(y);
        const double sx = inverseXAt(p.x, here.weight, here.knots, *this);
        // Offset and squash come from the guessed source height, but are always subtracted from
        // the fixed p.y.
        next = p.y - here.weight * interpolated(sx, 1) - here.squash;
        if (std::abs(next - y) < tolerance)
            break;
        y = next;
    }
    // The last guess can differ slightly from the row's height, and x must match the returned y
    // exactly.
    if (next != here.y)
        here = row(next);
    return Point{inverseXAt(p.x, here.weight, here.knots, *this), next};
}

CatSkin::Point CatSkin::inverse(Point p) const
{
    double y = p.y;
    double next = y;
    for (int evaluation = 1; evaluation <= maxEvaluations; ++evaluation) {
        const double sx = inverseX(p.x, y);
        // Most frames have no squash; skipping bump() then changes no bit of the result.
        const double squash = compression == 0 ? 0.0 : compression * bump(y);
        next = p.y - weight(y) * interpolated(sx, 1) - squash;
        if (std::abs(next - y) < tolerance)
            break;
        y = next;
    }
    // If the evaluations run out, the latest estimate is returned without any signal.
    return Point{inverseX(p.x, next), next};
}
