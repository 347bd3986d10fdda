#include "DrawingSurface.h"
#include "DrawnImageMemo.h"
#include "SpriteSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace {

// Steps of 60 keep neighbours apart and stay within 255 for up to five columns or rows, as 4 * 60
// = 240.
QImage checker(int w, int h)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(x * 60, y * 60, 100));
    return image;
}

TEST(DrawingSurface, OriginIsBottomLeftAndRowsAreFourBytesPerPixel)
{
    auto surface = DrawingSurface::create(7, 5);
    ASSERT_TRUE(surface);
    surface->setFillColor(Qt::red);
    surface->fillRect(QRectF(0, 0, 1, 1));
    const QImage image = surface->takeImage();
    EXPECT_EQ(image.bytesPerLine(), 7 * 4);
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    // Drawing point (0, 0) is memory row height - 1.
    EXPECT_EQ(image.pixelColor(0, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.constBits()[4 * 7 * 4 + 0], 255); // R first
    EXPECT_EQ(image.constBits()[4 * 7 * 4 + 3], 255); // A last
}

TEST(DrawingSurface, RejectsImpossibleSizes)
{
    EXPECT_FALSE(DrawingSurface::create(0, 10));
    EXPECT_FALSE(DrawingSurface::create(10, -1));
}

TEST(DrawingSurface, ImagesStayUprightAndScaleToSolidSquares)
{
    const QImage source = checker(3, 2);
    auto surface = DrawingSurface::create(12, 8);
    surface->setInterpolation(DrawingSurface::Interpolation::none);
    surface->drawImage(source, QRectF(0, 0, 12, 8));
    const QImage image = surface->takeImage();
    // Enlarging 3 by 2 to 12 by 8 gives each source pixel a 4 by 4 block. Comparing rows from the
    // top also shows that the bottom-left origin does not turn the picture over.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(image.pixel(x, y), source.pixel(x / 4, y / 4)) << x << "," << y;
}

TEST(DrawingSurface, PlusLighterAddsAndClamps)
{
    auto surface = DrawingSurface::create(2, 1);
    surface->setFillColor(QColor(200, 50, 0, 255));
    surface->fillRect(QRectF(0, 0, 2, 1));
    surface->setBlendMode(DrawingSurface::BlendMode::plusLighter);
    surface->setFillColor(QColor(100, 20, 0, 255));
    surface->fillRect(QRectF(0, 0, 1, 1));
    const QImage image = surface->takeImage();
    // 200 + 100 stops at 255 while 50 + 20 gives 70; the pixel outside the second rectangle keeps
    // its first colour.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 70, 0, 255));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(200, 50, 0, 255));
}

TEST(DrawingSurface, PlusLighterAddsTheWeakenedImage)
{
    // Half of one opaque picture plus half of another stays opaque, as an additive cross-fade needs.
    QImage red(2, 2, QImage::Format_RGBA8888_Premultiplied);
    red.fill(QColor(255, 0, 0));
    QImage blue(2, 2, QImage::Format_RGBA8888_Premultiplied);
    blue.fill(QColor(0, 0, 255));
    auto surface = DrawingSurface::create(2, 2);
    // Stays in force for both images. Painting the second one normally would leave an alpha of 0.5
    // + 0.5 * 0.5 = 0.75; adding brings it back to about 1.
    surface->setAlpha(0.5);
    surface->drawImage(red, QRectF(0, 0, 2, 2));
    surface->setBlendMode(DrawingSurface::BlendMode::plusLighter);
    surface->drawImage(blue, QRectF(0, 0, 2, 2));
    const QColor mixed = surface->takeImage().pixelColor(0, 0);
    EXPECT_GE(mixed.alpha(), 254);
    EXPECT_NEAR(mixed.red(), 128, 1);
    EXPECT_NEAR(mixed.blue(), 128, 1);
}

TEST(DrawingSurface, ClipAndSavedStateRestore)
{
    auto surface = DrawingSurface::create(10, 10);
    surface->save();
    surface->clip(std::vector<QRectF>{QRectF(0, 0, 2, 10), QRectF(8, 0, 2, 10)});
    surface->setFillColor(Qt::blue);
    surface->fillRect(QRectF(0, 0, 10, 10));
    surface->restore();
    // Drawing pixel (5, 5) is image row 10 - 1 - 5 = 4. It lies in the gap between the two strips,
    // so painting it also proves that restore removed the clip.
    surface->translate(5, 5);
    surface->fillRect(QRectF(0, 0, 1, 1)); // colour restored to the default black
    const QImage image = surface->takeImage();
    EXPECT_EQ(image.pixelColor(1, 3), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(9, 3), QColor(Qt::blue));
    EXPECT_EQ(image.pixel(5, 3), 0u);
    EXPECT_EQ(image.pixelColor(5, 4), QColor(Qt::black));
}

TEST(DrawingSurface, ARectClipKeepsOnlyWhatItHoldsUnderTheTransformAndLaterClipsStillApply)
{
    struct Case {
        const char* what;
        QPointF shift;             // translation before the clips
        std::vector<QRectF> clips; // applied in order, in the shifted coordinates
        QRect filled;              // the pixels (top-left origin) the fill reaches
    };
    const Case cases[] = {
        {"the whole picture", {}, {QRectF(0, 0, 10, 10)}, QRect(0, 0, 10, 10)},
        {"a part", {}, {QRectF(2, 1, 4, 3)}, QRect(2, 6, 4, 3)},
        {"more than the whole, then a part",
         {},
         {QRectF(-5, -5, 20, 20), QRectF(2, 1, 4, 3)},
         QRect(2, 6, 4, 3)},
        {"the whole picture's size, shifted", {3, 0}, {QRectF(0, 0, 10, 10)}, QRect(3, 0, 7, 10)},
    };
    for (const Case& c : cases) {
        auto surface = DrawingSurface::create(10, 10);
        surface->translate(c.shift.x(), c.shift.y());
        for (const QRectF& clip : c.clips)
            surface->clip(clip);
        surface->setFillColor(Qt::blue);
        surface->fillRect(QRectF(-20, -20, 60, 60));
        const QImage image = surface->takeImage();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(image.pixel(x, y) != 0, c.filled.contains(x, y))
                    << c.what << " at " << x << ", " << y;
    }
}

// Whatever a call draws, under whatever transform, lands inside the bounds the surface reports: a caller
// that clears and compares only those bounds must never miss a pixel. (Text needs an application object;
// the desktop view's rendering test covers it.)
TEST(DrawingSurface, TrackedBoundsHoldEveryPixelDrawn)
{
    const QImage picture = checker(3, 2);
    const std::vector<QPointF> zigzag = {{4, 4}, {30, 20}, {6, 26}};
    const struct {
        const char* name;
        std::function<void(DrawingSurface&)> draw;
    } cases[] = {
        {"rect", [](DrawingSurface& s) { s.fillRect(QRectF(3.4, 5.6, 10.2, 7.7)); }},
        {"ellipse", [](DrawingSurface& s) { s.fillEllipse(QRectF(2, 3, 15, 9)); }},
        {"rounded rect", [](DrawingSurface& s) { s.fillRoundedRect(QRectF(1.5, 2.5, 30, 12), 5); }},
        {"stroked ellipse", [](DrawingSurface& s) { s.strokeEllipse(QRectF(6, 6, 14, 10), 3); }},
        {"lines", [&](DrawingSurface& s) { s.strokeLines(zigzag, 2.5); }},
        {"image", [&](DrawingSurface& s) { s.drawImage(picture, QRectF(7.5, 3.2, 9, 6)); }},
    };
    for (const auto& c : cases) {
        for (const bool turned : {false, true}) {
            auto surface = DrawingSurface::create(48, 40);
            ASSERT_TRUE(surface);
            surface->setFillColor(QColor(10, 200, 30, 200));
            surface->setStrokeColor(QColor(200, 10, 30));
            surface->setAntialiasing(true);
            // Set before the shape is drawn, so the bounds have to follow the transformed shape
            // and not the coordinates passed in.
            if (turned) {
                surface->translate(20, 4);
                surface->rotate(0.4);
                surface->scale(1.3, 0.9);
            }
            surface->trackDrawnBounds();
            c.draw(*surface);
            // Read before the picture is taken. The bounds use image coordinates, top row first,
            // and may be larger than needed but not smaller.
            const QRect bounds = surface->drawnBounds();
            const QImage image = surface->takeImage();
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0)
                        continue;
                    ++drawn;
                    EXPECT_TRUE(bounds.contains(x, y))
                        << c.name << (turned ? " turned" : "") << " at " << x << "," << y;
                }
            }
            // Catches a shape that lands off the surface, for which the loop above would have
            // nothing to check.
            EXPECT_GT(drawn, 0) << c.name;
        }
    }
}

// A sprite-like picture: transparent margins, opaque and half-covered pixels in between.
QImage spriteLike(int side)
{
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = side / 4; y < side; ++y)
        for (int x = side / 8; x < side - side / 8; ++x)
            image.setPixelColor(
                x, y, QColor((x * 37) % 256, (y * 11) % 256, (x ^ y) % 256, (x + y) % 3 ? 255 : 128));
    return image;
}

// One frame as a panel draws it: `draw` on a clear ARGB32 canvas, bounds tracked.
QImage panelFrame(const std::function<void(DrawingSurface&)>& draw)
{
    QImage canvas(220, 192, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    DrawingSurface context(painter, 192);
    context.trackDrawnBounds();
    draw(context);
    return canvas;
}

// A picture drawn in a panel's frame, with an optional box drawn before it.
QImage drawnFrame(DrawnImageMemo* memo, const SpriteFrame& picture, const QRectF& rect, double shake,
                  bool boxFirst)
{
    return panelFrame([&](DrawingSurface& context) {
        if (memo)
            context.memoizeImages(*memo);
        if (boxFirst) {
            context.setFillColor(QColor(200, 120, 40));
            context.fillRect(rect.adjusted(10, -4, -10, -rect.height() / 2));
        }
        context.save();
        context.setInterpolation(DrawingSurface::Interpolation::none);
        context.translate(shake, 0);
        context.drawImage(picture, rect);
        context.restore();
    });
}

TEST(DrawnImageMemo, FramesCopiedFromTheMemoAreThePixelsOfTheDrawItself)
{
    const QImage frames[] = {spriteLike(96), spriteLike(96).mirrored(true, false)};
    struct Case {
        const char* name;
        QRectF rect;
        double shake;
        bool boxFirst; // something drawn under the picture: the memo must not be used
    } cases[] = {
        {"walking, default size", QRectF(78, 10, 64, 64), 0, false},
        {"breathing, a hair taller", QRectF(78, 10, 64, 64.4321), 0, false},
        {"large and off the pixel grid", QRectF(37.75, 10.3, 144, 144 * 1.012), 0, false},
        {"shaking sideways", QRectF(78, 10, 64, 64), 1.37, false},
        {"reaching past the top", QRectF(78, 150, 64, 64), 0, false},
        {"over the arrival box", QRectF(78, 10, 64, 64), 0, true},
    };
    DrawnImageMemo memo(1 << 20);
    for (const Case& c : cases) {
        for (const QImage& frame : frames) {
            const QImage direct = drawnFrame(nullptr, frame, c.rect, c.shake, c.boxFirst);
            // Twice through the memo: the first draws and keeps, the second copies.
            EXPECT_EQ(drawnFrame(&memo, frame, c.rect, c.shake, c.boxFirst), direct) << c.name << ", first";
            EXPECT_EQ(drawnFrame(&memo, frame, c.rect, c.shake, c.boxFirst), direct) << c.name << ", again";
        }
    }
    // Every plain draw was kept once (two frames each), and none drawn over something else.
    EXPECT_EQ(memo.entries(), (std::size(cases) - 1) * 2);
}

// Whether a surface sets the painter's state at once or only once something is drawn through the painter
// must not show. The same calls go through an untransformed painter, whose state waits, and through one
// with its view transform on (an identity), which takes every call at once.
TEST(DrawingSurface, PainterStateSetOnlyWhenNeededGivesThePixelsOfSettingItAtOnce)
{
    const QImage sprite = spriteLike(40);
    const QColor orange(200, 120, 40);
    const std::vector<QPointF> zigzag = {{30, 30}, {90, 60}, {40, 90}};
    const struct {
        const char* name;
        std::function<void(DrawingSurface&)> draw;
    } cases[] = {
        {"a picture under a shake",
         [&](DrawingSurface& s) {
             s.save();
             s.setInterpolation(DrawingSurface::Interpolation::none);
             s.setAntialiasing(false);
             s.translate(1.37, 0);
             s.drawImage(sprite, QRectF(37.75, 10.3, 64, 64.4321));
             s.restore();
         }},
        {"pictures around shapes drawn through the painter",
         [&](DrawingSurface& s) {
             s.drawImage(sprite, QRectF(10, 100, 48, 48));
             s.setFillColor(orange);
             s.fillRect(QRectF(70.5, 20.25, 30, 12));
             s.setStrokeColor(Qt::blue);
             s.strokeLines(zigzag, 2.5);
             s.drawImage(sprite, QRectF(120.3, 40.6, 80, 80));
         }},
        {"saves nested before the painter is needed",
         [&](DrawingSurface& s) {
             s.save();
             s.translate(20, 8);
             s.scale(1.5, 0.75);
             s.setFillColor(orange);
             s.setAntialiasing(true);
             s.save();
             s.translate(7.5, 3);
             s.setAntialiasing(false);
             s.setStrokeColor(Qt::blue);
             s.strokeEllipse(QRectF(0, 0, 30, 20), 2);
             s.restore();
             s.fillEllipse(QRectF(0, 60, 20, 10)); // orange, smooth-edged, the outer transform
             s.restore();
             s.fillRect(QRectF(150, 150, 12, 12)); // black, untransformed
         }},
        {"smooth, faded and added pictures",
         [&](DrawingSurface& s) {
             s.setInterpolation(DrawingSurface::Interpolation::high);
             s.drawImage(sprite, QRectF(5, 5, 70, 70));
             s.setInterpolation(DrawingSurface::Interpolation::none);
             s.setAlpha(0.5);
             s.drawImage(sprite, QRectF(60, 30, 64, 64));
             s.setBlendMode(DrawingSurface::BlendMode::plusLighter);
             s.drawImage(sprite, QRectF(90, 40, 64, 64));
         }},
        {"a rotation and clips",
         [&](DrawingSurface& s) {
             s.clip(QRectF(-10, -10, 400, 400)); // holds everything: clips nothing
             s.drawImage(sprite, QRectF(20.5, 140, 30, 30));
             s.save();
             s.clip(QRectF(40, 40, 100, 60));
             s.translate(100, 70);
             s.rotate(0.3);
             s.setFillColor(orange);
             s.fillRoundedRect(QRectF(-30, -20, 60, 40), 6);
             s.restore();
             s.drawImage(sprite, QRectF(150, 10, 40, 40));
         }},
    };
    struct Drawn {
        QImage canvas;
        QRect bounds;
    };
    for (const double ratio : {1.0, 1.5, 2.0}) {
        for (const auto& c : cases) {
            const auto frame = [&](bool atOnce, DrawnImageMemo& memo) {
                QImage canvas(int(220 * ratio), int(192 * ratio), QImage::Format_ARGB32_Premultiplied);
                canvas.setDevicePixelRatio(ratio);
                canvas.fill(Qt::transparent);
                QPainter painter(&canvas);
                painter.setViewTransformEnabled(atOnce);
                const auto state = [&] {
                    return std::tuple(painter.worldTransform(), painter.renderHints(), painter.pen(),
                                      painter.brush(), painter.opacity(), painter.compositionMode(),
                                      painter.hasClipping());
                };
                const auto before = state();
                Drawn drawn;
                {
                    DrawingSurface context(painter, 192);
                    context.trackDrawnBounds();
                    context.memoizeImages(memo);
                    c.draw(context);
                    drawn.bounds = context.drawnBounds();
                }
                EXPECT_TRUE(state() == before) << c.name << " at " << ratio << ": the painter's state changed";
                painter.end();
                drawn.canvas = canvas;
                return drawn;
            };
            // Three rounds: drawn, drawn and kept, copied from the memo.
            DrawnImageMemo waiting(1 << 20), atOnce(1 << 20);
            for (int round = 0; round < 3; ++round) {
                const Drawn a = frame(false, waiting);
                const Drawn b = frame(true, atOnce);
                EXPECT_EQ(a.canvas, b.canvas) << c.name << " at " << ratio << ", round " << round;
                EXPECT_EQ(a.bounds, b.bounds) << c.name << " at " << ratio << ", round " << round;
            }
        }
    }
}

TEST(DrawingSurface, AMirroredFrameDrawsThePixelsOfItsMirrorImage)
{
    const QImage picture = spriteLike(96);
    const QImage flipped = picture.mirrored(true, false);
    struct Case {
        const char* name;
        QRectF rect;
        bool smooth;
        double radians;
        double alpha;
        bool plusLighter;
    } cases[] = {
        {"unscaled", QRectF(0, 0, 96, 96), false, 0, 1, false},
        {"scaled down, off the grid", QRectF(13.25, 7.5, 61.3, 58.9), false, 0, 1, false},
        {"scaled up, smooth", QRectF(-5, 3, 150.5, 144), true, 0, 1, false},
        {"swaying as it is carried", QRectF(20, 10, 64, 64), false, 0.055, 1, false},
        {"fading", QRectF(20, 10, 64, 64), false, 0, 0.37, false},
        {"added in a cross-fade", QRectF(0, 0, 96, 96), false, 0, 0.6, true},
    };
    const auto draw = [](const SpriteFrame& frame, const Case& c) {
        auto surface = DrawingSurface::create(160, 160);
        surface->setFillColor(QColor(30, 90, 150, 200)); // something under the picture
        surface->fillRect(QRectF(40, 40, 60, 60));
        surface->setInterpolation(c.smooth ? DrawingSurface::Interpolation::high
                                           : DrawingSurface::Interpolation::none);
        surface->rotate(c.radians);
        surface->setAlpha(c.alpha);
        if (c.plusLighter)
            surface->setBlendMode(DrawingSurface::BlendMode::plusLighter);
        surface->drawImage(frame, c.rect);
        return surface->takeImage();
    };
    for (const Case& c : cases) {
        const QImage expected = draw(flipped, c);
        EXPECT_EQ(draw(SpriteFrame(picture, true), c), expected) << c.name;
        EXPECT_NE(draw(picture, c), expected) << c.name; // the probe tells the two ways apart
    }
    EXPECT_EQ(SpriteFrame(picture, true).shown(), flipped);
    // A width that is not a multiple of four pixels, drawn one to one.
    const QImage odd = checker(7, 5);
    const Case plain{"odd width", QRectF(3, 2, 7, 5), false, 0, 1, false};
    EXPECT_EQ(draw(SpriteFrame(odd, true), plain), draw(odd.mirrored(true, false), plain));

    // Through a panel's memo: a picture and its mirror image are kept apart, and each comes back as drawn.
    DrawnImageMemo memo(1 << 20);
    const QRectF rect(78, 10, 64, 64);
    const QImage upright = drawnFrame(nullptr, picture, rect, 0, false);
    const QImage mirrored = drawnFrame(nullptr, flipped, rect, 0, false);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(drawnFrame(&memo, SpriteFrame(picture, true), rect, 0, false), mirrored) << round;
        EXPECT_EQ(drawnFrame(&memo, picture, rect, 0, false), upright) << round;
    }
    EXPECT_EQ(memo.entries(), 2u);
}

// A group drawn in a panel's frame (a translucent rounded box, and an ellipse of `colour` reaching 6
// points below it), after a box drawn before it at `under` (none when empty). `bounds`: the drawn bounds
// it ends with.
QImage drawnGroupFrame(DrawnImageMemo* memo, qint64 content, QColor colour, const QRectF& rect,
                       const QRectF& under, QRect* bounds = nullptr)
{
    return panelFrame([&](DrawingSurface& context) {
        if (memo)
            context.memoizeGroups(*memo);
        if (!under.isEmpty()) {
            context.setFillColor(QColor(200, 120, 40));
            context.fillRect(under);
        }
        context.translate(0.25, 0); // the kept group is drawn with the painter's own transform
        context.drawGroup(content, rect, [&] {
            context.setFillColor(QColor(240, 240, 240, 230));
            context.fillRoundedRect(rect, 12);
            context.setFillColor(colour);
            context.fillEllipse(QRectF(rect.center().x() - 10.3, rect.top() - 6, 20.6, 12.2));
        });
        // The group left the painter as it found it.
        context.fillRect(QRectF(2, 2, 3, 3));
        if (bounds)
            *bounds = context.drawnBounds();
    });
}

TEST(DrawnImageMemo, GroupsPutFromTheMemoAreThePixelsOfTheDrawItself)
{
    const QRectF bubble(20.3, 120.6, 180, 29);
    const QColor blue(40, 60, 220, 200);
    struct Case {
        const char* name;
        QRectF under;
    } cases[] = {
        {"on a clear canvas", {}},
        {"beside a box drawn before", QRectF(20, 10, 40, 40)},
        {"just clear of a box under the ellipse", QRectF(95, 108, 30, 4)},
        {"beside a box in the rows it covers", QRectF(60, 115, 20, 4)},
        // Where the ellipse covers the box the group is drawn over it, not put.
        {"over a box", QRectF(95, 112, 30, 4)},
    };
    for (const Case& c : cases) {
        DrawnImageMemo memo(1 << 20);
        const QImage direct = drawnGroupFrame(nullptr, 1, blue, bubble, c.under);
        // The first draw is not kept (the group has just moved here), the second is, the third is put.
        for (int round = 0; round < 3; ++round) {
            QRect bounds;
            const QImage drawn = drawnGroupFrame(&memo, 1, blue, bubble, c.under, &bounds);
            ASSERT_EQ(drawn, direct) << c.name << ", round " << round;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (drawn.pixel(x, y) != 0) {
                        ASSERT_TRUE(bounds.contains(x, y)) << c.name << ": a pixel outside the drawn bounds";
                    }
                }
            }
        }
        EXPECT_EQ(memo.entries(), 1u) << c.name;
        // With the box gone, what was kept must be the group alone.
        EXPECT_EQ(drawnGroupFrame(&memo, 1, blue, bubble, {}), drawnGroupFrame(nullptr, 1, blue, bubble, {}))
            << c.name << ", alone";
    }

    // Another colour under a new number is drawn, not the kept group; so is the same group moved.
    DrawnImageMemo memo(1 << 20);
    for (int round = 0; round < 3; ++round)
        drawnGroupFrame(&memo, 1, blue, bubble, {});
    const QColor red(220, 40, 40);
    EXPECT_EQ(drawnGroupFrame(&memo, 2, red, bubble, {}), drawnGroupFrame(nullptr, 2, red, bubble, {}));
    const QRectF higher = bubble.translated(0, 3.25);
    EXPECT_EQ(drawnGroupFrame(&memo, 1, blue, higher, {}), drawnGroupFrame(nullptr, 1, blue, higher, {}));
}

TEST(DrawnImageMemo, KeepsPicturesDrawnInPlaceAndLetsGoOfOnlyWhatWentUnused)
{
    const QRectF rect(78, 10, 64, 64);
    const QImage frames[] = {spriteLike(96), spriteLike(96), spriteLike(96)}; // distinct cache keys
    // What one picture of this size keeps: the pixels it drew, not its transparent margins.
    DrawnImageMemo probe(1 << 20);
    drawnFrame(&probe, frames[0], rect, 0, false);
    drawnFrame(&probe, frames[0], rect, 0, false);
    ASSERT_EQ(probe.entries(), 1u);
    const std::size_t one = probe.bytes();
    EXPECT_LT(one, 66u * 66 * 4 * 3 / 4); // the drawn square with its margin
    // Room for two pictures of this size.
    DrawnImageMemo memo(2 * one + 100);
    // A breathing cat, a hair taller each time, is never kept.
    for (int i = 0; i < 10; ++i)
        drawnFrame(&memo, frames[0], rect.adjusted(0, 0, 0, 0.05 * i), 0, false);
    EXPECT_EQ(memo.entries(), 0u);
    // Frames that follow one another in place are.
    drawnFrame(&memo, frames[0], rect, 0, false); // moved here: not yet
    drawnFrame(&memo, frames[0], rect, 0, false);
    drawnFrame(&memo, frames[1], rect, 0, false);
    ASSERT_EQ(memo.entries(), 2u);
    // Full, with both in use: a third is not kept.
    drawnFrame(&memo, frames[2], rect, 0, false);
    EXPECT_EQ(memo.entries(), 2u);
    EXPECT_LE(memo.bytes(), 2 * one);
    // Long after, with only the second still drawn, the first makes room for a newcomer.
    for (int i = 0; i < 20; ++i)
        drawnFrame(&memo, frames[1], rect, 0, false);
    drawnFrame(&memo, frames[2], rect, 0, false);
    EXPECT_EQ(drawnFrame(&memo, frames[2], rect, 0, false), drawnFrame(nullptr, frames[2], rect, 0, false));
    EXPECT_EQ(memo.entries(), 2u);
}

TEST(SpriteSequence, FrameIndexLoopsAndClampsOddTimes)
{
    SpriteSequence four;
    four.frames.resize(4);
    four.durations.assign(4, 0.18);
    SpriteSequence gait;
    gait.frames.resize(64);
    gait.durations.assign(64, 1.0 / 64);
    // Two frames without durations make a total of 0, so there is no loop length to wrap by, and
    // the index expected is that of the last frame, 1.
    SpriteSequence empty;
    empty.frames.resize(2);

    struct Case {
        const SpriteSequence* sequence;
        double t;
        int index;
    };
    // In a loop of 0.72, time 1.0 leaves 0.28, which falls in the second slot, from 0.18 to 0.36.
    // Negative times and NaN give frame 0, and 0.999 * 64 = 63.9 stays on frame 63.
    const Case cases[] = {
        {&four, 1.0, 1}, // r = 0.28
        {&four, 0.0, 0},       {&four, -3.0, 0}, {&four, std::numeric_limits<double>::quiet_NaN(), 0},
        {&four, 0.72, 0}, // a whole loop
        {&four, 0.7199999, 3}, {&gait, 0.5, 32}, {&gait, 0.999, 63},
        {&empty, 5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sequence->frameIndex(c.t), c.index) << "t = " << c.t;
    EXPECT_DOUBLE_EQ(four.duration(), 0.72);
    EXPECT_EQ(empty.duration(), 0);
}

} // namespace
