#include "DrawingSurface.h"

#include "DrawnImageMemo.h"
#include "NearestCopy.h"
#include "QuietStandardError.h"
#include "ResourceFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

constexpr QImage::Format surfaceFormat = QImage::Format_RGBA8888_Premultiplied;

} // namespace

DrawingSurface::DrawingSurface(int width, int height) : m_image(width, height, surfaceFormat)
{
    if (m_image.isNull())
        return;
    m_image.fill(Qt::transparent);
    m_ownPainter = std::make_unique<QPainter>(&m_image);
    m_painter = m_ownPainter.get();
    apply(*m_painter, initialState(*m_painter, height));
}

DrawingSurface::DrawingSurface(QPainter& painter, double height) : m_painter(&painter)
{
    // Saving, setting up and restoring a painter's state cost more than the rest of a frame whose pictures
    // are copied. The copies need only its transform, worked out here with the painter's own arithmetic:
    // the same QTransform calls on the same matrix, then the part it adds for the device. That part is
    // its combined transform while untransformed, provided no view transform comes in between.
    if (painter.isActive() && painter.worldTransform().isIdentity() && !painter.viewTransformEnabled()) {
        m_deferred = true;
        m_device = painter.combinedTransform();
        m_state = initialState(painter, height);
        return;
    }
    m_painter->save();
    apply(*m_painter, initialState(painter, height));
}

DrawingSurface::State DrawingSurface::initialState(const QPainter& painter, double height)
{
    State state;
    // Bottom-left origin, y up.
    state.world = painter.worldTransform();
    state.world.translate(0, height);
    state.world.scale(1, -1);
    state.hints = painter.renderHints();
    state.hints.setFlag(QPainter::Antialiasing, false);
    state.hints.setFlag(QPainter::SmoothPixmapTransform, false);
    state.hints.setFlag(QPainter::TextAntialiasing, true);
    state.pen = QPen(Qt::NoPen);
    state.brush = QBrush(Qt::black);
    state.opacity = painter.opacity();
    state.mode = painter.compositionMode();
    return state;
}

DrawingSurface::~DrawingSurface()
{
    if (m_ownPainter)
        m_ownPainter->end();
    else if (m_painter && !m_deferred)
        m_painter->restore();
}

QPainter& DrawingSurface::painter()
{
    if (m_deferred) {
        // As if every call had gone to the painter: the state each save() kept, then the current one.
        m_deferred = false;
        m_painter->save();
        for (const State& saved : m_saved) {
            apply(*m_painter, saved);
            m_painter->save();
        }
        m_saved.clear();
        apply(*m_painter, m_state);
    }
    return *m_painter;
}

void DrawingSurface::apply(QPainter& painter, const State& state)
{
    painter.setWorldTransform(state.world);
    painter.setRenderHints(painter.renderHints() & ~state.hints, false);
    painter.setRenderHints(state.hints, true);
    painter.setPen(state.pen);
    painter.setBrush(state.brush);
    painter.setOpacity(state.opacity);
    painter.setCompositionMode(state.mode);
}

QTransform DrawingSurface::combinedTransform() const
{
    return m_deferred ? m_state.world * m_device : m_painter->combinedTransform();
}

const QTransform& DrawingSurface::worldTransform() const
{
    return m_deferred ? m_state.world : m_painter->worldTransform();
}

bool DrawingSurface::hint(QPainter::RenderHint hint) const
{
    return m_deferred ? m_state.hints.testFlag(hint) : m_painter->testRenderHint(hint);
}

void DrawingSurface::setHint(QPainter::RenderHint hint, bool on)
{
    if (m_deferred)
        m_state.hints.setFlag(hint, on);
    else
        m_painter->setRenderHint(hint, on);
}

qreal DrawingSurface::opacity() const
{
    return m_deferred ? m_state.opacity : m_painter->opacity();
}

QPainter::CompositionMode DrawingSurface::compositionMode() const
{
    return m_deferred ? m_state.mode : m_painter->compositionMode();
}

std::unique_ptr<DrawingSurface> DrawingSurface::create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<DrawingSurface> surface(new DrawingSurface(width, height));
    if (!surface->m_ownPainter || !surface->m_ownPainter->isActive())
        return nullptr;
    return surface;
}

QImage DrawingSurface::snapshot() const
{
    // A deep copy, so later drawing cannot alter the snapshot.
    return m_image.copy();
}

QImage DrawingSurface::takeImage()
{
    if (m_ownPainter) {
        // The painter has to finish before its image is moved away. No drawing call may follow,
        // since m_painter is null from here on.
        m_ownPainter->end();
        m_ownPainter.reset();
        m_painter = nullptr;
    }
    return std::move(m_image);
}

void DrawingSurface::setInterpolation(Interpolation quality)
{
    setHint(QPainter::SmoothPixmapTransform, quality == Interpolation::high);
}

void DrawingSurface::setAntialiasing(bool on)
{
    setHint(QPainter::Antialiasing, on);
}

void DrawingSurface::setAlpha(double alpha)
{
    if (m_deferred && alpha == m_state.opacity)
        return;
    painter().setOpacity(alpha);
}

void DrawingSurface::setBlendMode(BlendMode mode)
{
    const QPainter::CompositionMode composition =
        mode == BlendMode::plusLighter ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;
    if (m_deferred && composition == m_state.mode)
        return;
    painter().setCompositionMode(composition);
}

void DrawingSurface::save()
{
    if (m_deferred)
        m_saved.push_back(m_state);
    else
        m_painter->save();
}
void DrawingSurface::restore()
{
    if (m_deferred && !m_saved.empty()) {
        m_state = m_saved.back();
        m_saved.pop_back();
        return;
    }
    painter().restore();
}
// QPainter::translate and scale are these same calls on its matrix.
void DrawingSurface::translate(double dx, double dy)
{
    if (m_deferred)
        m_state.world.translate(dx, dy);
    else
        m_painter->translate(dx, dy);
}
void DrawingSurface::scale(double sx, double sy)
{
    if (m_deferred)
        m_state.world.scale(sx, sy);
    else
        m_painter->scale(sx, sy);
}

void DrawingSurface::rotate(double radians)
{
    painter().rotate(radians * 180.0 / std::numbers::pi);
}

void DrawingSurface::clip(const QRectF& rect)
{
    // A first clip that holds the whole picture clips nothing; set, it would only send every later draw
    // down the painter's slower clipped paths.
    // (Any clip sets the painter's state on it, so its own clipping is the one asked for.)
    const QPaintDevice* device = m_painter->device();
    if (!m_painter->hasClipping() && device && device->devType() == QInternal::Image &&
        combinedTransform().mapRect(rect).contains(QRectF(static_cast<const QImage*>(device)->rect())))
        return;
    painter().setClipRect(rect, Qt::IntersectClip);
}

void DrawingSurface::clip(const std::vector<QRectF>& rects)
{
    QPainterPath path;
    for (const QRectF& rect : rects)
        path.addRect(rect);
    path.setFillRule(Qt::WindingFill);
    painter().setClipPath(path, Qt::IntersectClip);
}

void DrawingSurface::clipRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter().setClipPath(path, Qt::IntersectClip);
}

void DrawingSurface::setFillColor(const QColor& color)
{
    if (m_deferred)
        m_state.brush = QBrush(color);
    else
        m_painter->setBrush(color);
}

void DrawingSurface::setStrokeColor(const QColor& color)
{
    QPen pen = m_deferred ? m_state.pen : m_painter->pen();
    if (pen.style() == Qt::NoPen)
        pen = QPen(color, 1.0);
    pen.setColor(color);
    if (m_deferred)
        m_state.pen = pen;
    else
        m_painter->setPen(pen);
}

QColor DrawingSurface::rgb(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QColor DrawingSurface::gray(double gray, double alpha)
{
    return rgb(gray, gray, gray, alpha);
}

void DrawingSurface::trackDrawnBounds()
{
    m_tracking = true;
    m_bounds = QRect();
}

void DrawingSurface::touch(const QRectF& rect, double margin)
{
    if (!m_tracking)
        return;
    // A pixel beyond the mapped rect on every side covers rounding and the raster's pixel coverage.
    const QRectF area = rect.normalized().adjusted(-margin, -margin, margin, margin);
    m_bounds |= combinedTransform().mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void DrawingSurface::fillRect(const QRectF& rect)
{
    touch(rect);
    QPainter& p = painter();
    p.fillRect(rect, p.brush());
}

void DrawingSurface::fillEllipse(const QRectF& rect)
{
    touch(rect);
    QPainter& p = painter();
    const QPen pen = p.pen();
    p.setPen(Qt::NoPen);
    p.drawEllipse(rect);
    p.setPen(pen);
}

void DrawingSurface::fillRoundedRect(const QRectF& rect, double radius)
{
    touch(rect);
    QPainter& p = painter();
    const QPen pen = p.pen();
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(rect, radius, radius);
    p.setPen(pen);
}

namespace {

// Runs `draw` with the stroke pen at `lineWidth` and no fill, leaving pen and brush as they were.
template <typename Draw> void withStroke(QPainter& painter, double lineWidth, Draw draw)
{
    const QPen saved = painter.pen();
    const QBrush savedBrush = painter.brush();
    // Without a stroke color the line is drawn in black.
    QPen pen = saved.style() == Qt::NoPen ? QPen(Qt::black) : saved;
    pen.setWidthF(lineWidth);
    // Qt's default caps are square and would lengthen open lines by half their width at each end.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw();
    painter.setPen(saved);
    painter.setBrush(savedBrush);
}

} // namespace

void DrawingSurface::strokeEllipse(const QRectF& rect, double lineWidth)
{
    touch(rect, lineWidth);
    QPainter& p = painter();
    withStroke(p, lineWidth, [&] { p.drawEllipse(rect); });
}

void DrawingSurface::strokeLines(std::span<const QPointF> points, double lineWidth)
{
    if (points.size() < 2)
        return;
    if (m_tracking) {
        double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
        for (const QPointF& p : points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        touch(QRectF(left, top, right - left, bottom - top), 2 * lineWidth); // miter joins reach past
    }
    QPainter& p = painter();
    withStroke(p, lineWidth, [&] { p.drawPolyline(points.data(), static_cast<int>(points.size())); });
}

void DrawingSurface::clearRect(const QRectF& rect)
{
    touch(rect);
    QPainter& p = painter();
    const QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(rect, Qt::black);
    p.setCompositionMode(mode);
}

void DrawingSurface::drawImage(const QImage& image, const QRectF& rect)
{
    drawPicture(image, rect, false);
}

void DrawingSurface::drawImage(const SpriteFrame& frame, const QRectF& rect)
{
    drawPicture(frame.image, rect, frame.mirrored);
}

namespace {

// Puts pixels a group left on a clear canvas at `area` of `canvas`, where that is clear: what is there
// stays where the group left nothing. False, with nothing changed, where both drew: the group's pixels
// alone are not what drawing it over something gives.
bool putOver(QImage& canvas, const QImage& pixels, const QRect& area)
{
    const auto width = std::size_t(area.width());
    const auto row = [&](int y) {
        return std::pair(reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(y)),
                         reinterpret_cast<std::uint32_t*>(canvas.scanLine(area.top() + y)) + area.left());
    };
    // A clear row is a zero followed by the same pixels shifted by one (one fast comparison).
    const auto clear = [width](const std::uint32_t* line) {
        return line[0] == 0 && std::memcmp(line, line + 1, (width - 1) * 4) == 0;
    };
    for (int y = 0; y < area.height(); ++y) {
        const auto [from, to] = row(y);
        if (clear(to))
            continue;
        for (std::size_t x = 0; x < width; ++x) {
            if (from[x] != 0 && to[x] != 0)
                return false;
        }
    }
    for (int y = 0; y < area.height(); ++y) {
        const auto [from, to] = row(y);
        if (clear(to)) {
            std::memcpy(to, from, width * 4);
        } else {
            // One of the two is zero: their bits together are the other.
            for (std::size_t x = 0; x < width; ++x)
                to[x] |= from[x];
        }
    }
    return true;
}

// Puts memoized pixels back where they were kept from.
void putKept(QImage& canvas, const QImage& pixels, const QRect& kept)
{
    const std::size_t rowBytes = std::size_t(kept.width()) * 4;
    for (int y = 0; y < kept.height(); ++y)
        std::memcpy(canvas.scanLine(kept.top() + y) + std::size_t(kept.left()) * 4, pixels.constScanLine(y),
                    rowBytes);
}

} // namespace

void DrawingSurface::drawPicture(const QImage& image, const QRectF& rect, bool mirrored)
{
    // A mirrored picture is flipped into a buffer kept for the next one and drawn as it is, so its
    // pixels are exactly those of its mirror image drawn. A memoized draw needs no flip at all, and the
    // same picture drawn again (a standing cat) is not flipped again: a cache key names one content.
    const auto drawn = [&]() -> const QImage& {
        if (!mirrored)
            return image;
        thread_local QImage flipped;
        thread_local qint64 flippedFrom = 0;
        if (flippedFrom != image.cacheKey() || flipped.isNull()) {
            mirrorInto(image, flipped);
            flippedFrom = image.cacheKey();
        }
        return flipped;
    };
    const QRect before = m_bounds;
    touch(rect);
    // The device pixels this draw may touch, as touch() counts them.
    const QRect own = combinedTransform().mapRect(rect.normalized()).toAlignedRect().adjusted(-1, -1, 1, 1);
    // The y axis points up, so flip locally to keep the picture upright. A copy needs only the flipped
    // transform; the painter itself is flipped when it draws.
    bool painterFlipped = false;
    const auto flippedPainter = [&]() -> QPainter& {
        QPainter& p = painter();
        if (!painterFlipped) {
            p.save();
            p.translate(rect.x(), rect.y() + rect.height());
            p.scale(1, -1);
            painterFlipped = true;
        }
        return p;
    };
    QTransform transform;
    if (m_deferred) {
        QTransform world = m_state.world;
        world.translate(rect.x(), rect.y() + rect.height());
        world.scale(1, -1);
        transform = world * m_device;
    } else {
        transform = flippedPainter().combinedTransform();
    }
    const QRectF target(0, 0, rect.width(), rect.height());
    const qreal alpha = opacity();
    QImage* const canvas = plainCanvas();
    const bool plain = canvas && !image.isNull();
    const bool smooth = hint(QPainter::SmoothPixmapTransform);
    // The painter's general scaled draw is the dearest part of a frame; where it is nearest-neighbour and
    // aliased, a copy gives its very pixels.
    const auto drawPlainly = [&](bool clear) {
        if (smooth || hint(QPainter::Antialiasing) ||
            !NearestCopy::draw(image, mirrored, transform, target, *canvas, clear))
            flippedPainter().drawImage(target, drawn());
    };
    const auto unflip = [&] {
        if (painterFlipped)
            m_painter->restore();
    };
    if (m_memo && m_tracking && plain) {
        QImage& device = *canvas;
        const QRect area = own & device.rect();
        // Only where nothing is drawn yet is the canvas known to be clear.
        if (device.depth() == 32 && !area.intersects(before)) {
            const DrawnImageMemo::Key key = DrawnImageMemo::key(image, transform, rect, smooth, device, mirrored);
            QRect kept;
            if (const QImage* pixels = m_memo->find(key, kept)) {
                putKept(device, *pixels, kept);
            } else {
                drawPlainly(true);
                m_memo->keep(key, device, area);
            }
            unflip();
            return;
        }
    }
    if (compositionMode() == QPainter::CompositionMode_Plus && alpha < 1) {
        // Qt applies the opacity of an additive draw after clamping the sum; plus-lighter adds the
        // weakened source instead, so weaken the picture first and add it at full strength.
        QImage weakened(image.size(), surfaceFormat);
        weakened.fill(Qt::transparent);
        QPainter fade(&weakened);
        fade.setOpacity(alpha);
        fade.drawImage(0, 0, drawn());
        fade.end();
        QPainter& p = flippedPainter();
        p.setOpacity(1);
        p.drawImage(target, weakened);
    } else if (plain) {
        drawPlainly(false);
    } else {
        flippedPainter().drawImage(target, drawn());
    }
    unflip();
}

QImage* DrawingSurface::plainCanvas() const
{
    // (Any clip sets the painter's state on it, so its own clipping is the one asked for.)
    QPaintDevice* const device = m_painter->device();
    if (!device || device->devType() != QInternal::Image || opacity() != 1 ||
        compositionMode() != QPainter::CompositionMode_SourceOver || m_painter->hasClipping())
        return nullptr;
    return static_cast<QImage*>(device);
}

void DrawingSurface::drawGroup(qint64 content, const QRectF& rect, const std::function<void()>& draw)
{
    // The painter's state stays as it was, copied or drawn.
    const auto drawDirectly = [&] {
        QPainter& p = painter();
        p.save();
        draw();
        p.restore();
    };
    QImage* const canvas = m_groups && m_tracking && content != 0 ? plainCanvas() : nullptr;
    if (!canvas || canvas->depth() != 32) {
        drawDirectly();
        return;
    }
    const DrawnImageMemo::Key key = DrawnImageMemo::key(content, combinedTransform(), rect, false, *canvas);
    QRect kept;
    const QImage* pixels = m_groups->find(key, kept);
    if (!pixels && m_groups->keeps()) {
        // Drawn once more on a clear canvas of the same size, with the same painter state, to be kept.
        QImage clear(canvas->size(), canvas->format());
        clear.setDevicePixelRatio(canvas->devicePixelRatio());
        clear.fill(Qt::transparent);
        QPainter scratch(&clear);
        scratch.setWorldTransform(worldTransform());
        scratch.setRenderHints(m_deferred ? m_state.hints : m_painter->renderHints());
        scratch.setPen(m_deferred ? m_state.pen : m_painter->pen());
        scratch.setBrush(m_deferred ? m_state.brush : m_painter->brush());
        scratch.setFont(m_painter->font());
        // The group's calls go straight to the scratch painter; the state asked for here stays as it is.
        QPainter* const own = std::exchange(m_painter, &scratch);
        const bool deferred = std::exchange(m_deferred, false);
        const QRect before = std::exchange(m_bounds, QRect());
        draw();
        m_painter = own;
        m_deferred = deferred;
        scratch.end();
        m_groups->keep(key, clear, std::exchange(m_bounds, before) & clear.rect());
        pixels = m_groups->find(key, kept);
    }
    if (pixels && putOver(*canvas, *pixels, kept)) {
        m_bounds |= kept;
        return;
    }
    drawDirectly();
}

void DrawingSurface::drawText(const QString& text, const QRectF& rect, const QFont& font, const QColor& color,
                              Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    touch(rect, metrics.height()); // glyphs may reach out of their box
    QPainter& p = painter();
    p.save();
    p.translate(rect.x(), rect.y() + rect.height());
    p.scale(1, -1);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(0, 0, rect.width(), rect.height()), int(alignment) | Qt::TextSingleLine, shown);
    p.restore();
}

std::expected<QImage, std::string> decodeImage(const QString& path)
{
    auto bytes = ResourceFile::read(path, ResourceFile::imageLimit);
    if (!bytes)
        return std::unexpected(std::move(bytes.error().cause));
    // The buffer reads straight from bytes, which must therefore live until decoding is done.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    bool read = false;
    {
        const QuietStandardError quiet;
        read = reader.read(&image);
    }
    if (!read || image.isNull())
        return std::unexpected("cannot decode it: " + reader.errorString().toStdString());
    if (image.format() != surfaceFormat)
        image.convertTo(surfaceFormat);
    // Conversion yields a null image when its memory cannot be allocated.
    if (image.isNull())
        return std::unexpected(std::string("cannot convert its pixels"));
    return image;
}

QImage cropImage(const QImage& image, const QRect& rect)
{
    // QImage::copy would fill the part outside the image with blank pixels, so a rect that sticks
    // out is refused instead.
    if (rect.isEmpty() || !image.rect().contains(rect))
        return {};
    return image.copy(rect);
}
