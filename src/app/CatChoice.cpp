#include "CatChoice.h"

CatChoice::CatChoice(Companion stored, std::optional<QString> resources)
    : m_resources(std::move(resources)), m_companion(stored)
{
}

std::expected<void, Failure> CatChoice::load()
{
    auto sprite = Sprite::create(m_companion, m_resources);
    if (!sprite)
        return std::unexpected(std::move(sprite.error()));
    m_sprite = std::move(*sprite);
    return {};
}

std::expected<void, Failure> CatChoice::select(Companion cat)
{
    // Everything that can fail happens here, before the cat is shown; its gait frames are drawn as they
    // are first shown, one a frame at most, so the frame clock does not stall.
    auto sprite = Sprite::create(cat, m_resources, SpriteAtlas::Walk::onDemand);
    if (!sprite)
        return std::unexpected(std::move(sprite.error()));
    m_companion = cat;
    m_sprite = std::move(*sprite);
    return {};
}
