#pragma once

#include "FuzzBytes.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// A picture file described in a few bytes, so that the fuzzer mutates sizes, shapes, transparency and the
// PNG flavour rather than compressed pixel data (whose checksums would reject nearly every mutation).
//
// Layout: encoding (u8), width (u16), height (u16), shape count (u8), then per shape x, y, width, height
// (u16 each) and alpha (u8): filled rectangles on a transparent canvas. With the encoding `raw` the rest
// of the description is the file itself, for truncated, corrupt or absurdly sized images.
namespace FuzzPicture {

// Pictures are at most this many pixels on a side: large enough for every loader path, small enough to
// keep an execution fast. Larger claimed sizes come only through `raw` files.
inline constexpr int maxSide = 1024;

enum class Encoding : std::uint8_t { rgba, premultiplied, palette, gray, rgb, raw, count };

struct Shape {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int alpha = 255;
};

// The file bytes `input` describes (PNG unless the encoding is `raw`). Reads the description only: what
// follows it stays in `input`.
QByteArray file(FuzzBytes& input);

// The description of a picture made of `shapes`, for seeds.
QByteArray describe(int width, int height, const std::vector<Shape>& shapes,
                    Encoding encoding = Encoding::rgba);
// The description of a file kept as it is.
QByteArray describeRaw(const QByteArray& file);

} // namespace FuzzPicture
