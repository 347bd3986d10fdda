#pragma once

#include <QImage>
#include <vector>

// One looping animation: frames in playing order, each shown for its own duration (seconds).
struct SpriteSequence {
    std::vector<QImage> frames;
    std::vector<double> durations;

    // Sum of the durations; 0 for none.
    double duration() const;

    // Index of the frame to show at time t. Negative or not-a-number times count as 0; the animation
    // loops; rounding at the very end of a loop lands on the last frame.
    int frameIndex(double t) const;
};
