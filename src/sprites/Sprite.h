#pragma once

#include "Companion.h"
#include "Failure.h"
#include "GaitClock.h"
#include "PetLife.h"
#include "SpriteAtlas.h"

#include <QImage>
#include <QString>

#include <expected>
#include <optional>

// Everything the program needs of the selected cat: its atlas, a timing offset for the sprite clock and
// the launcher icon (64 × 44 pixels shown at 32 × 22 points).
struct Sprite {
    SpriteAtlas atlas;
    double personality = 0; // 0.23 × the cat's position in the catalogue
    QImage icon;

    static constexpr double personalityStep = 0.23;
    static constexpr int iconWidth = 64;  // px
    static constexpr int iconHeight = 44; // px

    // Builds the sprite from the bundle's resources (the folder holding the executable); the gait rig
    // draws its frames as they are first shown (SpriteAtlas::createOnDemand).
    [[nodiscard]] static std::expected<Sprite, Failure> create(Companion companion);
    // Builds the sprite from an explicit resource root (absent: no root could be found).
    [[nodiscard]] static std::expected<Sprite, Failure>
    create(Companion companion, const std::optional<QString>& resources,
           SpriteAtlas::Walk walk = SpriteAtlas::Walk::drawnNow);

    static QImage makeIcon(const SpriteAtlas& atlas);

    // The frame to draw for `life` now: the sequence of its animation key, at the life's sprite clock, or
    // at `phase` (a fraction of one gait cycle, from the view's gait clock) while it walks or runs without
    // turning. The picture is shared with the atlas (a left-facing frame is its right-facing picture,
    // mirrored). Null only if the atlas lacks the sequence or a frame on demand cannot be drawn.
    SpriteFrame image(const PetLife& life, double gaitCyclesPerUnit, std::optional<double> phase) const;

    // The frame a view shows for `life` this tick, the one per-frame step every view goes through:
    // advances the view's `gaitClock` by the distance the life has travelled (a walk while wandering, a
    // run in the other moving moods, nothing while standing) at `gaitCyclesPerUnit`, then picks the
    // frame with image() at the resulting phase.
    SpriteFrame frame(const PetLife& life, double gaitCyclesPerUnit, GaitClock& gaitClock) const;
};
