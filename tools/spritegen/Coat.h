#pragma once

#include "PixelCanvas.h"

#include <array>
#include <string>

// One cat's look: its palette, its markings and the build of its body.
struct Coat {
    std::string rawValue;
    Palette palette{};
    bool stripes = false; // tabby stripes on back, head and tail rings
    bool tuxedo = false;  // white blaze, chest and paws on black
    bool patches = false; // caramel patches
    bool rim = false;     // a lighter rim inside the outline, for dark fur on dark backgrounds
    bool chubby = false;  // rounder, lower body
    // Canvas x of the four legs in the side view, left to right; the gait rig bends around them.
    std::array<double, 4> anchors{};

    // The seven cats in catalogue order.
    static const std::array<Coat, 7>& all();
};
