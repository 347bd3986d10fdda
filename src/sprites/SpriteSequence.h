#pragma once

#include "SpriteFrame.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

// One looping animation: frames in playing order, each shown for its own duration (seconds).
//
// A sequence made on demand keeps no pictures until they are asked for: each frame is made the first
// time frame() asks for it and kept from then on, so frames a cat never shows are never made (the gait
// rig's frames). Copies share what is made. A mirrored sequence shows the pictures of another facing the
// other way: it shares them and they are flipped only as they are drawn.
struct SpriteSequence {
    std::vector<QImage> frames; // empty when made on demand: frame() gives the frames
    std::vector<double> durations;
    bool mirrored = false; // the pictures are shown flipped horizontally

    // `count` frames that `make` draws as they are first asked for (a null image for one that cannot
    // be had), with these durations.
    static SpriteSequence onDemand(std::size_t count, std::vector<double> durations,
                                   std::function<QImage(std::size_t)> make);
    // `source` facing the other way, sharing its pictures (and those it makes on demand).
    static SpriteSequence mirrorOf(const SpriteSequence& source);

    bool madeOnDemand() const { return deferred != nullptr; }
    std::size_t frameCount() const;
    // The picture of frame `index`, as stored (upright even in a mirrored sequence); null past the end
    // (or for a frame on demand that cannot be had).
    QImage frame(std::size_t index) const;
    // Frame `index` as it is shown: its picture, and whether it is drawn flipped.
    SpriteFrame shown(std::size_t index) const { return {frame(index), mirrored}; }
    // Frame `index` as frame() gives it, but one on demand not made yet is made for the caller alone
    // and not kept (to check a sequence without keeping it).
    QImage frameUnkept(std::size_t index) const;
    // How many frames are made so far (all of a sequence not made on demand).
    std::size_t framesMade() const;

    // Sum of the durations; 0 for none.
    double duration() const;

    // Index of the frame to show at time t. Negative or not-a-number times count as 0; the animation
    // loops; rounding at the very end of a loop lands on the last frame.
    int frameIndex(double t) const;

    // Set by onDemand only (public so that sequences stay aggregates).
    struct Deferred {
        std::function<QImage(std::size_t)> make;
        std::vector<QImage> made; // null until first asked for
    };
    std::shared_ptr<Deferred> deferred;
};
