#include "DesktopPetView.h"

#include "DrawingSurface.h"
#include "PetScene.h"
#include "SceneColors.h"
#include "Screens.h"
#include "SpriteAtlas.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const helpText = "Click or stroke for pats. Hold and drag the desktop cat for a little ride. The "
                             "cat naps and explores near the place you leave it.";

constexpr double heartFontSize = 18; // logical pixels
constexpr double heartInset = 12;    // from the cat's right edge
constexpr double heartDrop = 4;      // below the cat's top at the start of its rise
constexpr double heartRise = 12;     // points risen per second
constexpr double bubbleGap = 7;      // above the cat's head
constexpr double bubbleMargin = 4;   // from the view's sides
constexpr double bubbleHeight = 29;
constexpr double bubbleRadius = 12;
constexpr double bubbleAlpha = 0.94;
constexpr double bubbleFontSize = 11; // logical pixels
constexpr double bubbleInsetX = 8;
constexpr double bubbleInsetY = 6;

QFont textFont(double pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(QFont::Medium);
    return font;
}

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Screen readers see the cat as a button whose press pats it.
class DesktopPetAccessible : public QAccessibleWidget {
public:
    explicit DesktopPetAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Help)
            return QString::fromUtf8(helpText);
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<DesktopPetView*>(widget())->accessibilityPress();
    }
};

QAccessibleInterface* accessibleFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("DesktopPetView") && object && object->isWidgetType())
        return new DesktopPetAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// Half-open, as the hit test counts a point on the right or top edge as outside.
bool within(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

DesktopPetView::DesktopPetView(Clock& clock, const Screens& screens, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_screens(screens)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFixedSize(viewWidth, viewHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QString::fromUtf8(helpText));
    setWhatsThis(QString::fromUtf8(helpText));
    render();
}

DesktopPetView::~DesktopPetView() = default;

QRectF DesktopPetView::petRect() const
{
    const double lift = m_reduceMotion ? groundLift : m_life.hop() * catSize / 96 + groundLift;
    return QRectF((viewWidth - catSize) * 0.5, lift, catSize, catSize);
}

void DesktopPetView::updateFrame(const QImage& sprite, const PetLife& life, Companion companion,
                                 bool reduceMotion)
{
    // The key changes rarely; its text is rebuilt only then, so a frame allocates nothing for it.
    const std::string_view animation = life.animationKey();
    if (m_key.isEmpty() || companion != m_keyCompanion || animation != m_keyAnimation) {
        m_key = fromView(companion.rawValue()) + QLatin1Char(':') + fromView(animation);
        m_keyCompanion = companion;
        m_keyAnimation = animation;
    }
    const bool animate = companion == m_companion && !life.arriving() && !life.moving() && !reduceMotion;
    m_transition.update(sprite, m_key, life.time, animate);
    m_sprite = sprite;
    m_life = life;
    m_companion = companion;
    m_reduceMotion = reduceMotion;

    m_picture = m_sprite;
    if (!reduceMotion && !m_sprite.isNull()) {
        if (std::optional<QImage> faded = m_transition.rendered(life.time); faded && !faded->isNull())
            m_picture = std::move(*faded);
    }

    const std::string_view description = life.description();
    if (companion != m_accessibleCompanion || description != m_accessibleDescription ||
        accessibleName().isEmpty()) {
        m_accessibleCompanion = companion;
        m_accessibleDescription = description;
        setAccessibleName(fromView(companion.name()) + QStringLiteral(", ") + fromView(description));
    }

    updateHitShape();
    render();
}

bool DesktopPetView::fillHitPixels(const QImage& image) const
{
    const int width = image.width();
    const int height = image.height();
    const std::size_t rowBytes = std::size_t(width) * 4;
    if (image.format() == QImage::Format_RGBA8888_Premultiplied) {
        m_hitPixels.resize(rowBytes * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(m_hitPixels.data() + rowBytes * std::size_t(y), image.constScanLine(y), rowBytes);
    } else {
        std::unique_ptr<DrawingSurface> surface = SpriteAtlas::context(width, height);
        if (!surface)
            return false;
        surface->drawImage(image, QRectF(0, 0, width, height));
        const QImage pixels = surface->takeImage();
        if (pixels.isNull())
            return false;
        m_hitPixels.resize(rowBytes * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(m_hitPixels.data() + rowBytes * std::size_t(y), pixels.constScanLine(y), rowBytes);
    }
    m_hitKey = image.cacheKey();
    m_hitWidth = width;
    m_hitHeight = height;
    return true;
}

bool DesktopPetView::containsPet(QPointF p) const
{
    const QRectF r = petRect();
    if (m_life.arriving())
        return within(r.adjusted(-arrivingMargin, -arrivingMargin, arrivingMargin, arrivingMargin), p);
    if (m_sprite.isNull() || !within(r, p))
        return false;
    const QImage& image = m_picture;
    if (image.cacheKey() != m_hitKey && !fillHitPixels(image))
        return false;
    const int cx = std::clamp(int((p.x() - r.left()) / r.width() * m_hitWidth), 0, m_hitWidth - 1);
    const int cy = std::clamp(int((p.y() - r.top()) / r.height() * m_hitHeight), 0, m_hitHeight - 1);
    const std::size_t row = std::size_t(m_hitHeight - 1 - cy);
    return m_hitPixels[(row * std::size_t(m_hitWidth) + std::size_t(cx)) * 4 + 3] >= hitAlpha;
}

void DesktopPetView::updateHitShape()
{
    const QRectF r = petRect();
    const qint64 key = m_sprite.isNull() ? 0 : m_picture.cacheKey();
    const bool arriving = m_life.arriving();
    if (key == m_hitShapeKey && r == m_hitShapeRect && arriving == m_hitShapeArriving)
        return;
    m_hitShapeKey = key;
    m_hitShapeRect = r;
    m_hitShapeArriving = arriving;

    // A pointer at row y of the view (top-left origin) is at y' = height - y in view coordinates; the
    // shape holds exactly the grid points containsPet accepts, one run of columns at a time, with runs
    // that repeat on the next row merged into taller rectangles.
    m_hitShape.clear();
    const QRectF area = r.adjusted(-arrivingMargin, -arrivingMargin, arrivingMargin, arrivingMargin);
    const int top = std::max(0, int(std::floor(viewHeight - area.bottom())));
    const int bottom = std::min(viewHeight, int(std::ceil(viewHeight - area.top())) + 1);
    const int left = std::max(0, int(std::floor(area.left())));
    const int right = std::min(viewWidth, int(std::ceil(area.right())) + 1);
    std::size_t previousStart = 0, previousEnd = 0; // the previous row's runs in m_hitShape
    for (int y = top; y < bottom; ++y) {
        const std::size_t start = m_hitShape.size();
        int run = -1;
        for (int x = left; x <= right; ++x) {
            const bool on = x < right && containsPet(QPointF(x, viewHeight - y));
            if (on && run < 0)
                run = x;
            else if (!on && run >= 0) {
                m_hitShape.push_back(QRect(run, y, x - run, 1));
                run = -1;
            }
        }
        const std::size_t count = m_hitShape.size() - start;
        bool same = count > 0 && count == previousEnd - previousStart;
        for (std::size_t i = 0; same && i < count; ++i) {
            const QRect& a = m_hitShape[start + i];
            const QRect& b = m_hitShape[previousStart + i];
            same = a.left() == b.left() && a.width() == b.width() && b.bottom() == y - 1;
        }
        if (same) {
            for (std::size_t i = 0; i < count; ++i)
                m_hitShape[previousStart + i].setBottom(y);
            m_hitShape.resize(start);
        } else {
            previousStart = start;
            previousEnd = m_hitShape.size();
        }
    }
    if (onHitShapeChanged)
        onHitShapeChanged();
}

void DesktopPetView::draw(DrawingSurface& context) const
{
    if (m_sprite.isNull())
        return;
    context.clearRect(QRectF(0, 0, viewWidth, viewHeight));
    const QRectF r = petRect();
    PetScene::drawPet(context, m_picture, r, m_life, false, viewWidth, viewHeight, m_reduceMotion);

    if (m_life.affectionate()) {
        const double f = std::fmod(m_life.poseTime, 1.0);
        QColor pink = SceneColors::systemPink;
        pink.setAlphaF(float(std::clamp(1 - f, 0.0, 1.0)));
        const QFont font = textFont(heartFontSize);
        const QFontMetricsF metrics(font);
        const QString heart = QStringLiteral("♡");
        const QRectF box(r.right() - heartInset, r.bottom() - heartDrop + heartRise * f,
                         metrics.horizontalAdvance(heart) + 1, metrics.height());
        context.drawText(heart, box, font, pink, Qt::AlignLeft | Qt::AlignTop);
    }

    if (const std::optional<std::string_view> text = m_life.bubble()) {
        const double y = r.bottom() + bubbleGap;
        const QRectF bubble(bubbleMargin, y, viewWidth - 2 * bubbleMargin, bubbleHeight);
        QColor background = palette().color(QPalette::Window);
        background.setAlphaF(float(bubbleAlpha));
        context.setFillColor(background);
        context.fillRoundedRect(bubble, bubbleRadius);
        context.drawText(
            fromView(*text), bubble.adjusted(bubbleInsetX, bubbleInsetY, -bubbleInsetX, -bubbleInsetY),
            textFont(bubbleFontSize), palette().color(QPalette::WindowText), Qt::AlignHCenter | Qt::AlignTop);
    }
}

void DesktopPetView::render()
{
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(viewWidth * ratio)), int(std::lround(viewHeight * ratio)));
    if (m_back.size() != pixels || m_back.devicePixelRatio() != ratio) {
        m_painter.reset();
        m_back = QImage(pixels, QImage::Format_RGBA8888_Premultiplied);
        m_back.setDevicePixelRatio(ratio);
        m_front = QImage(pixels, QImage::Format_RGBA8888_Premultiplied);
        m_front.setDevicePixelRatio(ratio);
        m_front.fill(Qt::transparent);
        m_painter = std::make_unique<QPainter>(&m_back);
        QWidget::update();
    }
    m_back.fill(Qt::transparent);
    {
        DrawingSurface context(*m_painter, viewHeight);
        draw(context);
    }

    // Which rows and columns changed: only those are copied and repainted.
    const int height = m_back.height();
    const int width = m_back.width();
    const std::size_t rowBytes = std::size_t(width) * 4;
    int firstRow = height, lastRow = -1, firstColumn = width, lastColumn = -1;
    for (int y = 0; y < height; ++y) {
        const auto* next = reinterpret_cast<const std::uint32_t*>(m_back.constScanLine(y));
        const auto* shown = reinterpret_cast<const std::uint32_t*>(m_front.constScanLine(y));
        if (std::memcmp(next, shown, rowBytes) == 0)
            continue;
        firstRow = std::min(firstRow, y);
        lastRow = y;
        int x = 0;
        while (x < firstColumn && next[x] == shown[x])
            ++x;
        firstColumn = std::min(firstColumn, x);
        int z = width - 1;
        while (z > lastColumn && next[z] == shown[z])
            --z;
        lastColumn = std::max(lastColumn, z);
    }
    if (lastRow < 0)
        return;
    for (int y = firstRow; y <= lastRow; ++y)
        std::memcpy(m_front.scanLine(y), m_back.constScanLine(y), rowBytes);
    const int x0 = int(std::floor(firstColumn / ratio));
    const int y0 = int(std::floor(firstRow / ratio));
    const int x1 = int(std::ceil((lastColumn + 1) / ratio));
    const int y1 = int(std::ceil((lastRow + 1) / ratio));
    QWidget::update(QRect(x0, y0, x1 - x0, y1 - y0));
    if (m_tracksDrawnShape)
        updateDrawnShape();
}

void DesktopPetView::setTracksDrawnShape(bool on)
{
    if (on == m_tracksDrawnShape)
        return;
    m_tracksDrawnShape = on;
    if (on)
        updateDrawnShape();
    else
        m_drawnShape.clear();
}

void DesktopPetView::updateDrawnShape()
{
    // Every pixel with any alpha, as runs per row; a row whose runs repeat the previous row's extends
    // those rectangles downwards.
    m_drawnShape.clear();
    m_lastRowRuns.clear();
    for (int y = 0; y < m_front.height(); ++y) {
        const auto* row = m_front.constScanLine(y);
        m_rowRuns.clear();
        int run = -1;
        for (int x = 0; x <= m_front.width(); ++x) {
            const bool on = x < m_front.width() && row[4 * x + 3] != 0;
            if (on && run < 0)
                run = x;
            else if (!on && run >= 0) {
                m_rowRuns.push_back(QRect(run, y, x - run, 1));
                run = -1;
            }
        }
        const bool same = !m_rowRuns.empty() && m_rowRuns.size() == m_lastRowRuns.size() &&
                          std::equal(m_rowRuns.begin(), m_rowRuns.end(), m_lastRowRuns.begin(),
                                     [](const QRect& a, const QRect& b) {
                                         return a.left() == b.left() && a.width() == b.width();
                                     });
        if (same) {
            for (std::size_t i = 0; i < m_rowRuns.size(); ++i)
                m_drawnShape[m_drawnShape.size() - m_rowRuns.size() + i].setBottom(y);
        } else {
            m_drawnShape.insert(m_drawnShape.end(), m_rowRuns.begin(), m_rowRuns.end());
        }
        std::swap(m_rowRuns, m_lastRowRuns);
    }
    if (onDrawnShapeChanged)
        onDrawnShapeChanged();
}

void DesktopPetView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect target = event->rect();
    const double ratio = m_front.devicePixelRatio();
    painter.drawImage(
        QRectF(target), m_front,
        QRectF(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio));
}

void DesktopPetView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_interacting = true;
    m_stroked = false;
    m_holding = false;
    m_downPoint = m_screens.pointerLocation();
    QPointer<DesktopPetView> self(this);
    m_holdWork = m_clock.after(holdDelay, [self] {
        if (self)
            self->pressHeld();
    });
}

void DesktopPetView::pressHeld()
{
    if (!m_interacting || m_stroked)
        return;
    QPointer<DesktopPetView> self(this);
    if (onPickUp)
        onPickUp();
    // The application picks the cat up and hands the view the new life before returning; a refused
    // pick-up leaves a plain press.
    if (self)
        m_holding = m_life.carrying();
}

void DesktopPetView::mouseMoveEvent(QMouseEvent*)
{
    if (!m_interacting)
        return;
    const QPointF m = m_screens.pointerLocation();
    if (m_holding) {
        if (onDrag)
            onDrag(m);
        return;
    }
    if (std::hypot(m.x() - m_downPoint.x(), m.y() - m_downPoint.y()) <= strokeDistance)
        return;
    m_stroked = true;
    m_holdWork.cancel();
    const double now = m_clock.now();
    if (now - m_lastStroke > strokeInterval) {
        m_lastStroke = now;
        if (onStroke)
            onStroke();
    }
}

void DesktopPetView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_interacting)
        return;
    m_holdWork = Wakeup();
    const bool held = m_holding;
    const bool stroked = m_stroked;
    // The state is settled before the callbacks, so one that ends the interaction again finds it over.
    m_holding = false;
    m_interacting = false;
    if (held) {
        if (onRelease)
            onRelease();
    } else if (!stroked) {
        if (onTap)
            onTap();
    }
}

void DesktopPetView::cancelInteraction()
{
    m_holdWork = Wakeup();
    const bool held = m_holding;
    m_holding = false;
    m_interacting = false;
    if (held && onRelease)
        onRelease();
}

void DesktopPetView::accessibilityPress()
{
    if (onTap)
        onTap();
}
