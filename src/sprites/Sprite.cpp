/*
 * Builds a Sprite by running through the atlas first: the icon is cut from the finished atlas and
 * the timing offset comes from the companion's index. The short overload looks up the resource
 * root and hands it to the longer one, which turns an absent root or a failed atlas into a
 * Failure. An icon that cannot be drawn stays a null image and does not fail the build.
 */
#include "Sprite.h"

#include "ResourceRoot.h"

#include <algorithm>

std::expected<Sprite, Failure> Sprite::create(Companion companion)
{
    return create(companion, bundleResourceRoot());
}

std::expected<Sprite, Failure> Sprite::create(Companion companion, const std::optional<QString>& resources,
                                              SpriteAtlas::Walk walk)
{
    if (!resources)
        return std::unexpected(Failure::resourcesMissing());
    auto atlas = SpriteAtlas::createOnDemand(companion, *resources, walk);
    if (!atlas)
        return std::unexpected(atlas.error());

    Sprite sprite;
    sprite.atlas = std::move(*atlas);
    sprite.personality = personalityStep * companion.index();
    sprite.icon = makeIcon(sprite.atlas);
    return sprite;
}

QImage Sprite::makeIcon(const SpriteAtlas& atlas)
{
    auto surface = SpriteAtlas::context(iconWidth, iconHeight);
    const SpriteSequence* front = atlas.sequence(PetAnimation::idleFront);
    if (!surface || !front || front->frames.empty())
        return {};
    const double width = atlas.size.width();
    const double height = atlas.size.height();
    // The smaller ratio fits both ways: a 96 × 96 frame gives min(0.625, 0.4375), so it is drawn
    // 42 × 42 at (11, 1).
    const double s = std::min(60.0 / width, 42.0 / height);
    surface->setInterpolation(DrawingSurface::Interpolation::none);
    surface->drawImage(front->frames.front(), QRectF((iconWidth - width * s) / 2,
                                                     (iconHeight - height * s) / 2, width * s, height * s));
    QImage icon = surface->takeImage();
    icon.setDevicePixelRatio(2); // 64 × 44 pixels shown at 32 × 22 points
    return icon;
}
