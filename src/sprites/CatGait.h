#pragma once

// The four-legged gait model: where each paw is at any phase of the stride. Canvas pixels, y measured
// upwards from the bottom of the 96 × 96 canvas. Paws 0 and 2 are the rear pair, 1 and 3 the front pair
// of a right-facing cat.
namespace CatGait {

enum class Kind { walk, run };

struct Paw {
    double x = 0;
    double y = 0;
    bool planted = false;
};

inline constexpr double ground = 3.0;                // px
inline constexpr double homes[4] = {23, 55, 26, 58}; // px, paws 0..3

// Stride length in pixels per gait cycle (12 walking, 20 running).
double stride(Kind kind);

// Paw `index` (0..3) at `phase` (cycles; any real number).
Paw paw(int index, double phase, Kind kind);

} // namespace CatGait
