#pragma once

#include <array>
#include <utility>

// A smooth deformation of the lowest 30 rows of a side-view cat: each leg follows its paw's
// displacement fully near the ground, the body above row 30 stays put, and the band between blends.
// Canvas pixels, y upwards.
struct CatSkin {
    std::array<double, 4> centers{};                    // leg x positions, increasing
    std::array<std::pair<double, double>, 4> offsets{}; // (dx, dy) per leg
    double compression = 0;                             // px, 0 or negative: body squash

    struct Point {
        double x = 0;
        double y = 0;
    };

    static double weight(double y);
    static double bump(double y);

    // Channel 0 (dx) or 1 (dy) of the offsets, linearly interpolated over the centres and held
    // constant beyond the outer ones.
    double interpolated(double x, int channel) const;

    Point forward(Point p) const;
    // Exact inverse of forward's x part at height y.
    double inverseX(double x, double y) const;
    // Source point of a deformed point, by fixed-point iteration on y. The reference solve.
    Point inverse(Point p) const;

    // What the solve needs at one height, worked out once for a whole row of pixels.
    struct Row {
        double y = 0;
        double weight = 0;
        double squash = 0;
        std::array<double, 4> knots{};
    };
    Row row(double y) const;
    // inverse(p) to the last bit, with `start` = row(p.y): the solve's first step and, where the row
    // does not move, its last come from the row instead of being worked out per pixel.
    Point inverse(Point p, const Row& start) const;
};
