#include "TouchBarStripWindow.h"

#include "DesktopSurface.h"
#include "DesktopSurfaces.h"
#include "PresentedPicture.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Touch Bar look: dark rounded buttons with light text. Applies to every button hosted in the strip.
const char* const stripStyle = R"(
QPushButton, QToolButton {
    background-color: #3a3a3c;
    color: #f5f5f7;
    border: none;
    border-radius: 6px;
    padding: 0px 12px;
    min-height: 30px;
    max-height: 30px;
    font-size: 13px;
}
QPushButton:pressed, QToolButton:pressed { background-color: #636366; }
QPushButton:disabled, QToolButton:disabled { color: #8e8e93; }
)";

// The small round close box at the left end.
class CloseBox : public QAbstractButton {
public:
    explicit CloseBox(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("closeBox"));
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(TouchBarStripWindow::closeBoxSize, TouchBarStripWindow::closeBoxSize);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? QColor(0x63, 0x63, 0x66) : QColor(0x3a, 0x3a, 0x3c));
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
        painter.setPen(QPen(QColor(0xd1, 0xd1, 0xd6), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        const double arm = 4.0;
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    }
};

// The upper bound is raised to the minimum because std::clamp is undefined when its upper bound
// lies below the lower one.
int boundedWidth(const QWidget* view, int width)
{
    return std::clamp(width, view->minimumWidth(), std::max(view->minimumWidth(), view->maximumWidth()));
}

} // namespace

// Holds one hosted view at a fixed size and keeps it centred, so the strip never has to change the
// constraints of a widget that someone else owns.
class TouchBarItemSlot : public QWidget {
public:
    TouchBarItemSlot(QWidget* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        view->setParent(this);
    }

    QWidget* view() const { return m_view; }

    // Called when the view's preferred size may have changed (a new title, a new icon).
    std::function<void()> onViewResized;

    void layOut()
    {
        // The view's owner may have deleted it meanwhile; the QPointer is then null.
        if (!m_view)
            return;
        // The view fills the slot up to its own maximum, but its minimum wins even if it then
        // overhangs the slot. A view at most 22 high in a 30 high slot gets y = (30 - 22) / 2 = 4.
        const QSize size =
            QSize(std::min(width(), m_view->maximumWidth()), std::min(height(), m_view->maximumHeight()))
                .expandedTo(m_view->minimumSize());
        m_view->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        // Needed because setParent() in the constructor leaves the view hidden.
        m_view->show();
    }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }

    bool event(QEvent* event) override
    {
        // A widget without a layout learns this way that a child's size hint changed.
        if (event->type() == QEvent::LayoutRequest && onViewResized)
            onViewResized();
        return QWidget::event(event);
    }

private:
    QPointer<QWidget> m_view;
};

TouchBarStripWindow::TouchBarStripWindow(DesktopSurfaces* surfaces, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          (surfaces ? Qt::BypassWindowManagerHint : Qt::WindowStaysOnTopHint))
{
    setObjectName(QStringLiteral("virtualTouchBar"));
    setWindowTitle(QStringLiteral("Touch Bar"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString::fromLatin1(stripStyle));
    setFixedHeight(stripHeight);

    m_closeBox = new CloseBox(this);
    m_closeBox->hide();
    connect(m_closeBox, &QAbstractButton::clicked, this, &TouchBarStripWindow::closeBoxClicked);

    if (surfaces) {
        winId(); // the native window, now that its kind is settled
        m_surface = surfaces->surfaceFor(*windowHandle(), false);
        m_surface->onExposed = [this](QRect deviceRect) { exposed(deviceRect); };
    }
}

TouchBarStripWindow::~TouchBarStripWindow()
{
    // The hosted views belong to their items' owners: hand them back before Qt deletes our children.
    for (TouchBarItemSlot* slot : std::as_const(m_slots))
        detach(slot->view());
}

void TouchBarStripWindow::showStrip()
{
    if (!m_surface) {
        show();
        return;
    }
    if (isVisible()) {
        m_surface->raise();
        return;
    }
    m_surface->aboutToShow();
    // Qt's backing store may be behind the pixels last put on the window directly.
    update();
    show();
}

// A positive width hint wins, limited to the view's own range: a hint of 200 with a maximum of 120
// gives 120. Without a hint, a principal view with a real maximum gets that maximum, and other
// views get at least 30, the strip's height, unless their maximum is smaller.
int TouchBarStripWindow::slotWidth(const QWidget* view, bool principal)
{
    const QSize hint = view->sizeHint();
    if (hint.isValid() && hint.width() > 0)
        return boundedWidth(view, hint.width());
    // No preference stated: a principal item takes all it may have (capped), others the least they need.
    if (principal && view->maximumWidth() < QWIDGETSIZE_MAX)
        return view->maximumWidth();
    return boundedWidth(view, std::max(view->minimumWidth(), stripHeight));
}

// A close box, items of 80 and 100 and one Control Strip view of 40 need 12 + 22 + 180 + 40 = 254,
// plus three gaps of 6, plus 8 for the wider Control Strip gap: 280.
int TouchBarStripWindow::preferredWidth(const Content& content)
{
    int width = 2 * endPadding;
    int count = 0;
    if (content.closeBox) {
        width += closeBoxSize;
        ++count;
    }
    for (const QWidget* view : content.items) {
        width += slotWidth(view, view == content.principal);
        ++count;
    }
    for (const QWidget* view : content.controlStrip) {
        width += slotWidth(view, false);
        ++count;
    }
    width += std::max(0, count - 1) * itemSpacing;
    // The wider gap replaces a normal one that is already counted, so only the difference is
    // added, and only if something stands to its left.
    if (!content.controlStrip.isEmpty() && (content.closeBox || !content.items.isEmpty()))
        width += controlStripGap - itemSpacing;
    return width;
}

void TouchBarStripWindow::setContent(const Content& content)
{
    const QList<QWidget*> wanted = content.items + content.controlStrip;
    QList<TouchBarItemSlot*> kept;
    for (TouchBarItemSlot* slot : std::as_const(m_slots)) {
        if (slot->view() && wanted.contains(slot->view())) {
            kept << slot;
            continue;
        }
        detach(slot->view());
        // Later: this may run inside an event handler of the view that just left.
        slot->hide();
        slot->deleteLater();
    }
    m_slots = kept;
    m_content = content;

    if (wanted.isEmpty() && !content.closeBox) {
        if (m_surface && isVisible())
            m_surface->aboutToHide();
        hide();
        return;
    }
    layOutContent();
}

void TouchBarStripWindow::viewResized(TouchBarItemSlot* slot)
{
    // Every frame may set a button's icon again; only a change of the width the view wants moves anything.
    const QWidget* view = slot->view();
    if (view && isVisible() && slot->width() != slotWidth(view, view == m_content.principal))
        layOutContent();
}

void TouchBarStripWindow::layOutContent()
{
    const Content& content = m_content;
    int x = endPadding;
    bool first = true;
    auto advance = [&](int width) {
        if (!first)
            x += itemSpacing;
        first = false;
        const int start = x;
        x += width;
        return start;
    };
    m_closeBox->setVisible(content.closeBox);
    if (content.closeBox)
        m_closeBox->move(advance(closeBoxSize), (stripHeight - closeBoxSize) / 2);
    for (QWidget* view : content.items) {
        const int width = slotWidth(view, view == content.principal);
        slotFor(view)->setGeometry(advance(width), 0, width, stripHeight);
    }
    m_controlStripStart = -1;
    if (!content.controlStrip.isEmpty() && !first) {
        m_controlStripStart = x + controlStripGap / 2;
        x += controlStripGap - itemSpacing;
    }
    for (QWidget* view : content.controlStrip) {
        const int width = slotWidth(view, false);
        slotFor(view)->setGeometry(advance(width), 0, width, stripHeight);
    }
    for (TouchBarItemSlot* slot : std::as_const(m_slots)) {
        slot->layOut();
        slot->show();
    }

    setFixedWidth(x + endPadding);
    // Without a compositor the transparent corners would show black: cut them off.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    place();
    showStrip();
    update();
}

void TouchBarStripWindow::place()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. On an available area of
    // 1920 by 1040 at the origin, a strip 280 wide lands at x = 820, y = 1040 - 6 - 30 = 1004.
    move(available.x() + (available.width() - width()) / 2, available.bottom() + 1 - bottomGap - stripHeight);
}

void TouchBarStripWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    if (m_controlStripStart >= 0) {
        painter.setBrush(QColor(0x2c, 0x2c, 0x2e));
        painter.drawRect(QRectF(m_controlStripStart, 6, 1, stripHeight - 12));
    }
}

void TouchBarStripWindow::detach(QWidget* view)
{
    if (!view)
        return;
    if (auto* presented = dynamic_cast<PresentedPicture*>(view))
        presented->onPictureChanged = nullptr;
    view->hide();
    view->setParent(nullptr);
}

TouchBarItemSlot* TouchBarStripWindow::slotFor(QWidget* view)
{
    for (TouchBarItemSlot* slot : std::as_const(m_slots)) {
        if (slot->view() == view)
            return slot;
    }
    auto* slot = new TouchBarItemSlot(view, this);
    slot->onViewResized = [this, slot] { viewResized(slot); };
    m_slots << slot;
    if (auto* presented = dynamic_cast<PresentedPicture*>(view); presented && m_surface) {
        presented->onPictureChanged = [this, view, presented](QRect damage) {
            return presentView(view, presented->picture(), damage);
        };
    }
    return slot;
}

bool TouchBarStripWindow::presentView(const QWidget* view, const QImage& picture, QRect damage)
{
    const QWindow* window = windowHandle();
    if (!m_surface || !window || !isVisible() || !view->isVisible() ||
        picture.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const double ratio = window->devicePixelRatio();
    if (picture.devicePixelRatio() != ratio)
        return false;
    const QSize pixels(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    const QPoint at = view->mapTo(this, QPoint(0, 0));
    const QPoint offset(int(std::lround(at.x() * ratio)), int(std::lround(at.y() * ratio)));
    const QRect target = (damage & picture.rect()).translated(offset) & QRect(QPoint(0, 0), pixels);
    if (target.isEmpty())
        return true;
    // Rows of a put request come from one picture of the window's size; only the damaged part is kept.
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
    }
    const std::size_t rowBytes = std::size_t(target.width()) * 4;
    for (int y = target.top(); y <= target.bottom(); ++y)
        std::memcpy(m_picture.scanLine(y) + std::size_t(target.left()) * 4,
                    picture.constScanLine(y - offset.y()) + std::size_t(target.left() - offset.x()) * 4,
                    rowBytes);
    return m_surface->present(m_picture, target);
}

void TouchBarStripWindow::exposed(QRect deviceRect)
{
    // Qt's backing store may be behind the pixels put on the window directly: that part paints afresh.
    const double ratio = windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
    const int x0 = int(std::floor(deviceRect.left() / ratio));
    const int y0 = int(std::floor(deviceRect.top() / ratio));
    const int x1 = int(std::ceil((deviceRect.right() + 1) / ratio));
    const int y1 = int(std::ceil((deviceRect.bottom() + 1) / ratio));
    update(QRect(x0, y0, x1 - x0, y1 - y0));
}
