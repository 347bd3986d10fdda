#include "SpriteFrame.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// `to` is `from` back to front, `width` pixels of 32 bits.
void reverseRow(const std::uint32_t* from, std::uint32_t* to, int width)
{
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a frame flipped as it is drawn is on the way of every tick that shows it.
    for (; x + 4 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + width - 4 - x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3)));
    }
#endif
    for (; x < width; ++x)
        to[x] = from[width - 1 - x];
}

} // namespace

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
    const uchar* from = image.constBits();
    uchar* to = into.bits();
    for (int y = 0; y < image.height(); ++y)
        reverseRow(reinterpret_cast<const std::uint32_t*>(from + y * image.bytesPerLine()),
                   reinterpret_cast<std::uint32_t*>(to + y * into.bytesPerLine()), image.width());
}
