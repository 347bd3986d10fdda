#pragma once

#include "Coat.h"
#include "PixelCanvas.h"

#include <QImage>
#include <QString>

#include <expected>
#include <string>

// Draws the application icon: Biscuit's face, looking at the viewer, as art pixels. Small icons get a
// face designed on their own grid rather than a shrunken big one, so every size stays pixel-crisp.
class IconArtist {
public:
    explicit IconArtist(const Coat& coat);

    // The face on a `side` × `side` art-pixel grid (16, 24 or 32).
    PixelCanvas face(int side) const;
    // The icon at `pixels` × `pixels`: the largest face grid that divides it, scaled by a whole number.
    QImage icon(int pixels) const;

    // Writes tumblefur-<size>.png for every themed size, plus tumblefur.png (256) into `folder`.
    [[nodiscard]] std::expected<void, std::string> writeAll(const QString& folder) const;

private:
    const Coat& m_coat;
};
