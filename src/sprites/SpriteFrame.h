#pragma once

#include <QImage>

#include <utility>

// One frame as it is shown: a picture, and whether it is shown facing the other way. A left-facing frame
// is its right-facing picture flipped as it is drawn, so a cat facing both ways keeps the pictures of
// one. A plain picture converts to an upright frame.
struct SpriteFrame {
    QImage image;
    bool mirrored = false;

    SpriteFrame() = default;
    SpriteFrame(QImage picture, bool flipped = false) : image(std::move(picture)), mirrored(flipped) {}

    bool isNull() const { return image.isNull(); }
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    QSize size() const { return image.size(); }
    // Tells frames apart as QImage::cacheKey tells pictures apart: a picture and its mirror image differ.
    qint64 cacheKey() const { return mirrored ? -image.cacheKey() : image.cacheKey(); }
    // The pixels as shown: the picture itself, or a flipped copy of it.
    QImage shown() const { return mirrored ? image.mirrored(true, false) : image; }
};

// Writes the mirror image of `image` into `into`, reusing its pixels when it has the same size and format
// and shares them with no other image (so a frame drawn flipped again and again allocates once).
void mirrorInto(const QImage& image, QImage& into);
