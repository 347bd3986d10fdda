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

// The alpha byte of an RGBA8888 pixel read as one 32-bit word.
const std::uint32_t alphaMask = [] {
    std::uint32_t mask = 0;
    const std::uint8_t bytes[4] = {0, 0, 0, 0xff};
    std::memcpy(&mask, bytes, 4);
    return mask;
}();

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
    const bool animate = companion == m_companion && !life.arriving() && !life.moving() && !reduceMotion;
    m_transition.update(sprite, {companion, life.animationKey()}, life.time(), animate);
    m_sprite = sprite;
    m_life = life;
    m_companion = companion;
    m_reduceMotion = reduceMotion;

    m_picture = m_sprite;
    if (!reduceMotion && !m_sprite.isNull()) {
        if (std::optional<QImage> faded = m_transition.rendered(life.time()); faded && !faded->isNull())
            m_picture = std::move(*faded);
    }

    const std::string_view description = life.description();
    if (companion != m_accessibleCompanion || description != m_accessibleDescription ||
        accessibleName().isEmpty()) {
        m_accessibleCompanion = companion;
        m_accessibleDescription = description;
        setAccessibleName(fromView(companion.name()) + QStringLiteral(", ") + fromView(description));
    }

    notePicture();
    updateHitShape();
    const std::optional<std::string_view> bubble = life.bubble();
    using Mood = PetLife::Mood;
    const Mood mood = life.mood();
    // Moods whose picture moves with the pose time even on a still frame.
    const bool timed = mood == Mood::annoyed || mood == Mood::attacking || mood == Mood::arriving ||
                       mood == Mood::carried || mood == Mood::sleeping || mood == Mood::petted;
    const PictureInputs inputs{m_pictureSerial,
                               petRect(),
                               mood,
                               reduceMotion,
                               life.stretch(),
                               bubble ? bubble->data() : nullptr,
                               bubble ? bubble->size() : 0,
                               timed ? life.poseTime() : 0.0};
    if (inputs == m_drawnInputs && m_front.devicePixelRatio() == devicePixelRatioF())
        return;
    m_drawnInputs = inputs;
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

bool DesktopPetView::samePixels(const QImage& image) const
{
    // Frames are often made afresh with the very pixels of the last one.
    if (image.format() != QImage::Format_RGBA8888_Premultiplied || image.width() != m_hitWidth ||
        image.height() != m_hitHeight || m_hitPixels.empty())
        return false;
    const std::size_t rowBytes = std::size_t(m_hitWidth) * 4;
    for (int y = 0; y < m_hitHeight; ++y) {
        if (std::memcmp(image.constScanLine(y), m_hitPixels.data() + rowBytes * std::size_t(y), rowBytes) !=
            0)
            return false;
    }
    return true;
}

void DesktopPetView::notePicture()
{
    // A frame made afresh with the very pixels of the last one counts as the same picture, so its hit
    // shape and rendering are kept; the pixel cache is filled for every new picture.
    const qint64 key = m_sprite.isNull() ? 0 : m_picture.cacheKey();
    if (key == m_pictureKey)
        return;
    m_pictureKey = key;
    if (key == 0) {
        ++m_pictureSerial;
    } else if (m_hitKey != 0 && samePixels(m_picture)) {
        m_hitKey = key;
    } else {
        fillHitPixels(m_picture);
        ++m_pictureSerial;
    }
}

void DesktopPetView::updateHitShape()
{
    const QRectF r = petRect();
    const bool arriving = m_life.arriving();
    const bool hasSprite = !m_sprite.isNull();
    if (m_pictureSerial == m_hitShapeSerial && r == m_hitShapeRect && arriving == m_hitShapeArriving)
        return;
    m_hitShapeSerial = m_pictureSerial;
    m_hitShapeRect = r;
    m_hitShapeArriving = arriving;

    // A pointer at row y of the view (top-left origin) is at y' = height - y in view coordinates. The
    // shape holds exactly the grid points containsPet accepts (the same arithmetic, one run of columns
    // at a time), with runs that repeat on the next row merged into taller rectangles.
    m_hitShape.clear();
    if (arriving) {
        const QRectF area = r.adjusted(-arrivingMargin, -arrivingMargin, arrivingMargin, arrivingMargin);
        const int left = std::max(0, int(std::ceil(area.left())));
        const int right = std::min(viewWidth, int(std::ceil(area.right())));
        const int top = std::max(0, int(std::floor(viewHeight - area.bottom())) + 1);
        const int bottom = std::min(viewHeight, int(std::floor(viewHeight - area.top())) + 1);
        if (left < right && top < bottom)
            m_hitShape.push_back(QRect(left, top, right - left, bottom - top));
    } else if (hasSprite && (m_picture.cacheKey() == m_hitKey || fillHitPixels(m_picture))) {
        const int left = std::max(0, int(std::ceil(r.left())));
        const int right = std::min(viewWidth, int(std::ceil(r.right())));
        const int top = std::max(0, int(std::floor(viewHeight - r.bottom())) + 1);
        const int bottom = std::min(viewHeight, int(std::floor(viewHeight - r.top())) + 1);
        m_hitColumns.clear();
        for (int x = left; x < right; ++x)
            m_hitColumns.push_back(
                std::clamp(int((x - r.left()) / r.width() * m_hitWidth), 0, m_hitWidth - 1));
        std::size_t previousStart = 0, previousEnd = 0; // the previous row's runs in m_hitShape
        for (int y = top; y < bottom; ++y) {
            const int cy =
                std::clamp(int((viewHeight - y - r.top()) / r.height() * m_hitHeight), 0, m_hitHeight - 1);
            const std::uint8_t* row =
                m_hitPixels.data() + std::size_t(m_hitHeight - 1 - cy) * std::size_t(m_hitWidth) * 4;
            const std::size_t start = m_hitShape.size();
            int run = -1;
            for (int x = left; x <= right; ++x) {
                const bool on =
                    x < right && row[std::size_t(m_hitColumns[std::size_t(x - left)]) * 4 + 3] >= hitAlpha;
                if (on && run < 0) {
                    run = x;
                } else if (!on && run >= 0) {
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
    }
    if (onHitShapeChanged)
        onHitShapeChanged();
}

void DesktopPetView::draw(DrawingSurface& context) const
{
    if (m_sprite.isNull())
        return;
    context.clearRect(QRectF(0, 0, viewWidth, viewHeight));
    drawContents(context);
}

void DesktopPetView::drawContents(DrawingSurface& context) const
{
    if (m_sprite.isNull())
        return;
    const QRectF r = petRect();
    PetScene::drawPet(context, m_picture, r, m_life, false, viewWidth, viewHeight, m_reduceMotion);

    if (m_life.affectionate()) {
        const double f = std::fmod(m_life.poseTime(), 1.0);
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
        // The X server's own pixel layout, so changed parts go to the window as they are.
        m_back = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_back.setDevicePixelRatio(ratio);
        m_back.fill(Qt::transparent);
        m_front = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_front.setDevicePixelRatio(ratio);
        m_front.fill(Qt::transparent);
        m_backBounds = QRect();
        m_painter = std::make_unique<QPainter>(&m_back);
        QWidget::update();
    }
    // Both buffers are transparent outside what the last frame drew, so only that is cleared (by hand:
    // a painter fill is split across Qt's painting threads, which cost more than the drawing), and only
    // it and what this frame draws are compared. The new picture is drawn on a wholly clear canvas, so
    // its pixels are exactly those of a full redraw.
    const int height = m_back.height();
    const int width = m_back.width();
    const QRect canvas(0, 0, width, height);
    const QRect cleared = m_backBounds & canvas;
    for (int y = cleared.top(); y <= cleared.bottom(); ++y)
        std::memset(m_back.scanLine(y) + std::size_t(cleared.left()) * 4, 0,
                    std::size_t(cleared.width()) * 4);
    QRect drawn;
    {
        DrawingSurface context(*m_painter, viewHeight);
        context.trackDrawnBounds();
        drawContents(context);
        drawn = context.drawnBounds() & canvas;
    }
    m_backBounds = drawn;

    // Which rows and columns changed: only those are copied and repainted.
    const QRect compared = cleared | drawn;
    const int left = compared.left();
    const std::size_t spanBytes = std::size_t(compared.width()) * 4;
    int firstRow = height, lastRow = -1, firstColumn = width, lastColumn = -1;
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        const auto* next = reinterpret_cast<const std::uint32_t*>(m_back.constScanLine(y));
        const auto* shown = reinterpret_cast<const std::uint32_t*>(m_front.constScanLine(y));
        if (std::memcmp(next + left, shown + left, spanBytes) == 0)
            continue;
        firstRow = std::min(firstRow, y);
        lastRow = y;
        int x = left;
        while (x < firstColumn && next[x] == shown[x])
            ++x;
        firstColumn = std::min(firstColumn, x);
        int z = compared.right();
        while (z > lastColumn && next[z] == shown[z])
            --z;
        lastColumn = std::max(lastColumn, z);
    }
    if (lastRow < 0)
        return;
    for (int y = firstRow; y <= lastRow; ++y)
        std::memcpy(m_front.scanLine(y) + std::size_t(left) * 4,
                    m_back.constScanLine(y) + std::size_t(left) * 4, spanBytes);
    // The window's new cut first, then the pixels: the pixels then cover what the cut exposes.
    if (m_tracksDrawnShape)
        updateDrawnShape(firstRow, lastRow, drawn.left(), drawn.right());
    const QRect changed(firstColumn, firstRow, lastColumn + 1 - firstColumn, lastRow + 1 - firstRow);
    if (!onPictureChanged || !onPictureChanged(changed)) {
        const int x0 = int(std::floor(firstColumn / ratio));
        const int y0 = int(std::floor(firstRow / ratio));
        const int x1 = int(std::ceil((lastColumn + 1) / ratio));
        const int y1 = int(std::ceil((lastRow + 1) / ratio));
        QWidget::update(QRect(x0, y0, x1 - x0, y1 - y0));
    }
}

void DesktopPetView::setTracksDrawnShape(bool on)
{
    if (on == m_tracksDrawnShape)
        return;
    m_tracksDrawnShape = on;
    m_drawnRows.clear();
    m_drawnShape.clear();
    if (on)
        updateDrawnShape(0, m_front.height() - 1, 0, m_front.width() - 1);
}

void DesktopPetView::updateDrawnShape(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    // Runs of pixels with any alpha, kept per row; only rows that changed are scanned again, and only
    // between the columns given, outside which they are transparent. Rows whose runs repeat the
    // previous row's extend those rectangles downwards.
    const int width = m_front.width();
    const int height = m_front.height();
    if (m_drawnRows.size() != std::size_t(height)) {
        m_drawnRows.assign(std::size_t(height), {});
        firstRow = 0;
        lastRow = height - 1;
        firstColumn = 0;
        lastColumn = width - 1;
    }
    const int begin = std::max(firstColumn, 0);
    const int end = std::min(lastColumn + 1, width);
    for (int y = std::max(firstRow, 0); y <= std::min(lastRow, height - 1); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(m_front.constScanLine(y));
        std::vector<std::pair<int, int>>& runs = m_drawnRows[std::size_t(y)];
        runs.clear();
        int run = -1;
        for (int x = begin; x < end; ++x) {
            const bool on = (row[x] & alphaMask) != 0;
            if (on && run < 0) {
                run = x;
            } else if (!on && run >= 0) {
                runs.emplace_back(run, x - run);
                run = -1;
            }
        }
        if (run >= 0)
            runs.emplace_back(run, end - run);
    }
    m_drawnShape.clear();
    const std::vector<std::pair<int, int>>* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        const std::vector<std::pair<int, int>>& runs = m_drawnRows[std::size_t(y)];
        if (previous && !runs.empty() && runs == *previous) {
            for (std::size_t i = 0; i < runs.size(); ++i)
                m_drawnShape[m_drawnShape.size() - runs.size() + i].setBottom(y);
        } else {
            for (const auto& [x, length] : runs)
                m_drawnShape.push_back(QRect(x, y, length, 1));
        }
        previous = &runs;
    }
    if (onDrawnShapeChanged)
        onDrawnShapeChanged();
}

void DesktopPetView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        m_drawnInputs = {};
        render();
    }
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
