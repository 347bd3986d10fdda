#pragma once

#include "CatGait.h"

#include <optional>

// A view's gait phase, driven by the distance travelled so paws stay planted while the pet moves.
// Re-phases on a switch between walking and running so the paws stay where they were.
struct GaitClock {
    double phase = 0; // [0, 1)
    std::optional<double> previousTravel;
    std::optional<CatGait::Kind> previousKind;

    // travel: distance so far in travel-range units; cadence: gait cycles per unit; kind absent while
    // the pet stands. Returns the phase to show. Never runs backwards.
    double update(double travel, double cadence, std::optional<CatGait::Kind> kind);
};
