#pragma once

#include "PetLife.h"

#include <cmath>
#include <ostream>
#include <string_view>

// Small helpers shared by the life tests.
namespace LifeTestSupport {

inline constexpr double frame = 1.0 / 60.0; // s

// Steps `life` in frames of `dt` until `seconds` of its time have passed (the last frame may be shorter).
inline void stepFor(PetLife& life, double seconds, bool canAutoRemind = false, double dt = frame)
{
    const double end = life.time() + seconds;
    while (life.time() < end)
        life.step(std::min(dt, end - life.time()), canAutoRemind);
}

// Steps until the mood changes, at most `limit` seconds. Returns false when it did not.
inline bool stepUntilMoodChanges(PetLife& life, double limit = 400, bool canAutoRemind = false)
{
    const PetLife::Mood start = life.mood();
    const double end = life.time() + limit;
    while (life.mood() == start && life.time() < end)
        life.step(frame, canAutoRemind);
    return life.mood() != start;
}

inline bool inRange(double x)
{
    return x >= PetLife::minPosition && x <= PetLife::maxPosition;
}

inline constexpr std::string_view reminders[] = {
    "A bug isn’t your worth.",      "One small step is enough.",  "It’s okay to take a break.",
    "Pause before the next reply.", "Get some water. I’ll wait.", "We can try again, slowly.",
};

} // namespace LifeTestSupport

// Readable moods in test failures.
inline void PrintTo(PetLife::Mood mood, std::ostream* os)
{
    *os << PetLife::rawValue(mood);
}
