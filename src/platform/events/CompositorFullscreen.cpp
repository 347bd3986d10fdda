/*
 * Reads a compositor's text report into a frame, and tells the listener when the stored fullscreen
 * frame changes.
 */
#include "CompositorFullscreen.h"

#include <QStringList>

#include <array>

std::optional<QRect> CompositorFullscreen::parse(const QString& state)
{
    const QStringList numbers = state.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers.size() != 4)
        return std::nullopt;
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        values[i] = numbers[qsizetype(i)].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    // "0 0 1920 0" parses as four numbers but has no height, so it gives nothing.
    return frame.isEmpty() ? std::nullopt : std::optional(frame);
}

void CompositorFullscreen::setFullscreen(std::optional<QRect> frame)
{
    if (frame == m_fullscreen)
        return;
    // Stored before the call, so a listener asking fullscreen() gets the new frame.
    m_fullscreen = frame;
    if (onFullscreenChanged)
        onFullscreenChanged(frame);
}
