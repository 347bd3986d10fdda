#pragma once

#include "Companion.h"
#include "Failure.h"
#include "Sprite.h"

#include <QString>

#include <expected>
#include <optional>

// The chosen cat and its sprite. A change of cat shows the new sprite at once; its gait frames are drawn
// as they are first shown.
class CatChoice {
public:
    CatChoice(Companion stored, std::optional<QString> resources);

    // Builds the stored cat's sprite (the launch).
    [[nodiscard]] std::expected<void, Failure> load();
    // Changes to `cat`. On failure nothing changes: the previous cat and sprite stay.
    [[nodiscard]] std::expected<void, Failure> select(Companion cat);

    Companion companion() const { return m_companion; }
    const std::optional<Sprite>& sprite() const { return m_sprite; }

private:
    std::optional<QString> m_resources;
    Companion m_companion;
    std::optional<Sprite> m_sprite;
};
