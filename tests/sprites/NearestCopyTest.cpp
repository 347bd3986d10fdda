#include "NearestCopy.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <map>
#include <random>
#include <utility>

namespace {

constexpr double panelWidth = 220, panelHeight = 192; // the desktop cat's panel, points

// A sprite-like picture: clear, opaque and half-covered pixels of every colour, premultiplied.
QImage sprite(int width, int height, std::mt19937& random)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int kind = int(random() % 3);
            const int alpha = kind == 0 ? 0 : kind == 1 ? 255 : int(random() % 256);
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = uchar(alpha ? random() % unsigned(alpha + 1) : 0);
            line[4 * x + 3] = uchar(alpha);
        }
    }
    return image;
}

enum class Under { clear, black, mottled };

struct Draw {
    double ratio;
    QRectF rect; // where the picture goes, bottom-left origin as the scene draws
    bool mirrored;
    Under under = Under::clear; // what is drawn over: the panel's clear canvas, the strip's black, anything
};

// Translucent and opaque premultiplied pixels, the same for every canvas of a size.
const QImage& mottled(QSize size)
{
    static std::map<std::pair<int, int>, QImage> made;
    QImage& image = made[{size.width(), size.height()}];
    if (image.isNull()) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        std::mt19937 random(11);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = int(random() % 2 ? 255 : random() % 256);
                line[x] = qRgba(int(random() % unsigned(alpha + 1)), int(random() % unsigned(alpha + 1)),
                                int(random() % unsigned(alpha + 1)), alpha);
            }
        }
    }
    return image;
}

// A panel canvas (clear, black or mottled) and a painter set up as the panel's drawing surface sets it up,
// turned upright for the picture at draw.rect: what the painter draws the picture's target (0, 0, width,
// height) with.
struct Canvas {
    QImage device;
    QPainter painter;
    explicit Canvas(const Draw& draw)
        : device(QSize(int(std::lround(panelWidth * draw.ratio)), int(std::lround(panelHeight * draw.ratio))),
                 QImage::Format_ARGB32_Premultiplied)
    {
        device.setDevicePixelRatio(draw.ratio);
        if (draw.under == Under::mottled) {
            device = mottled(device.size()).copy();
            device.setDevicePixelRatio(draw.ratio);
        } else {
            device.fill(draw.under == Under::black ? Qt::black : Qt::transparent);
        }
        painter.begin(&device);
        painter.translate(0, panelHeight);
        painter.scale(1, -1);
        painter.translate(draw.rect.x(), draw.rect.y() + draw.rect.height());
        painter.scale(1, -1);
    }
    QRectF target(const Draw& draw) const { return QRectF(0, 0, draw.rect.width(), draw.rect.height()); }
};

QImage drawnByQt(const QImage& image, const Draw& draw)
{
    Canvas canvas(draw);
    canvas.painter.drawImage(canvas.target(draw), draw.mirrored ? image.mirrored(true, false) : image);
    canvas.painter.end();
    return canvas.device;
}

// Null when the copy declines the draw; it must then have left the canvas as it was.
QImage copied(const QImage& image, const Draw& draw)
{
    Canvas canvas(draw);
    const bool done = NearestCopy::draw(image, draw.mirrored, canvas.painter.combinedTransform(),
                                        canvas.target(draw), canvas.device, draw.under == Under::clear);
    canvas.painter.end();
    if (done)
        return canvas.device;
    Canvas untouched(draw);
    untouched.painter.end();
    EXPECT_EQ(canvas.device, untouched.device) << "a declined draw drew";
    return {};
}

TEST(NearestCopy, DrawsTheVeryPixelsOfThePaintersScaledDrawAtEverySizePlaceScaleAndBackground)
{
    // The cat's pictures as the panel and the strip draw them: 96-pixel frames and others, at any cat
    // size, breathing a hair taller, shaken sideways by fractions of a point, on screens of any scale,
    // either way round, on a clear canvas, on black and over translucent pixels.
    std::mt19937 random(7);
    const double ratios[] = {1, 1.25, 1.5, 1.75, 2, 3};
    int declined = 0;
    constexpr int draws = 1500;
    for (int n = 0; n < draws; ++n) {
        const int width = n % 3 == 0 ? 96 : 20 + int(random() % 110);
        const int height = n % 3 == 0 ? 96 : 20 + int(random() % 110);
        const QImage image = sprite(width, height, random);
        // Every fourth draw is of a round size, whose scale and steps come out whole (one way only while
        // the cat breathes).
        const bool round = n % 4 == 0;
        const double side = round ? 16.0 * (2 + random() % 7) : 24 + double(random() % 1400) / 13;
        const double stretch = round && n % 8 == 0 ? 1 : 1 + double(random() % 1000) / 12000;
        const double dx = double(random() % 1000) / 250 - 2;
        const Draw draw{ratios[n % 6],
                        QRectF((panelWidth - side) / 2 + dx, 2 + double(random() % 1000) / 97, side,
                               std::min(side * stretch, panelHeight - 13)),
                        n % 2 == 1, Under(n / 2 % 3)};
        const QImage ours = copied(image, draw);
        if (ours.isNull()) {
            ++declined;
            continue;
        }
        ASSERT_EQ(ours, drawnByQt(image, draw))
            << "ratio " << draw.ratio << ", rect " << draw.rect.x() << ", " << draw.rect.y() << ", "
            << draw.rect.width() << " x " << draw.rect.height() << ", image " << width << " x " << height
            << (draw.mirrored ? ", mirrored" : "") << ", over " << int(draw.under);
        // Drawn again, a large picture comes from the copy kept in the canvas's pixel layout.
        ASSERT_EQ(copied(image, draw), ours) << "drawn again, draw " << n;
    }
    // Declining is for values on the edge of rounding only, not for ordinary frames.
    EXPECT_LT(declined, draws / 50);
}

TEST(NearestCopy, DeclinesWhatItCannotDrawExactly)
{
    std::mt19937 random(3);
    const QImage image = sprite(96, 96, random);
    struct Case {
        const char* what;
        Draw draw;
        QImage picture;
    };
    const Case cases[] = {
        // Qt puts an unscaled picture by a rounding of its own.
        {"unscaled", {1, QRectF(50.3, 10, 96, 96), false}, image},
        // The left edge on a pixel centre: which side it falls is the painter's rounding.
        {"edge on a centre", {1, QRectF(61.5, 5.77, 105, 108.8), false}, image},
        {"out of the panel", {1, QRectF(-20, 10, 64, 64), false}, image},
        {"another pixel format",
         {1, QRectF(70, 10, 64, 64), false},
         image.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(copied(c.picture, c.draw).isNull()) << c.what;

    // A turned painter is not a scale.
    Draw draw{1, QRectF(70, 10, 64, 64), false};
    Canvas canvas(draw);
    canvas.painter.rotate(3);
    EXPECT_FALSE(NearestCopy::draw(image, false, canvas.painter.combinedTransform(), canvas.target(draw),
                                   canvas.device));
}

} // namespace
