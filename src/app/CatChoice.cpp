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
    // Everything that can fail happens here, before the cat is shown; its gait frames are drawn while its
    // box opens, so the frame clock does not stall.
    auto sprite = Sprite::createDeferred(cat, m_resources);
    if (!sprite)
        return std::unexpected(std::move(sprite.error()));
    m_companion = cat;
    m_sprite = std::move(sprite->sprite);
    m_pendingFrames = std::move(sprite->pending);
    m_pendingFrames->start();
    return {};
}

void CatChoice::collectPendingFrames(bool wait)
{
    if (!m_pendingFrames || !m_sprite)
        return;
    if (wait)
        m_pendingFrames->finish(m_sprite->atlas);
    else if (!m_pendingFrames->collect(m_sprite->atlas))
        return;
    m_pendingFrames.reset();
}
