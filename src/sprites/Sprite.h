#pragma once

#include "Companion.h"
#include "Failure.h"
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

    // Builds the sprite from the bundle's resources (the folder holding the executable).
    [[nodiscard]] static std::expected<Sprite, Failure> create(Companion companion);
    // Builds the sprite from an explicit resource root (absent: no root could be found).
    [[nodiscard]] static std::expected<Sprite, Failure> create(Companion companion,
                                                               const std::optional<QString>& resources);

    static QImage makeIcon(const SpriteAtlas& atlas);
};
