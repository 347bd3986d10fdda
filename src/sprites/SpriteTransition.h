#pragma once

#include "Companion.h"
#include "PetAnimation.h"
#include "SpriteFrame.h"

#include <QImage>

#include <optional>

// The cross-fade a view keeps in front of its frames: when the animation key changes, the picture on
// screen fades into the new animation over fadeDuration instead of cutting. Changes to or from a walk,
// run, play or carry animation always cut. A value owned by its view; images are shared, not copied.
//
// Per tick: update with the new frame first, then draw rendered() for the same time.
struct SpriteTransition {
    static constexpr double fadeDuration = 0.16; // s

    // Which cat shows which animation.
    struct Key {
        Companion companion = Companion::biscuit;
        PetAnimation animation = PetAnimation::idleFront;
        bool operator==(const Key&) const = default;
    };

    std::optional<SpriteFrame> target; // the newest frame handed in
    std::optional<SpriteFrame> source; // frozen picture being faded out; absent when no fade runs
    std::optional<Key> key;            // key of the last update
    double started = 0;                // s on the caller's clock, when the current key began

    // image: this tick's frame; key: the view's cat and animation; time: seconds on the caller's clock;
    // animate: whether a fade is allowed at all.
    void update(const SpriteFrame& image, Key key, double time, bool animate);

    // The picture to draw at `time` (a fade's picture is upright); absent only before the first update.
    std::optional<SpriteFrame> rendered(double time) const;

    // False when either animation moves the cat bodily (PetAnimations::movesBodily), which always cuts.
    static bool mayFade(PetAnimation from, PetAnimation to);
};
