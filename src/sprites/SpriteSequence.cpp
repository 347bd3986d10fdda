/*
 * Maps a time to a frame by wrapping it into one loop and walking through the durations.
 */
#include "SpriteSequence.h"

#include <cmath>
#include <numeric>

double SpriteSequence::duration() const
{
    return std::accumulate(durations.begin(), durations.end(), 0.0);
}

int SpriteSequence::frameIndex(double t) const
{
    const int last = static_cast<int>(frames.size()) - 1;
    if (durations.empty())
        return last;
    const double start = t > 0.0 ? t : 0.0; // NaN fails the comparison and counts as 0
    double r = std::fmod(start, duration());
    for (std::size_t i = 0; i < durations.size(); ++i) {
        // With durations 0.1, 0.2, 0.1 and t = 0.55, r starts at 0.15, drops to 0.05 and picks
        // frame 1.
        if (r < durations[i])
            return static_cast<int>(i);
        r -= durations[i];
    }
    return last;
}
