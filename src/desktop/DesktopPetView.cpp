#include "DesktopPetView.h"

#include "BottomLeft.h"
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

// The size is set in whole pixels because setPixelSize takes an int, so a fractional constant
// would be rounded.
QFont textFont(double pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(QFont::Medium);
    return font;
}

QString fromView(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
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
    // Where the cat is, not the whole panel around it.
    QRect rect() const override
    {
        const QRect frame = static_cast<const DesktopPetView*>(widget())->accessibleFrame();
        return frame.isEmpty() ? QAccessibleWidget::rect() : frame;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<DesktopPetView*>(widget())->accessibilityPress();
        else if (name == showMenuAction())
            static_cast<DesktopPetView*>(widget())->accessibilityShowMenu();
    }
};

// Qt offers class names to each installed factory; returning null leaves the object to the others.
QAccessibleInterface* accessibleFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("DesktopPetView") && object && object->isWidgetType())
        return new DesktopPetAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// Half-open, as the hit test counts a point on the right or top edge as outside.
bool within(const QRectF& r, QPointF p)
{
    // QRectF's right() and bottom() are left plus width and top plus height, without QRect's
    // off-by-one, so they serve as exclusive bounds.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

using namespace DesktopPetMetrics;

DesktopPetView::DesktopPetView(Clock& clock, const Screens& screens, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_screens(screens)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFixedSize(panelWidth, panelHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QString::fromUtf8(helpText));
    setWhatsThis(QString::fromUtf8(helpText));
    connect(&m_screens, &Screens::changed, this, [this] { m_pixelRatio = 0; });
    render(pixelRatio());
}

DesktopPetView::~DesktopPetView() = default;

QRectF DesktopPetView::petRect() const
{
    const double lift = m_reduceMotion ? groundLift : m_life.hop() * m_catSize / 96 + groundLift;
    return QRectF((panelWidth - m_catSize) * 0.5, lift, m_catSize, m_catSize);
}

QRectF DesktopPetView::hitRect() const
{
    // Where the picture lands: a hopping or landing cat is drawn stretched up from its feet (as the
    // scene draws it), and the clicks follow the drawn pixels.
    const QRectF r = petRect();
    if (m_life.mood() == PetLife::Mood::arriving ||
        (m_reduceMotion && m_life.mood() == PetLife::Mood::carried))
        return r;
    const double height = std::min(r.height() * m_life.stretch(), double(panelHeight) - 1);
    const double bottom = std::max(std::min(r.top(), panelHeight - height - 1), 0.0);
    return QRectF(r.left(), bottom, r.width(), height);
}

void DesktopPetView::updateFrame(const SpriteFrame& sprite, const PetLife& life, Companion companion,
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
        if (std::optional<SpriteFrame> faded = m_transition.rendered(life.time()); faded && !faded->isNull())
            m_picture = std::move(*faded);
    }

    const std::string_view description = life.description();
    if (companion != m_accessibleCompanion || description != m_accessibleDescription || !m_accessibleNamed) {
        m_accessibleNamed = true;
        m_accessibleCompanion = companion;
        m_accessibleDescription = description;
        setAccessibleName(fromView(companion.name()) + QStringLiteral(", ") + fromView(description));
    }

    const double ratio = pixelRatio();
    notePicture();
    updateHitShape(ratio);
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
    if (inputs == m_drawnInputs && m_canvas.image().devicePixelRatio() == ratio)
        return;
    m_drawnInputs = inputs;
    render(ratio);
}

bool DesktopPetView::fillHitPixels(const SpriteFrame& frame) const
{
    const QImage& image = frame.image;
    const int width = image.width();
    const int height = image.height();
    if (image.format() == QImage::Format_RGBA8888_Premultiplied) {
        m_hitPixels = image;
    } else {
        std::unique_ptr<DrawingSurface> surface = SpriteAtlas::context(width, height);
        if (!surface)
            return false;
        surface->drawImage(image, QRectF(0, 0, width, height));
        QImage pixels = surface->takeImage();
        if (pixels.isNull() || pixels.format() != QImage::Format_RGBA8888_Premultiplied)
            return false;
        m_hitPixels = std::move(pixels);
    }
    m_hitKey = frame.cacheKey();
    m_hitMirrored = frame.mirrored;
    m_hitWidth = width;
    m_hitHeight = height;
    return true;
}

bool DesktopPetView::containsPet(QPointF p) const
{
    const QRectF r = hitRect();
    if (m_life.arriving())
        return within(r.adjusted(-arrivingMargin, -arrivingMargin, arrivingMargin, arrivingMargin), p);
    if (m_sprite.isNull() || !within(r, p))
        return false;
    const SpriteFrame& image = m_picture;
    if (image.cacheKey() != m_hitKey && !fillHitPixels(image))
        return false;
    int cx = std::clamp(int((p.x() - r.left()) / r.width() * m_hitWidth), 0, m_hitWidth - 1);
    if (m_hitMirrored)
        cx = m_hitWidth - 1 - cx;
    const int cy = std::clamp(int((p.y() - r.top()) / r.height() * m_hitHeight), 0, m_hitHeight - 1);
    return m_hitPixels.constScanLine(m_hitHeight - 1 - cy)[std::size_t(cx) * 4 + 3] >= hitAlpha;
}

bool DesktopPetView::samePixels(const SpriteFrame& frame) const
{
    // Frames are often made afresh with the very pixels of the last one.
    const QImage& image = frame.image;
    if (frame.mirrored != m_hitMirrored || image.format() != QImage::Format_RGBA8888_Premultiplied ||
        image.width() != m_hitWidth || image.height() != m_hitHeight || m_hitPixels.isNull())
        return false;
    if (image.constBits() == m_hitPixels.constBits())
        return true;
    const std::size_t rowBytes = std::size_t(m_hitWidth) * 4;
    for (int y = 0; y < m_hitHeight; ++y) {
        if (std::memcmp(image.constScanLine(y), m_hitPixels.constScanLine(y), rowBytes) != 0)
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
        // The bytes already match, so adopting the new key spares a refill and keeps later key
        // comparisons true.
        m_hitKey = key;
    } else {
        // The result can be ignored: a failed fill leaves the old key, so updateHitShape and
        // containsPet see a mismatch and try again.
        fillHitPixels(m_picture);
        ++m_pictureSerial;
    }
}

void DesktopPetView::updateHitShape(double ratio)
{
    const QRectF r = hitRect();
    const bool arriving = m_life.arriving();
    const bool hasSprite = !m_sprite.isNull();
    if (m_pictureSerial == m_hitShapeSerial && r == m_hitShapeRect && arriving == m_hitShapeArriving &&
        ratio == m_hitShapeRatio)
        return;
    m_hitShapeRatio = ratio;
    m_hitShapeSerial = m_pictureSerial;
    m_hitShapeRect = r;
    m_hitShapeArriving = arriving;

    // The shape holds the device pixels whose centres containsPet accepts (the pointer names a pixel by
    // its centre, and the picture is drawn nearest-neighbour, sampled at pixel centres too), with runs
    // that repeat on the next row merged into taller rectangles.
    const int deviceWidth = int(std::lround(panelWidth * ratio));
    const int deviceHeight = int(std::lround(panelHeight * ratio));
    // The device pixels whose centres lie in [from, to) along x, or in (from, to] along y (the view's
    // half-open areas turned upside down), logical top-left coordinates.
    const auto columnsWithin = [ratio](double from, double to, int count) {
        return std::pair(std::clamp(int(std::ceil(from * ratio - 0.5)), 0, count),
                         std::clamp(int(std::ceil(to * ratio - 0.5)), 0, count));
    };
    const auto rowsWithin = [ratio](double from, double to, int count) {
        return std::pair(std::clamp(int(std::floor(from * ratio - 0.5)) + 1, 0, count),
                         std::clamp(int(std::floor(to * ratio - 0.5)) + 1, 0, count));
    };
    m_hitShape.clear();
    if (arriving) {
        const QRectF area = BottomLeft::toTopLeft(
            r.adjusted(-arrivingMargin, -arrivingMargin, arrivingMargin, arrivingMargin), panelHeight);
        const auto [left, right] = columnsWithin(area.left(), area.right(), deviceWidth);
        const auto [top, bottom] = rowsWithin(area.top(), area.bottom(), deviceHeight);
        const OpaqueRuns::Run run{left, right - left};
        for (int y = top; left < right && y < bottom; ++y)
            m_hitShape.addRow(y, std::span(&run, 1));
    } else if (hasSprite && (m_picture.cacheKey() == m_hitKey || fillHitPixels(m_picture))) {
        const QRectF area = BottomLeft::toTopLeft(r, panelHeight);
        const auto [left, right] = columnsWithin(area.left(), area.right(), deviceWidth);
        const auto [top, bottom] = rowsWithin(area.top(), area.bottom(), deviceHeight);
        // The frame column and row each device pixel samples decide the shape wholly, so a shape worked
        // out before for the same picture sampled the same way is taken as it is.
        std::swap(m_hitColumns, m_lastHitColumns);
        std::swap(m_hitRows, m_lastHitRows);
        m_hitColumns.clear();
        for (int x = left; x < right; ++x) {
            const int column =
                std::clamp(int(((x + 0.5) / ratio - r.left()) / r.width() * m_hitWidth), 0, m_hitWidth - 1);
            m_hitColumns.push_back(m_hitMirrored ? m_hitWidth - 1 - column : column);
        }
        m_hitRows.clear();
        for (int y = top; y < bottom; ++y) {
            const double viewY = panelHeight - (y + 0.5) / ratio;
            m_hitRows.push_back(
                std::clamp(int((viewY - r.top()) / r.height() * m_hitHeight), 0, m_hitHeight - 1));
        }
        const bool steady = left == m_lastHitLeft && top == m_lastHitTop &&
                            m_hitColumns == m_lastHitColumns && m_hitRows == m_lastHitRows;
        m_lastHitLeft = left;
        m_lastHitTop = top;
        const qint64 picture = m_picture.cacheKey();
        std::size_t kept = 0;
        for (; kept < m_keptHitShapes.size(); ++kept) {
            if (m_keptHitShapeUses[kept].picture != picture)
                continue;
            const KeptHitShape& k = m_keptHitShapes[kept];
            if (k.left == left && k.top == top && k.columns == m_hitColumns && k.rows == m_hitRows)
                break;
        }
        if (kept < m_keptHitShapes.size()) {
            m_keptHitShapeUses[kept].used = ++m_hitShapeClock;
            m_hitShape = m_keptHitShapes[kept].shape;
        } else {
            // A frame row sampled by the same columns gives the same runs on every device row that samples
            // it, this frame and the next (a breathing cat is the same picture drawn a little taller): each
            // is scanned once.
            if (m_rowRunsSerial != m_pictureSerial || m_rowRunsLeft != left ||
                m_rowRunsColumns != m_hitColumns || m_rowRuns.size() != std::size_t(m_hitHeight)) {
                m_rowRunsSerial = m_pictureSerial;
                m_rowRunsLeft = left;
                m_rowRunsColumns = m_hitColumns;
                m_rowRuns.resize(std::size_t(m_hitHeight));
                m_rowRunsKnown.assign(std::size_t(m_hitHeight), false);
            }
            for (int y = top; y < bottom; ++y) {
                const auto cy = std::size_t(m_hitRows[std::size_t(y - top)]);
                std::vector<OpaqueRuns::Run>& runs = m_rowRuns[cy];
                if (!m_rowRunsKnown[cy]) {
                    m_rowRunsKnown[cy] = true;
                    const std::uint8_t* row = m_hitPixels.constScanLine(m_hitHeight - 1 - int(cy));
                    runs.clear();
                    OpaqueRuns::scan(
                        left, right,
                        [&](int x) {
                            return row[std::size_t(m_hitColumns[std::size_t(x - left)]) * 4 + 3] >= hitAlpha;
                        },
                        runs);
                }
                m_hitShape.addRow(y, runs);
            }
            // Only a shape sampled in place is kept: one of a cat growing as it breathes would only
            // push out what comes back.
            constexpr std::size_t keptShapes = 160; // a gait cycle each way and then some
            if (steady && m_keptHitShapes.size() >= keptShapes) {
                const auto oldest =
                    std::min_element(m_keptHitShapeUses.begin(), m_keptHitShapeUses.end(),
                                     [](const auto& a, const auto& b) { return a.used < b.used; });
                const auto index = std::size_t(oldest - m_keptHitShapeUses.begin());
                m_keptHitShapes[index] = std::move(m_keptHitShapes.back());
                m_keptHitShapes.pop_back();
                *oldest = m_keptHitShapeUses.back();
                m_keptHitShapeUses.pop_back();
            }
            if (steady) {
                m_keptHitShapes.push_back({left, top, m_hitColumns, m_hitRows, m_hitShape});
                m_keptHitShapeUses.push_back({picture, ++m_hitShapeClock});
            }
        }
    }
    if (onHitShapeChanged)
        onHitShapeChanged();
}

// Without a sprite the surface is left as it was, not cleared.
void DesktopPetView::draw(DrawingSurface& context) const
{
    if (m_sprite.isNull())
        return;
    context.clearRect(QRectF(0, 0, panelWidth, panelHeight));
    drawContents(context);
}

void DesktopPetView::drawContents(DrawingSurface& context) const
{
    if (m_sprite.isNull())
        return;
    const QRectF r = petRect();
    PetScene::drawPet(context, m_picture, r, m_life, false, panelWidth, panelHeight, m_reduceMotion);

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
        const QRectF bubble(bubbleMargin, y, panelWidth - 2 * bubbleMargin, bubbleHeight);
        QColor background = palette().color(QPalette::Window);
        background.setAlphaF(float(bubbleAlpha));
        const QColor foreground = palette().color(QPalette::WindowText);
        const QFont font = textFont(bubbleFontSize);
        if (*text != m_bubbleLook.text || background != m_bubbleLook.background ||
            foreground != m_bubbleLook.foreground || font != m_bubbleLook.font) {
            m_bubbleLook = {std::string(*text), background, foreground, font};
            ++m_bubbleLookSerial;
        }
        context.drawGroup(m_bubbleLookSerial, bubble, [&] {
            context.setFillColor(background);
            context.fillRoundedRect(bubble, bubbleRadius);
            context.drawText(fromView(*text),
                             bubble.adjusted(bubbleInsetX, bubbleInsetY, -bubbleInsetX, -bubbleInsetY), font,
                             foreground, Qt::AlignHCenter | Qt::AlignTop);
        });
    }
}

void DesktopPetView::render(double ratio)
{
    const QSize pixels(int(std::lround(panelWidth * ratio)), int(std::lround(panelHeight * ratio)));
    if (m_canvas.resize(pixels, ratio))
        QWidget::update();
    const QRect changed =
        m_canvas.draw(panelHeight, [this](DrawingSurface& context) { drawContents(context); });
    if (changed.isEmpty())
        return;
    // The window's new cut first, then the pixels: the pixels then cover what the cut exposes.
    if (m_canvas.tracksDrawnShape() && onDrawnShapeChanged)
        onDrawnShapeChanged();
    if (!onPictureChanged || !onPictureChanged(changed)) {
        const int x0 = int(std::floor(changed.left() / ratio));
        const int y0 = int(std::floor(changed.top() / ratio));
        const int x1 = int(std::ceil((changed.right() + 1) / ratio));
        const int y1 = int(std::ceil((changed.bottom() + 1) / ratio));
        QWidget::update(QRect(x0, y0, x1 - x0, y1 - y0));
    }
}

void DesktopPetView::setTracksDrawnShape(bool on)
{
    if (on == m_canvas.tracksDrawnShape())
        return;
    m_canvas.setTracksDrawnShape(on);
    // The listener is told at once, since a cat that stays still may not cause another render for
    // a while.
    if (on && onDrawnShapeChanged)
        onDrawnShapeChanged();
}

void DesktopPetView::setAccessibleFrame(QRect frame)
{
    if (frame == m_accessibleFrame)
        return;
    // Stored even when no assistive tool is active, so one that connects later reads the current
    // place.
    m_accessibleFrame = frame;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::LocationChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void DesktopPetView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        m_drawnInputs = {};
        render(pixelRatio());
    }
}

double DesktopPetView::pixelRatio()
{
    if (m_pixelRatio <= 0)
        m_pixelRatio = devicePixelRatioF();
    return m_pixelRatio;
}

bool DesktopPetView::event(QEvent* event)
{
    // The ratio is the window's screen's: looked up again when that may have changed (the screens' own
    // changes, a ratio among them, come from m_screens).
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
    case QEvent::Show:
    case QEvent::ParentChange:
        m_pixelRatio = 0;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DesktopPetView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode replaces the alpha too; blending would let earlier translucent pixels show
    // through and build up.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect target = event->rect();
    const QImage& picture = m_canvas.image();
    const double ratio = picture.devicePixelRatio();
    // The source rectangle is in image pixels: at ratio 2 a target at 10, 10 of 20 by 20 reads
    // from 20, 20, 40 by 40.
    painter.drawImage(
        QRectF(target), picture,
        QRectF(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio));
}

void DesktopPetView::mousePressEvent(QMouseEvent* event)
{
    // Clicks reach the panel only on the cat's pixels (or while a press is under way).
    if (event->button() == Qt::RightButton && !m_interacting) {
        if (onMenuRequested)
            onMenuRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_interacting = true;
    m_stroked = false;
    m_holding = false;
    // Where the press was, not where the pointer is by now: under XWayland the press can reach us after
    // the pointer has moved on, and a hold measured from there took the first small move the other way
    // for a stroke.
    m_downPoint = m_screens.pixelCentre(event->globalPosition());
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
    const bool carried = onPickUp && onPickUp();
    if (self)
        m_holding = carried;
}

void DesktopPetView::mouseMoveEvent(QMouseEvent*)
{
    if (!m_interacting)
        return;
    const QPointF m = m_screens.pointerLocation();
    // A held cat takes every move as a drag, so neither the stroke distance nor its interval
    // applies.
    if (m_holding) {
        if (onDrag)
            onDrag(m);
        return;
    }
    // Measured from the press, not the last move: an offset of 2, 2 is about 2.8 points and still
    // a steady press, while 3, 1 is about 3.2 and a stroke.
    if (std::hypot(m.x() - m_downPoint.x(), m.y() - m_downPoint.y()) <= strokeDistance)
        return;
    // This stays set until the next press, so going back to the starting point brings back neither
    // the hold nor the tap.
    m_stroked = true;
    m_holdWork.cancel();
    const double now = m_clock.now();
    // The last stroke's time carries over from one press to the next, so quick separate strokes
    // are limited too.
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
    // A stroke ends silently, having been reported while moving. A long press whose pick-up was
    // refused was neither held nor stroked, so it counts as a tap.
    if (held) {
        if (onRelease)
            onRelease();
    } else if (!stroked) {
        if (onTap)
            onTap();
    }
}

// Ends a press without a mouse release: a held cat is released, but an unfinished press gives no
// tap. The state is cleared before the callback, and a button release arriving afterwards is
// ignored because no interaction is under way.
void DesktopPetView::cancelInteraction()
{
    m_holdWork = Wakeup();
    const bool held = m_holding;
    m_holding = false;
    m_interacting = false;
    if (held && onRelease)
        onRelease();
}

// Takes the same path as a mouse tap but leaves the press state alone, so it can come in the
// middle of a real press.
void DesktopPetView::accessibilityPress()
{
    if (onTap)
        onTap();
}

void DesktopPetView::accessibilityShowMenu()
{
    if (!onMenuRequested)
        return;
    const QRect frame =
        m_accessibleFrame.isEmpty() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : m_accessibleFrame;
    onMenuRequested(frame.center());
}
