#include "NearestCopy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double fixedOne = 65536; // the painter samples in 16.16 fixed point

// The device pixels covered along one axis from `from` to `to` (device coordinates): first and last.
// False when an edge lies on a pixel centre, where the painter's own way of working out its edges
// decides which side it falls.
bool covered(double from, double to, int& first, int& last)
{
    constexpr double margin = 1e-6;
    const auto onCentre = [](double v) { return std::abs(v - std::round(v)) < margin; };
    if (onCentre(from + 0.5) || onCentre(to - 0.5))
        return false;
    first = int(std::floor(from + 0.5));
    last = int(std::floor(to - 0.5));
    return true;
}

// Premultiplied source-over of one pixel, rounded as the painter rounds it: the destination weakened by
// what the source leaves of it, channel by channel, divided by 255 to the nearest.
std::uint32_t sourceOver(std::uint32_t source, std::uint32_t destination)
{
    if (source >= 0xff000000u)
        return source;
    if (source == 0)
        return destination;
    const std::uint32_t left = 255 - (source >> 24);
    std::uint32_t redBlue = (destination & 0xff00ffu) * left;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t alphaGreen = ((destination >> 8) & 0xff00ffu) * left;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return source + (alphaGreen | redBlue);
}

} // namespace

bool NearestCopy::draw(const QImage& image, bool mirrored, const QTransform& transform, const QRectF& target,
                       QImage& device, bool clear)
{
    if constexpr (std::endian::native != std::endian::little)
        return false; // pixels are read as little-endian words
    if (image.format() != QImage::Format_RGBA8888_Premultiplied || image.isNull() ||
        image.devicePixelRatio() != 1 || device.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // A positive scale and translation. Qt blits an unscaled picture another way.
    if (transform.type() > QTransform::TxScale || transform.m11() <= 0 || transform.m22() <= 0 ||
        (transform.type() < QTransform::TxScale && target.size() == QSizeF(image.size())))
        return false;

    const double left = transform.m11() * target.left() + transform.dx();
    const double right = transform.m11() * target.right() + transform.dx();
    const double top = transform.m22() * target.top() + transform.dy();
    const double bottom = transform.m22() * target.bottom() + transform.dy();
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!covered(left, right, x0, x1) || !covered(top, bottom, y0, y1))
        return false;
    // Inside the device only (a clipped span starts elsewhere, and so samples otherwise), and at least a
    // pixel each way (the painter drops slivers by rules of its own).
    if (left < 0 || top < 0 || right > device.width() || bottom > device.height() || right - left < 1 ||
        bottom - top < 1)
        return false;

    // The painter's mapping from device back to image pixels, built as it builds it.
    QTransform toDevice = transform;
    toDevice.translate(target.x(), target.y());
    toDevice.scale(target.width() / image.width(), target.height() / image.height());
    const QTransform toImage = (QTransform::fromTranslate(1 / fixedOne, 1 / fixedOne) * toDevice).inverted();

    // Columns: the first pixel's sample point is worked out, the rest step from it in fixed point; rows
    // are each worked out from the first pixel of the row.
    const double startX = x0 + 0.5;
    const int fx0 = int((toImage.m21() * (y0 + 0.5) + toImage.m11() * startX + toImage.dx()) * fixedOne);
    const int fdx = int(toImage.m11() * fixedOne);
    const int width = image.width();
    const int height = image.height();
    thread_local std::vector<int> columns;
    columns.resize(std::size_t(x1 - x0 + 1));
    for (int i = 0; i <= x1 - x0; ++i) {
        const int column = std::clamp((fx0 + i * fdx) >> 16, 0, width - 1);
        columns[std::size_t(i)] = mirrored ? width - 1 - column : column;
    }
    thread_local std::vector<int> rows;
    rows.resize(std::size_t(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) {
        const double v = (toImage.m22() * (y + 0.5) + toImage.m12() * startX + toImage.dy()) * fixedOne;
        rows[std::size_t(y - y0)] = std::clamp(int(v) >> 16, 0, height - 1);
    }

    // The picture in the device's layout, kept once it is drawn large a second time: a breathing cat is
    // the same picture frame after frame, and the other pet's picture comes between. Other draws swap red
    // and blue as they go instead of converting the whole picture.
    struct Converted {
        qint64 from = 0;
        QImage pixels;
    };
    thread_local std::array<Converted, 2> kept;
    thread_local std::size_t oldest = 0;
    thread_local qint64 lastLarge = 0;
    const std::size_t count = columns.size();
    const QImage* converted = nullptr;
    for (const Converted& k : kept) {
        if (k.from == image.cacheKey() && !k.pixels.isNull())
            converted = &k.pixels;
    }
    const bool large = 4 * count * rows.size() >= std::size_t(width) * std::size_t(height);
    if (!converted && large && lastLarge == image.cacheKey()) {
        Converted& k = kept[oldest];
        oldest = (oldest + 1) % kept.size();
        k.pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        k.from = image.cacheKey();
        converted = &k.pixels;
    }
    if (large)
        lastLarge = image.cacheKey();
    const int* const sampled = columns.data();
    const auto drawRow = [&](std::uint32_t* line, auto pixelAt) {
        if (clear) {
            for (std::size_t i = 0; i < count; ++i)
                line[i] = pixelAt(sampled[i]);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                line[i] = sourceOver(pixelAt(sampled[i]), line[i]);
        }
    };
    for (int y = y0; y <= y1; ++y) {
        auto* const line = reinterpret_cast<std::uint32_t*>(device.scanLine(y)) + x0;
        const std::size_t r = std::size_t(y - y0);
        if (clear && r > 0 && rows[r] == rows[r - 1]) {
            // An enlarged picture repeats its rows.
            std::memcpy(line, reinterpret_cast<const std::uint32_t*>(device.constScanLine(y - 1)) + x0,
                        count * 4);
            continue;
        }
        if (converted) {
            const auto* const source =
                reinterpret_cast<const std::uint32_t*>(converted->constScanLine(rows[r]));
            drawRow(line, [source](int x) { return source[x]; });
        } else {
            const uchar* const source = image.constScanLine(rows[r]);
            drawRow(line, [source](int x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, source + 4 * x, 4);
                // Bytes R, G, B, A read as a little-endian word; ARGB32 has R and B the other way round.
                return (pixel & 0xff00ff00u) | ((pixel & 0xffu) << 16) | ((pixel >> 16) & 0xffu);
            });
        }
    }
    return true;
}
