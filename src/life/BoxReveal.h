#pragma once

#include "PetMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The curves of a new pet coming out of its cardboard box, as functions of the seconds since it
// emerged: the box wobbles, its flaps open, the pet rises out and the box fades away.
struct BoxReveal {
    static constexpr double duration = 1.45; // s, length of the arriving mood

    double elapsed = 0; // s

    // The box flaps open between 0.22 s and 0.56 s.
    double opening() const { return PetMotion::smooth((elapsed - 0.22) / 0.34); }

    // Linear from 0.45 s to 1.1 s.
    double release() const { return PetMotion::clamp01((elapsed - 0.45) / 0.65); }

    // Ease-out with a small overshoot (about 1.0035 near 0.99 s); 0 up to 0.45 s, exactly 1 from 1.1 s.
    double petScale() const
    {
        const double x = (elapsed - 0.45) / 0.65;
        if (!(x > 0.0)) // also catches NaN
            return 0.0;
        const double y = std::min(x, 1.0) - 1.0;
        return 1.0 + 1.35 * (y * y * y) + 0.35 * (y * y);
    }

    // The pet rises out of the box and settles back between 0.45 s and 1.1 s.
    double lift() const { return std::sin(std::numbers::pi * PetMotion::clamp01((elapsed - 0.45) / 0.65)); }

    // Opacity of the box art: fades out between 0.75 s and 1.15 s.
    double ballOpacity() const { return 1.0 - PetMotion::smooth((elapsed - 0.75) / 0.4); }

    // The box wobbles before it opens.
    double shake() const
    {
        if (elapsed < 0.22)
            return (1.0 - elapsed / 0.22) * std::sin(24.0 * std::numbers::pi * elapsed);
        return 0.0;
    }
};
