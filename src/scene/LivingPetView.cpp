#include "LivingPetView.h"

#include "DrawingSurface.h"
#include "MotionPreference.h"
#include "PetScene.h"
#include "SceneColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <array>
#include <cmath>
#include <limits>

namespace {

struct Layout {
    QSize size;
    double cornerRadius; // 0: no extra clip
    double travelOrigin;
    double sideMargin;
    double attackShake;
    double hopFactor;
    bool shadow;
    double propOffset, propHeight, propSize, toyLiftFactor;
    double heartSpacing, heartRise, heartPixel;
    double confettiRise, confettiSway, confettiSide, confettiBar;
};

constexpr Layout compactLayout{{260, 30}, 0, 4, 8, 0.7, 0.2, false, 4, 5, 6, 0.45, 7, 19, 1, 26, 18, 2, 1};
constexpr Layout regularLayout{{376, 172}, 18, 16, 32, 2, 1, true, 16, 10, 13, 1, 18, 72, 3, 98, 45, 5, 2};

const Layout& layoutFor(bool compact)
{
    return compact ? compactLayout : regularLayout;
}

constexpr double strokeInterval = 0.15; // s between reported strokes
constexpr double carryScale = 0.8;      // the held pet is drawn a little smaller

constexpr std::array<std::string_view, 6> floatingHeart = {".xx.xx.", "xxxxxxx", "xxxxxxx",
                                                           ".xxxxx.", "..xxx..", "...x..."};

double fraction(double x)
{
    return x - std::floor(x);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

} // namespace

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
    m_compact = compact;
    setAttribute(Qt::WA_OpaquePaintEvent, compact);
    updateGeometry();
    QWidget::update();
}

QSize LivingPetView::sizeHint() const
{
    return layoutFor(m_compact).size;
}

void LivingPetView::update(const QImage& sprite, const PetLife& life, Companion companion)
{
    // The key changes rarely; rebuild its text only then, so a tick allocates nothing for it.
    const std::string_view animation = life.animationKey();
    if (m_key.isEmpty() || companion != m_keyCompanion || animation != m_keyAnimation) {
        const std::string_view raw = companion.rawValue();
        m_key = QString::fromLatin1(raw.data(), qsizetype(raw.size())) + QLatin1Char(':') +
                QString::fromLatin1(animation.data(), qsizetype(animation.size()));
        m_keyCompanion = companion;
        m_keyAnimation = animation;
    }
    const QString& key = m_key;
    const bool animate = companion == m_companion && !life.arriving() && !life.moving() &&
                         !MotionPreference::shared().reduceMotion();
    m_transition.update(sprite, key, life.time, animate);
    m_sprite = sprite;
    m_life = life;
    m_companion = companion;
    QWidget::update();
}

double LivingPetView::stripPosition(double x) const
{
    const double p = (x - m_travelOrigin - m_petRect.width() / 2) / m_travelWidth;
    if (std::isnan(p))
        return PetLife::minPosition;
    return std::clamp(p, PetLife::minPosition, PetLife::maxPosition);
}

bool LivingPetView::inHitArea(QPointF point) const
{
    return m_petRect.adjusted(-12, -8, 12, 8).contains(point);
}

bool LivingPetView::inStrokeArea(QPointF point) const
{
    return m_petRect.adjusted(-20, -12, 20, 12).contains(point);
}

void LivingPetView::tap(QPointF point)
{
    if (m_life.arriving() || m_life.attacking() || m_life.carrying() || m_stroking)
        return;
    if (inHitArea(point)) {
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
    if (m_life.carrying()) {
        if (finished)
            endCarry();
        else
            moveCarry(point);
        return;
    }
    if (finished || m_life.arriving() || m_life.attacking()) {
        m_stroking = false;
        return;
    }
    if (state == State::began)
        m_stroking = inStrokeArea(point);
    const double now = m_clock.now();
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
        if (m_life.carrying())
            endCarry();
        return;
    case State::changed:
        moveCarry(point);
        return;
    case State::began:
        if (m_life.arriving() || m_life.attacking() || !inHitArea(point))
            return;
        m_carryPoint = point;
        m_stroking = false;
        if (onPickUp)
            onPickUp();
        // The application picks the pet up and updates this view before returning; a refusal leaves
        // no carry behind.
        if (!m_life.carrying())
            m_carryPoint.reset();
        return;
    }
}

void LivingPetView::moveCarry(QPointF point)
{
    if (!m_life.carrying())
        return;
    m_carryPoint = point;
    if (onCarry)
        onCarry(stripPosition(point.x()));
    QWidget::update();
}

void LivingPetView::endCarry()
{
    m_carryPoint.reset();
    if (m_life.carrying() && onPutDown)
        onPutDown();
    m_stroking = false;
    QWidget::update();
}

void LivingPetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A pet is never left held by a strip that went away.
    m_gestures->cancel();
    endCarry();
}

QPointF LivingPetView::scenePoint(QPointF widgetPoint) const
{
    return QPointF(widgetPoint.x(), height() - widgetPoint.y());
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

void LivingPetView::draw(DrawingSurface& context)
{
    const Layout& layout = layoutFor(m_compact);
    const double W = width();
    const double H = height();
    const QSizeF size(W, H);
    const bool reduceMotion = MotionPreference::shared().reduceMotion();

    context.save();
    context.clip(QRectF(0, 0, W, H));
    if (layout.cornerRadius > 0)
        context.clipRoundedRect(QRectF(0, 0, W, H), layout.cornerRadius);
    PetScene::drawBackground(context, size, m_compact);

    if (m_life.attacking() && !reduceMotion)
        context.translate(m_life.attack().shake() * layout.attackShake, 0);

    if (!m_sprite) {
        context.restore();
        return;
    }

    context.setInterpolation(DrawingSurface::Interpolation::none);
    const double b = PetScene::baseline(m_compact);
    const double w = m_sprite->width();
    const double h = m_sprite->height();
    const double v = m_life.carrying() ? carryScale : m_life.playVisualScale();
    const double s = PetScene::spriteScale(QSizeF(w, h), m_compact, H);
    const double dw = w * v * s;
    const double dh = h * v * s;

    m_travelWidth = std::max(W - dw - layout.sideMargin, 1.0);
    m_travelOrigin = layout.travelOrigin;
    const double x = m_travelOrigin + m_travelWidth * m_life.position;

    double hop = 0;
    if (!reduceMotion) {
        const double wanted = m_life.hop() * layout.hopFactor;
        const double room = H - b - m_life.stretch() * dh - 1;
        hop = room >= 0 ? std::min(room, wanted) : std::min(0.0, wanted);
    }

    double y = b + hop;
    if (m_life.carrying()) {
        if (m_compact) {
            y = b + 3;
        } else {
            const double c = m_carryPoint ? m_carryPoint->y() : 65;
            y = std::min(H - 52 - 1.12 * dh, std::max(b + 14, c - 0.6 * dh));
        }
    }
    m_petRect = QRectF(x, y, dw, dh);

    if (layout.shadow && !m_life.carrying()) {
        context.setFillColor(DrawingSurface::rgb(0.32, 0.27, 0.45, 0.12));
        context.fillEllipse(QRectF(x + 0.12 * dw, b - 4, 0.76 * dw, 8));
    }

    const std::optional<double> prop = m_life.treat ? m_life.treat : m_life.toy;
    if (prop) {
        const QPointF center(0.5 * dw + *prop * m_travelWidth + layout.propOffset,
                             b + layout.propHeight + m_life.toyLift() * layout.toyLiftFactor);
        PetScene::drawProp(context, center, layout.propSize, m_life.toy.has_value());
    }

    PetScene::drawPowerCharge(context, m_petRect, m_life, m_companion, m_compact, reduceMotion);

    QImage image = *m_sprite;
    if (!reduceMotion) {
        if (auto faded = m_transition.rendered(m_life.time))
            image = *faded;
    }
    PetScene::drawPet(context, image, m_petRect, m_life, m_compact, W, H, reduceMotion);
    PetScene::drawPowerBurst(context, size, m_petRect, m_life, m_companion, m_compact, reduceMotion);

    const double cx = x + dw / 2;
    if (m_life.affectionate()) {
        const double q = layout.heartPixel;
        for (int k = 0; k < 3; ++k) {
            const double f = fraction(m_life.poseTime * 0.6 + 0.3 * k);
            context.setFillColor(withAlpha(SceneColors::systemPink, 1 - f));
            PetScene::drawMark(context, floatingHeart, cx + layout.heartSpacing * (k - 1) - 3 * q,
                               b + layout.heartRise * f, q);
        }
    }

    if (m_life.celebrates()) {
        const double t = m_life.time;
        const QColor colors[] = {SceneColors::systemPink, SceneColors::systemYellow,
                                 SceneColors::systemPurple};
        const double a = layout.confettiSide;
        for (int k = 0; k < 5; ++k) {
            const double sway = std::sin(2.4 * k + t);
            const double f = fraction(0.65 * t + 0.21 * k);
            context.setFillColor(withAlpha(colors[k % 3], 1 - f));
            const double px = cx + layout.confettiSway * sway;
            const double py = b + layout.confettiRise * f;
            context.fillRect(QRectF(px, py, a, a));
            context.fillRect(QRectF(px - a, py, 3 * a, layout.confettiBar));
        }
    }

    std::optional<std::string_view> text;
    if (m_life.attacking() && m_life.poseTime >= PetAttack::releaseTime)
        text = PetScene::powerName(m_companion);
    else if (m_compact && m_life.calming())
        text = m_life.compactCalmPrompt();
    else
        text = m_life.bubble();
    if (text) {
        const QString message = QString::fromUtf8(text->data(), qsizetype(text->size()));
        if (m_compact) {
            const QRectF rect = PetScene::messageRect(W, m_petRect, m_life.position < 0.5);
            context.drawText(message, rect, SceneColors::systemFont(10), Qt::white,
                             Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            const QRectF panel(22, H - 47, W - 44, 30);
            context.setFillColor(DrawingSurface::gray(1, 0.8));
            context.fillRoundedRect(panel, 15);
            context.drawText(message, panel.adjusted(10, 5, -10, -5), SceneColors::systemFont(13),
                             DrawingSurface::rgb(0.35, 0.27, 0.5), Qt::AlignCenter);
        }
    }

    context.restore();
}
