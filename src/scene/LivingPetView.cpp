/*
 * Connects the pet's picture to the pointer. A frame enters through updateFrame(), which stores it
 * in m_model, lays the scene out and calls refresh(); that hands the changed pixels to the host or
 * asks Qt for a repaint, and both ways draw through draw(). Mouse and touch events are turned into
 * scene coordinates and fed to m_gestures, which reports back through tap(), stroke() and hold();
 * these test the point against m_layout and call the application's callbacks. A carry is held both
 * in the life and in m_model.carryPoint, so the layout is redone whenever either changes.
 */
#include "LivingPetView.h"

#include "BottomLeft.h"
#include "DrawingSurface.h"
#include "PetScene.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double strokeInterval = 0.15; // s between reported strokes

// The smallest rectangle holding every pixel in which two pictures of one size differ.
QRect difference(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size and 32-bit pixels: rows are compared as 4 bytes per
    // pixel.
    const int width = a.width();
    const std::size_t rowBytes = std::size_t(width) * 4;
    int firstRow = -1, lastRow = -1, firstColumn = width, lastColumn = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
        if (std::memcmp(p, q, rowBytes) == 0)
            continue;
        if (firstRow < 0)
            firstRow = y;
        lastRow = y;
        int x = 0;
        // Scans only columns outside the range found so far. With width 10, row 2 differing at
        // columns 3 and 7 gives 3...7; if row 5 then differs only at 5, the scans stop at 3 and 7,
        // and the result spans columns 3...7, rows 2...5.
        while (x < firstColumn && p[x] == q[x])
            ++x;
        firstColumn = std::min(firstColumn, x);
        int z = width - 1;
        while (z > lastColumn && p[z] == q[z])
            --z;
        lastColumn = std::max(lastColumn, z);
    }
    if (firstRow < 0)
        return QRect();
    return QRect(QPoint(firstColumn, firstRow), QPoint(lastColumn, lastRow));
}

} // namespace

// m_lastStroke starts at minus infinity so that the first stroke passes the interval test whatever
// the clock reads.
LivingPetView::LivingPetView(Clock& clock, QWidget* parent)
    : QWidget(parent), m_lastStroke(-std::numeric_limits<double>::infinity()), m_clock(clock)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_gestures = PetGestures::make(
        m_clock, [this](QPointF p) { tap(p); },
        [this](PetGestures::State state, QPointF p) { stroke(state, p); },
        [this](PetGestures::State state, QPointF p) { hold(state, p); });
}

LivingPetView::~LivingPetView() = default;

void LivingPetView::setCompact(bool compact)
{
    m_options.compact = compact;
    setAttribute(Qt::WA_OpaquePaintEvent, compact);
    updateGeometry();
    layOut();
    // Makes the next refresh() report the whole picture, because the last one shows the other
    // layout.
    m_frontShown = false;
    update();
}

QSize LivingPetView::sizeHint() const
{
    return PetSceneLayout::metrics(m_options.compact).size;
}

double LivingPetView::gaitCyclesPerUnit() const
{
    return PetScene::gaitCyclesPerUnit(width(), height(), m_options.compact);
}

void LivingPetView::updateFrame(const SpriteFrame& sprite, const PetLife& life, Companion companion,
                                bool reduceMotion)
{
    // Compares with the companion of the previous frame, so this must run before m_model.companion
    // is overwritten below. A change of cat is not animated.
    const bool animate =
        companion == m_model.companion && !life.arriving() && !life.moving() && !reduceMotion;
    if (sprite.isNull()) {
        m_sprite.reset();
        m_model.sprite = SpriteFrame();
    } else {
        m_transition.update(sprite, {companion, life.animationKey()}, life.time(), animate);
        m_sprite = sprite;
        // The picture on screen: the frame, or the fade into it.
        m_model.sprite = reduceMotion ? sprite : m_transition.rendered(life.time()).value_or(sprite);
    }
    m_model.life = life;
    m_model.companion = companion;
    m_options.reduceMotion = reduceMotion;
    // The layout reads the model and options set above, and refresh() draws with the layout, so
    // this order matters.
    layOut();
    refresh();
}

void LivingPetView::refresh()
{
    // Only the compact scene paints every pixel it covers, as a picture put straight on a window must.
    if (!onPictureChanged || !isVisible() || !m_options.compact) {
        m_frontShown = false;
        update();
        return;
    }
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    // Also true on the first call, when m_back is still null. The old front picture cannot be
    // compared with one of another size, so it is dropped.
    if (m_back.size() != pixels || m_back.devicePixelRatio() != ratio) {
        m_back = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_back.setDevicePixelRatio(ratio);
        m_front = QImage();
        m_frontShown = false;
    }
    {
        // The scene's opaque background covers the whole picture: nothing of the last one remains.
        QPainter painter(&m_back);
        DrawingSurface context(painter, height());
        draw(context);
    }
    // Without a shown picture of the same size there is nothing to compare with, and the whole
    // picture counts as changed.
    const QRect changed =
        m_frontShown && m_front.size() == pixels ? difference(m_back, m_front) : m_back.rect();
    // Must come before the callback, since picture() returns m_front and the host has to find the
    // new picture there.
    std::swap(m_front, m_back);
    // After a size change the swap leaves m_back null. If it stayed so, the next call would see a
    // wrong size, drop m_front and report the whole picture again each time.
    if (m_back.isNull()) {
        m_back = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_back.setDevicePixelRatio(ratio);
    }
    // Qt paints the same scene when it repaints, so the picture stays what the screen shows either way.
    m_frontShown = true;
    // When the host returns false, the changed part goes through Qt instead.
    if (changed.isEmpty() || onPictureChanged(changed))
        return;
    // Qt wants logical units, so device pixels are divided by the ratio and rounded outward. At
    // ratio 1.5, pixels 4...10 become floor(2.67) = 2 to ceil(7.33) = 8; the + 1 is there because
    // right() is the last pixel inside.
    const int x0 = int(std::floor(changed.left() / ratio));
    const int y0 = int(std::floor(changed.top() / ratio));
    const int x1 = int(std::ceil((changed.right() + 1) / ratio));
    const int y1 = int(std::ceil((changed.bottom() + 1) / ratio));
    update(QRect(x0, y0, x1 - x0, y1 - y0));
}

void LivingPetView::layOut()
{
    m_layout = PetSceneLayout::of(QSizeF(size()), m_model, m_options);
}

// Redoes just the layout; the next refresh() notices the new size and replaces its pictures.
void LivingPetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void LivingPetView::tap(QPointF point)
{
    const PetLife& life = m_model.life;
    if (life.arriving() || life.attacking() || life.carrying() || m_stroking)
        return;
    // A tap on the pet never drops a treat, even when no onTapPet is set.
    if (m_layout.hitArea().contains(point)) {
        if (onTapPet)
            onTapPet();
    } else if (onDropTreat) {
        onDropTreat(stripPosition(point.x()));
    }
}

void LivingPetView::stroke(PetGestures::State state, QPointF point)
{
    using PetGestures::State;
    const bool finished = state == State::ended || state == State::cancelled;
    const PetLife& life = m_model.life;
    // Hold and stroke run at the same time, so during a carry the drag also moves the pet, and its
    // end puts the pet down.
    if (life.carrying()) {
        if (finished)
            endCarry();
        else
            moveCarry(point);
        return;
    }
    if (finished || life.arriving() || life.attacking()) {
        m_stroking = false;
        return;
    }
    // Decided only where the drag begins: one that starts beside the pet never becomes a stroke,
    // and one that starts on it may leave the area. An attack clears the flag until another drag
    // begins.
    if (state == State::began)
        m_stroking = m_layout.strokeArea().contains(point);
    const double now = m_clock.now();
    // m_lastStroke outlives a single drag, so quick separate drags share the same limit.
    if (m_stroking && now - m_lastStroke > strokeInterval) {
        m_lastStroke = now;
        if (onStrokePet)
            onStrokePet();
    }
}

void LivingPetView::hold(PetGestures::State state, QPointF point)
{
    using PetGestures::State;
    switch (state) {
    case State::ended:
    case State::cancelled:
        // The stroke may have ended this carry already; once the life is no longer carrying,
        // nothing is put down twice.
        if (m_model.life.carrying())
            endCarry();
        return;
    case State::changed:
        moveCarry(point);
        return;
    case State::began:
        if (m_model.life.arriving() || m_model.life.attacking() || !m_layout.hitArea().contains(point))
            return;
        // Set before onPickUp, so that the updateFrame() made inside it already lays the pet out
        // at the pointer.
        m_model.carryPoint = point;
        layOut();
        m_stroking = false;
        if (onPickUp)
            onPickUp();
        // The application picks the pet up and updates this view before returning; a refusal leaves
        // no carry behind.
        if (!m_model.life.carrying()) {
            m_model.carryPoint.reset();
            layOut();
        }
        return;
    }
}

void LivingPetView::moveCarry(QPointF point)
{
    if (!m_model.life.carrying())
        return;
    m_model.carryPoint = point;
    layOut();
    if (onCarry)
        onCarry(stripPosition(point.x()));
    refresh();
}

void LivingPetView::endCarry()
{
    // Cleared before onPutDown, so that a frame handed over inside the callback is laid out
    // without the carry point.
    m_model.carryPoint.reset();
    layOut();
    if (m_model.life.carrying() && onPutDown)
        onPutDown();
    m_stroking = false;
    refresh();
}

void LivingPetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A pet is never left held by a strip that went away.
    m_gestures->cancel();
    // If the cancel already ended the carry through a gesture callback, this just clears the carry
    // point and stroke flag again.
    endCarry();
}

QPointF LivingPetView::scenePoint(QPointF widgetPoint) const
{
    return BottomLeft::fromTopLeft(widgetPoint, height());
}

void LivingPetView::mousePressEvent(QMouseEvent* event)
{
    // Touches arrive as touch events; ignore the mouse presses synthesised from them.
    if (event->button() == Qt::LeftButton &&
        event->pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen)
        m_gestures->press(scenePoint(event->position()));
}

void LivingPetView::mouseMoveEvent(QMouseEvent* event)
{
    m_gestures->move(scenePoint(event->position()));
}

void LivingPetView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_gestures->release(scenePoint(event->position()));
}

bool LivingPetView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // Direct touches only, one finger at a time.
        if (touch->device()->type() != QInputDevice::DeviceType::TouchScreen)
            return QWidget::event(event);
        // A second finger cancels the whole sequence. Past this test there is exactly one point,
        // so front() is valid.
        if (event->type() == QEvent::TouchCancel || touch->points().size() != 1) {
            m_gestures->cancel();
            event->accept();
            return true;
        }
        const QEventPoint& point = touch->points().front();
        const QPointF at = scenePoint(point.position());
        if (event->type() == QEvent::TouchBegin)
            m_gestures->press(at);
        else if (event->type() == QEvent::TouchEnd)
            m_gestures->release(at);
        else
            m_gestures->move(at);
        // Accepting keeps the touch sequence coming here and stops Qt from synthesising mouse
        // events from it.
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void LivingPetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawingSurface context(painter, height());
    draw(context);
}

void LivingPetView::draw(DrawingSurface& context) const
{
    // A hidden view is resized without a resize event; its layout catches up when it is shown. Until
    // then an explicit draw places the scene for the current size without keeping it.
    if (m_layout.size == QSizeF(size())) {
        PetScene::drawScene(context, m_model, m_layout);
        return;
    }
    PetScene::drawScene(context, m_model, PetSceneLayout::of(QSizeF(size()), m_model, m_options));
}
