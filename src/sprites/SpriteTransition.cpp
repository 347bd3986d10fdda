#include "SpriteTransition.h"

#include "DrawingSurface.h"
#include "PetMotion.h"

#include <QRectF>

bool SpriteTransition::mayFade(PetAnimation from, PetAnimation to)
{
    return !PetAnimations::movesBodily(from) && !PetAnimations::movesBodily(to);
}

void SpriteTransition::update(const SpriteFrame& image, Key newKey, double time, bool animate)
{
    if (newKey != key) {
        // A fade interrupted half-way continues from its half-way picture. Before the first key nothing
        // is on screen to fade from.
        std::optional<SpriteFrame> onScreen = rendered(time);
        const bool fades = key && mayFade(key->animation, newKey.animation);
        if (fades && animate)
            source = std::move(onScreen);
        else
            source.reset();
        started = time;
        key = newKey;
    }
    if (!animate)
        source.reset();
    target = image;
}

std::optional<SpriteFrame> SpriteTransition::rendered(double time) const
{
    if (!target)
        return std::nullopt;
    const double q = PetMotion::smooth((time - started) / fadeDuration);
    if (!source || q >= 1)
        return target;
    if (q == 0)
        return source;

    // Premultiplied colours add up: (1 - q)·source + q·target, so opaque over opaque stays opaque.
    const QRectF rect(0, 0, target->width(), target->height());
    auto surface = DrawingSurface::create(target->width(), target->height());
    if (!surface)
        return target;
    surface->setAlpha(1 - q);
    surface->drawImage(*source, rect);
    surface->setBlendMode(DrawingSurface::BlendMode::plusLighter);
    surface->setAlpha(q);
    surface->drawImage(*target, rect);
    QImage mixed = surface->takeImage();
    if (mixed.isNull())
        return target;
    return mixed;
}
