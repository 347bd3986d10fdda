/*
 * Converts between short byte descriptions and picture files. A description is decoded field by
 * field from the shared FuzzBytes reader, painted on a transparent canvas, converted to the chosen
 * pixel format and saved as PNG; raw ones are copied out unchanged. The describing functions write
 * the same layout for seeds, so field order and widths must change on both sides together.
 */
#include "FuzzPicture.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace FuzzPicture {

namespace {

// The count is stored in one byte.
constexpr int maxShapes = 255;
constexpr int uncompressedQuality = 100; // the PNG writer's quickest setting

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", uncompressedQuality);
    return bytes;
}

// Low byte first, to match FuzzBytes::u16; bits above the lowest 16 are dropped.
void putU16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

} // namespace

QByteArray file(FuzzBytes& input)
{
    // Any byte gives a valid encoding: there are six, so 7 becomes 1, premultiplied.
    const auto encoding = Encoding(input.u8() % std::uint8_t(Encoding::count));
    if (encoding == Encoding::raw) {
        // The length prefix keeps whatever follows the file in the input.
        const auto rest = input.take(input.u16());
        return QByteArray(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));
    }
    // Never zero: 1023 gives 1024, and 1024 wraps round to 1.
    const int width = 1 + input.u16() % maxSide;
    const int height = 1 + input.u16() % maxSide;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter must be gone before the image is converted below.
        QPainter painter(&image);
        // Source mode replaces alpha as well, so a later shape with alpha 0 cuts a hole.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int count = input.u8();
        for (int i = 0; i < count; ++i) {
            // Separate initialisers fix the reading order; function arguments would not.
            const int x = input.u16(), y = input.u16(), w = input.u16(), h = input.u16();
            const int alpha = input.u8();
            painter.fillRect(QRect(x, y, w, h), QColor((x * 37) & 0xff, (y * 59) & 0xff, 160, alpha));
        }
    }
    switch (encoding) {
    case Encoding::premultiplied:
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        break;
    case Encoding::palette:
        image.convertTo(QImage::Format_Indexed8);
        break;
    case Encoding::gray:
        image.convertTo(QImage::Format_Grayscale8);
        break;
    case Encoding::rgb:
        image.convertTo(QImage::Format_RGB888);
        break;
    default:
        break;
    }
    return png(image);
}

QByteArray describe(int width, int height, const std::vector<Shape>& shapes, Encoding encoding)
{
    QByteArray bytes;
    bytes.append(char(encoding));
    // Undoes the 1 + in file(): 184 is stored as 183.
    putU16(bytes, width - 1);
    putU16(bytes, height - 1);
    const int count = std::min(int(shapes.size()), maxShapes);
    bytes.append(char(count));
    for (int i = 0; i < count; ++i) {
        const Shape& shape = shapes[std::size_t(i)];
        putU16(bytes, shape.x);
        putU16(bytes, shape.y);
        putU16(bytes, shape.width);
        putU16(bytes, shape.height);
        bytes.append(char(shape.alpha));
    }
    return bytes;
}

QByteArray describeRaw(const QByteArray& file)
{
    QByteArray bytes;
    bytes.append(char(Encoding::raw));
    putU16(bytes, int(std::min<qsizetype>(file.size(), 0xffff)));
    bytes.append(file.left(0xffff));
    return bytes;
}

} // namespace FuzzPicture
