#pragma once

#include <QImage>

#include <memory>
#include <vector>

// One looping animation: frames in playing order, each shown for its own duration (seconds).
//
// A sequence facing the other way (mirrorOf) keeps no pictures of its own: each frame is the mirror image
// of the other sequence's, made the first time it is asked for and kept from then on, so the frames a cat
// never shows are never made. Copies share what is made.
struct SpriteSequence {
    std::vector<QImage> frames; // empty for a mirror image: frame() gives its frames
    std::vector<double> durations;

    // The mirror image of `source`, same durations, nothing made yet.
    static SpriteSequence mirrorOf(const SpriteSequence& source);

    // Whether the frames are made as they are asked for.
    bool mirrored() const { return mirror != nullptr; }
    std::size_t frameCount() const;
    // Frame `index`; null past the end (or if a mirror image cannot be had).
    QImage frame(std::size_t index) const;
    // Frame `index` as frame() gives it, but a mirror image's frame not made yet is made for the caller
    // alone and not kept (to check a sequence without making it).
    QImage frameUnkept(std::size_t index) const;
    // How many of a mirror image's frames are made so far (all of any other).
    std::size_t framesMade() const;

    // Sum of the durations; 0 for none.
    double duration() const;

    // Index of the frame to show at time t. Negative or not-a-number times count as 0; the animation
    // loops; rounding at the very end of a loop lands on the last frame.
    int frameIndex(double t) const;

    // Set by mirrorOf only (public so that sequences stay aggregates).
    struct Mirror {
        std::vector<QImage> source;
        std::vector<QImage> made; // null until first asked for
    };
    std::shared_ptr<Mirror> mirror;
};
