#pragma once

#include "PetMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The curves of the playful puff, as functions of the seconds since it began. The charge builds up over
// the first second, the puff is released at `releaseTime` and its burst fades out by 2.4 s.
struct PetAttack {
    static constexpr double duration = 2.8;    // s, length of the attacking mood
    static constexpr double releaseTime = 1.0; // s, the curves switch here

    double elapsed = 0; // s

    // Builds up over the first second, falls back to 0 between 1 s and 1.3 s.
    double charge() const
    {
        return PetMotion::smooth(elapsed) * (1.0 - PetMotion::smooth((elapsed - 1.0) / 0.3));
    }

    // 0 until the release, 1 from 1.9 s.
    double burst() const { return PetMotion::smooth((elapsed - 1.0) / 0.9); }

    // Fully visible from the release until 1.6 s, gone by 2.4 s.
    double opacity() const
    {
        if (elapsed < 1.0)
            return 0.0;
        return 1.0 - PetMotion::smooth((elapsed - 1.6) / 0.8);
    }

    // A triangle peaking at 1.3 s, zero before 1 s and after 1.6 s.
    double impact() const { return std::max(0.0, 1.0 - std::abs(elapsed - 1.3) / 0.3); }

    double shake() const { return std::sin(36.0 * elapsed) * impact(); }

    // Rises from the release, peaks at 1.25 s and is back to 0 from 1.5 s.
    double recoil() const { return std::sin(std::numbers::pi * PetMotion::clamp01(2.0 * (elapsed - 1.0))); }
};
