#pragma once

#include <algorithm>
#include <cmath>

// Stride lengths and the easing curve shared by the simulation and the gait rig.
namespace PetMotion {

// Strides in widths of the 96-pixel sprite canvas per gait cycle.
inline constexpr double walkStride = 0.125;
inline constexpr double runStride = 0.20833333333333334; // 5/24

// x limited to [0, 1]; not-a-number gives 0.
inline double clamp01(double x)
{
    if (!(x > 0.0)) // also catches NaN
        return 0.0;
    return std::min(x, 1.0);
}

// Smoothstep: 0 at 0, 0.5 at 0.5, 1 at 1, flat at both ends.
inline double smooth(double x)
{
    const double c = clamp01(x);
    return c * c * (3.0 - 2.0 * c);
}

} // namespace PetMotion
