/*
 * Holds an animation's frames either as finished pictures or as a function that draws them on
 * request. In the second case copies and mirrors share one store, so a frame kept by frame()
 * serves them all, while frameUnkept() reads the store but adds nothing to it.
 */
#include "SpriteSequence.h"

#include <algorithm>
#include <cmath>
#include <numeric>

SpriteSequence SpriteSequence::onDemand(std::size_t count, std::vector<double> durations,
                                        std::function<QImage(std::size_t)> make)
{
    SpriteSequence result;
    result.durations = std::move(durations);
    result.deferred = std::make_shared<Deferred>(Deferred{std::move(make), std::vector<QImage>(count)});
    return result;
}

SpriteSequence SpriteSequence::mirrorOf(const SpriteSequence& source)
{
    SpriteSequence mirror = source;
    // Toggled, so the mirror of a mirror faces the original way again.
    mirror.mirrored = !source.mirrored;
    return mirror;
}

std::size_t SpriteSequence::frameCount() const
{
    return deferred ? deferred->made.size() : frames.size();
}

QImage SpriteSequence::frame(std::size_t index) const
{
    if (!deferred || index >= deferred->made.size())
        return frameUnkept(index);
    QImage& made = deferred->made[index];
    if (made.isNull())
        made = deferred->make(index);
    return made;
}

QImage SpriteSequence::frameUnkept(std::size_t index) const
{
    if (!deferred)
        return index < frames.size() ? frames[index] : QImage();
    if (index >= deferred->made.size())
        return {};
    if (const QImage& made = deferred->made[index]; !made.isNull())
        return made;
    return deferred->make(index);
}

std::size_t SpriteSequence::framesMade() const
{
    if (!deferred)
        return frames.size();
    return std::size_t(std::count_if(deferred->made.begin(), deferred->made.end(),
                                     [](const QImage& i) { return !i.isNull(); }));
}

double SpriteSequence::duration() const
{
    return std::accumulate(durations.begin(), durations.end(), 0.0);
}

int SpriteSequence::frameIndex(double t) const
{
    const int last = static_cast<int>(frameCount()) - 1;
    if (durations.empty())
        return last;
    const double start = t > 0.0 ? t : 0.0; // NaN fails the comparison and counts as 0
    // Wraps the time into one loop. With four durations of 0.18, t = 1.0 leaves 0.28; taking off
    // the first 0.18 leaves 0.10, which is frame 1.
    double r = std::fmod(start, duration());
    for (std::size_t i = 0; i < durations.size(); ++i) {
        if (r < durations[i])
            return static_cast<int>(i);
        r -= durations[i];
    }
    // Reached when rounding leaves a remainder after the last duration, or when the durations sum
    // to 0 and fmod gives NaN.
    return last;
}
