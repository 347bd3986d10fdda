#include "SpriteFrame.h"

#include <algorithm>
#include <cstdint>

void mirrorInto(const QImage& image, QImage& into)
{
    if (image.depth() != 32) {
        into = image.mirrored(true, false);
        return;
    }
    if (into.size() != image.size() || into.format() != image.format() || !into.isDetached()) {
        into = QImage(image.size(), image.format());
        if (into.isNull())
            return;
    }
    into.setDevicePixelRatio(image.devicePixelRatio());
    // QImage::mirrored(true, false) reverses each row of pixels: exactly this.
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::reverse_copy(from, from + width, reinterpret_cast<std::uint32_t*>(into.scanLine(y)));
    }
}
