#include "DesktopPetPanel.h"

#include "DesktopPanelContent.h"
#include "DesktopSurface.h"
#include "DesktopSurfaces.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

DesktopPetPanel::DesktopPetPanel(QWidget* content, const QString& title, bool acceptsMouse,
                                 DesktopSurfaces& surfaces)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                           (acceptsMouse ? Qt::WindowFlags() : Qt::WindowTransparentForInput)),
      m_content(content), m_acceptsMouse(acceptsMouse)
{
    // All must be set before the native window exists. The title stays for screen readers and tests.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(title);

    content->setParent(this);
    content->move(0, 0);
    content->setFocusPolicy(Qt::NoFocus);
    if (!acceptsMouse)
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(content->size());
    m_origin = pos();

    winId(); // the native window, now that its kind is settled
    m_surface = surfaces.surfaceFor(*windowHandle(), true);
    QPointer<DesktopPetPanel> self(this);
    m_surface->onExposed = [self](QRect deviceRect) {
        if (self)
            self->exposed(deviceRect);
    };
    m_surface->onCompositorChanged = [self] {
        // Nothing repaints by itself when a compositor comes or goes.
        if (self) {
            self->m_content->update();
            self->update();
        }
    };

    m_shaped = dynamic_cast<DesktopPanelContent*>(content);
    if (m_shaped) {
        m_shaped->onHitShapeChanged = [self] {
            if (self && self->m_ignores)
                self->applyInputShape();
        };
        m_shaped->onDrawnShapeChanged = [self] {
            if (self)
                self->applyVisibleShape();
        };
        m_shaped->onPictureChanged = [self](QRect deviceRect) {
            return self && self->putPicture(deviceRect);
        };
        m_shaped->setTracksDrawnShape(true);
    }
}

DesktopPetPanel::~DesktopPetPanel()
{
    if (m_shaped) {
        m_shaped->onHitShapeChanged = nullptr;
        m_shaped->onDrawnShapeChanged = nullptr;
        m_shaped->onPictureChanged = nullptr;
    }
}

bool DesktopPetPanel::event(QEvent* event)
{
    // Qt paints the window through its backing store on an update request, sent or posted.
    if (event->type() == QEvent::UpdateRequest)
        m_surface->aboutToPaint();
    return QWidget::event(event);
}

double DesktopPetPanel::ratio() const
{
    return windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
}

void DesktopPetPanel::orderFront()
{
    if (isVisible()) {
        m_surface->raise();
        return;
    }
    if (pos() != m_origin)
        move(m_origin); // hidden: the one place Qt's own move is used
    m_surface->aboutToShow();
    // Sent afresh on every show: the window system's copy is not ours to trust across a hide.
    m_inputSent = m_visibleSent = false;
    applyInputShape();
    applyVisibleShape();
    // Qt's backing store may be behind the pixels last put on the window directly.
    m_content->update();
    show();
}

void DesktopPetPanel::orderOut()
{
    if (!isVisible())
        return;
    m_surface->aboutToHide();
    // Qt places the window by its own idea of the position when it shows it again: bring that up to date.
    if (pos() != m_origin)
        move(m_origin);
    hide();
}

void DesktopPetPanel::setFrameOrigin(QPoint topLeft)
{
    if (topLeft == m_origin)
        return;
    m_origin = topLeft;
    if (isVisible())
        m_surface->move(topLeft);
    else
        move(topLeft);
}

void DesktopPetPanel::setIgnoresMouseEvents(bool ignores)
{
    if (!m_acceptsMouse || ignores == m_ignores)
        return;
    m_ignores = ignores;
    applyInputShape();
}

void DesktopPetPanel::applyInputShape()
{
    if (!m_acceptsMouse)
        return; // Qt keeps the input shape of a window that is transparent for input empty
    if (!m_ignores) {
        if (m_inputSent && m_inputCleared)
            return;
        m_surface->clearInputRegion();
        m_inputSent = m_inputCleared = true;
        return;
    }
    const std::span<const QRect> shape = m_shaped ? m_shaped->hitShape() : std::span<const QRect>();
    if (m_inputSent && !m_inputCleared && std::ranges::equal(shape, m_sentInput))
        return;
    m_surface->setInputRegion(shape);
    m_sentInput.assign(shape.begin(), shape.end());
    m_inputSent = true;
    m_inputCleared = false;
}

void DesktopPetPanel::applyVisibleShape()
{
    if (!m_shaped)
        return;
    const std::span<const QRect> shape = m_shaped->drawnShape();
    if (m_visibleSent && std::ranges::equal(shape, m_sentVisible))
        return;
    m_surface->setVisibleRegion(shape);
    m_sentVisible.assign(shape.begin(), shape.end());
    m_visibleSent = true;
}

bool DesktopPetPanel::putPicture(QRect deviceRect)
{
    // Straight onto the window: Qt's repaint and backing-store flush cost far more than the pixels.
    const QImage* picture = m_shaped ? m_shaped->windowPicture() : nullptr;
    return picture && isVisible() && m_surface->present(*picture, deviceRect);
}

void DesktopPetPanel::exposed(QRect deviceRect)
{
    if (putPicture(deviceRect))
        return;
    // Qt's backing store may be behind the pixels put on the window directly: the content paints afresh.
    const double r = ratio();
    const int x0 = int(std::floor(deviceRect.left() / r));
    const int y0 = int(std::floor(deviceRect.top() / r));
    const int x1 = int(std::ceil((deviceRect.right() + 1) / r));
    const int y1 = int(std::ceil((deviceRect.bottom() + 1) / r));
    m_content->update(QRect(x0, y0, x1 - x0, y1 - y0));
}
