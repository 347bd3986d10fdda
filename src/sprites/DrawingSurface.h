#pragma once

#include "SpriteFrame.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVarLengthArray>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class DrawnImageMemo;

// The one drawing surface every painter goes through. Coordinates have their origin at the bottom-left
// corner with y growing upwards; images and text are drawn upright. Anti-aliasing is off and image
// scaling is nearest-neighbour until asked otherwise.
//
// Offscreen surfaces own an RGBA8888 premultiplied image (memory row 0 is the top row of the picture);
// a surface can also draw through a painter that someone else owns, such as a widget's paint event.
class DrawingSurface {
public:
    enum class Interpolation { none, high };
    enum class BlendMode { normal, plusLighter };

    // A fresh, fully transparent surface of the given pixel size; nullptr when the size is not positive
    // or the pixels cannot be allocated.
    static std::unique_ptr<DrawingSurface> create(int width, int height);

    // Draws through `painter` over an area `height` units high (for the bottom-left origin). The
    // painter's state is as it was once the surface goes away. Where the painter starts untransformed, its
    // state is set on it only once something is drawn through it: a frame whose pictures are all copied
    // never saves, sets up or restores it.
    DrawingSurface(QPainter& painter, double height);
    ~DrawingSurface();

    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    // Offscreen surfaces only. A copy of the current pixels; drawing may go on.
    QImage snapshot() const;
    // Offscreen surfaces only. Ends drawing and hands over the pixels without copying them.
    QImage takeImage();

    void setInterpolation(Interpolation quality);
    void setAntialiasing(bool on);
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);

    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void clip(const QRectF& rect);
    void clip(const std::vector<QRectF>& rects);
    void clipRoundedRect(const QRectF& rect, double radius);

    // Fill and stroke colours are part of the saved state, like the transform and the clip.
    void setFillColor(const QColor& color);
    void setStrokeColor(const QColor& color);
    // Colour components and alpha in 0...1.
    static QColor rgb(double red, double green, double blue, double alpha = 1.0);
    static QColor gray(double gray, double alpha = 1.0);

    void fillRect(const QRectF& rect);
    void fillEllipse(const QRectF& rect);
    void fillRoundedRect(const QRectF& rect, double radius);
    void strokeEllipse(const QRectF& rect, double lineWidth);
    // One path through `points` (move to the first, a line to each next one).
    void strokeLines(std::span<const QPointF> points, double lineWidth);
    void clearRect(const QRectF& rect);

    // The whole image scaled into `rect`, upright.
    void drawImage(const QImage& image, const QRectF& rect);
    // The frame's picture scaled into `rect`, upright, flipped left to right when it is mirrored: the
    // pixels are those of its mirror image drawn plainly.
    void drawImage(const SpriteFrame& frame, const QRectF& rect);

    // Text inside `rect`, upright, truncated at its tail with an ellipsis when it does not fit.
    void drawText(const QString& text, const QRectF& rect, const QFont& font, const QColor& color,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    // From now on every drawing call (clearing included) widens drawnBounds() by the device pixels it
    // may touch, generously: a caller that keeps its canvas clear outside those bounds can clear and
    // compare just them next time. Starts from empty bounds.
    void trackDrawnBounds();
    // Device pixels of the painter's device, top-left origin; not clipped to the device.
    QRect drawnBounds() const { return m_bounds; }

    // Drawing through a painter on a QImage that the caller keeps transparent (all zero bytes) wherever
    // this surface has not drawn (and with bounds tracked): an image drawn plainly (full opacity, normal
    // blending, no clip) where nothing was drawn before is copied from `memo` when it was drawn the same way
    // before, and kept there otherwise. The pixels are exactly those of the draw.
    void memoizeImages(DrawnImageMemo& memo) { m_memo = &memo; }

    // The drawing calls of `draw`, named by `content` (a number that changes whenever what they draw
    // would, short of the painter's transform and `rect`, where the group is drawn). Under the same
    // conditions as an image, with a memo given to memoizeGroups, the pixels the same group left on a
    // clear canvas in the same place before are put wherever the canvas is clear, instead of drawing it
    // again (text is laid out anew at each draw). Where the group would cover something drawn before it
    // is drawn. The painter's state is kept either way.
    void drawGroup(qint64 content, const QRectF& rect, const std::function<void()>& draw);
    void memoizeGroups(DrawnImageMemo& memo) { m_groups = &memo; }

private:
    // What the drawing calls have asked of the painter's state while it is not yet set on the painter.
    struct State {
        QTransform world;
        QPainter::RenderHints hints;
        QPen pen;
        QBrush brush;
        qreal opacity = 1;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    };

    DrawingSurface(int width, int height);
    // What a surface starts from on `painter`, over an area `height` units high.
    static State initialState(const QPainter& painter, double height);
    // The painter, with the state asked for so far set on it.
    QPainter& painter();
    static void apply(QPainter& painter, const State& state);
    // The painter's state as asked for, whether or not it is set on the painter yet.
    QTransform combinedTransform() const;
    const QTransform& worldTransform() const;
    bool hint(QPainter::RenderHint hint) const;
    void setHint(QPainter::RenderHint hint, bool on);
    qreal opacity() const;
    QPainter::CompositionMode compositionMode() const;
    void touch(const QRectF& rect, double margin = 0);
    void drawPicture(const QImage& image, const QRectF& rect, bool mirrored);
    // The image drawn on when a draw now would be plain (full opacity, normal blending, unclipped).
    QImage* plainCanvas() const;

    QImage m_image; // null when drawing through someone else's painter
    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    // While deferred, the painter has the state it came with; m_state is the one asked for, m_saved what
    // each save() kept, and m_device maps world coordinates to device pixels.
    bool m_deferred = false;
    State m_state;
    QVarLengthArray<State, 4> m_saved;
    QTransform m_device;
    bool m_tracking = false;
    QRect m_bounds;
    DrawnImageMemo* m_memo = nullptr;
    DrawnImageMemo* m_groups = nullptr;
};

// Decodes the first image of a PNG (or any format Qt reads) into the surface format. The file is read as
// ResourceFile reads it (never a FIFO or a device, never past the image cap) and Qt's image allocation
// limit applies, so a broken or absurdly large file fails quickly. On failure, the cause in a few words.
// Before an application object exists the decoder's own complaints are kept off standard error.
std::expected<QImage, std::string> decodeImage(const QString& path);

// The part of `image` inside `rect` (top-left origin); a null image when the rect leaves the image.
QImage cropImage(const QImage& image, const QRect& rect);
