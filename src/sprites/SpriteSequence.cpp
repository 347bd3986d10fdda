#include "SpriteSequence.h"

#include <algorithm>
#include <cmath>
#include <numeric>

SpriteSequence SpriteSequence::mirrorOf(const SpriteSequence& source)
{
    SpriteSequence result;
    result.durations = source.durations;
    auto made = std::make_shared<Mirror>();
    for (std::size_t k = 0; k < source.frameCount(); ++k)
        made->source.push_back(source.frame(k));
    made->made.resize(made->source.size());
    result.mirror = std::move(made);
    return result;
}

std::size_t SpriteSequence::frameCount() const
{
    return mirror ? mirror->source.size() : frames.size();
}

QImage SpriteSequence::frame(std::size_t index) const
{
    if (!mirror || index >= mirror->source.size())
        return frameUnkept(index);
    QImage& made = mirror->made[index];
    if (made.isNull())
        made = frameUnkept(index);
    return made;
}

QImage SpriteSequence::frameUnkept(std::size_t index) const
{
    if (!mirror)
        return index < frames.size() ? frames[index] : QImage();
    if (index >= mirror->source.size())
        return {};
    if (const QImage& made = mirror->made[index]; !made.isNull())
        return made;
    // A horizontal flip is exactly the picture drawn through x' = width - x.
    return mirror->source[index].mirrored(true, false);
}

std::size_t SpriteSequence::framesMade() const
{
    if (!mirror)
        return frames.size();
    return std::size_t(
        std::count_if(mirror->made.begin(), mirror->made.end(), [](const QImage& i) { return !i.isNull(); }));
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
    double r = std::fmod(start, duration());
    for (std::size_t i = 0; i < durations.size(); ++i) {
        if (r < durations[i])
            return static_cast<int>(i);
        r -= durations[i];
    }
    return last;
}
