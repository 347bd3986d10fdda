#include "DesktopPetPanel.h"

#include "DesktopPanelContent.h"
#include "X11CompositorWatcher.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QWindow>

#include <cmath>

DesktopPetPanel::DesktopPetPanel(QWidget* content, const QString& title, bool acceptsMouse)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                           (acceptsMouse ? Qt::WindowFlags() : Qt::WindowTransparentForInput)),
      m_content(content), m_acceptsMouse(acceptsMouse)
{
    // Both must be set before the native window exists.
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

    m_shaped = dynamic_cast<DesktopPanelContent*>(content);
    if (m_shaped) {
        QPointer<DesktopPetPanel> self(this);
        m_shaped->onHitShapeChanged = [self] {
            if (self && self->m_ignores)
                self->applyInputShape();
        };
        m_shaped->onDrawnShapeChanged = [self] {
            if (self)
                self->applyBoundingShape();
        };
        m_shaped->onPictureChanged = [self](QRect deviceRect) {
            return self && self->putPicture(deviceRect);
        };
    }
    m_confirmationTimer.setSingleShot(true);
    m_confirmationTimer.setInterval(confirmationDelay);
    m_confirmationTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_confirmationTimer, &QTimer::timeout, this, &DesktopPetPanel::resendConfirmation);
    m_compositor = X11CompositorWatcher::shared();
    if (m_compositor)
        connect(m_compositor, &X11CompositorWatcher::changed, this, &DesktopPetPanel::compositorChanged);
}

DesktopPetPanel::~DesktopPetPanel()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_shaped) {
        m_shaped->onHitShapeChanged = nullptr;
        m_shaped->onDrawnShapeChanged = nullptr;
        m_shaped->onPictureChanged = nullptr;
    }
}

QPoint DesktopPetPanel::nativePoint(QPoint logical) const
{
    const double ratio = windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
    return QPoint(int(std::lround(logical.x() * ratio)), int(std::lround(logical.y() * ratio)));
}

void DesktopPetPanel::orderFront()
{
    if (isVisible()) {
        raise();
        return;
    }
    if (pos() != m_origin)
        move(m_origin); // hidden: the one place Qt's own move (and its size hints) is used
    show();
}

void DesktopPetPanel::orderOut()
{
    if (!isVisible())
        return;
    // Qt places the window by its own idea of the position when it shows it again: bring that up to
    // date now, and drop any copy of a confirmation still on its way.
    m_confirmationTimer.stop();
    m_resendTag = std::uint8_t(m_resendTag % 255 + 1);
    if (pos() != m_origin)
        move(m_origin);
    hide();
}

void DesktopPetPanel::setFrameOrigin(QPoint nativeTopLeft)
{
    if (nativeTopLeft == m_origin)
        return;
    m_origin = nativeTopLeft;
    if (isVisible() && m_x11.valid())
        m_x11.move(nativePoint(nativeTopLeft)); // Qt follows from the configure notification
    else if (!isVisible() || !X11Window::available())
        move(nativeTopLeft);
}

void DesktopPetPanel::setIgnoresMouseEvents(bool ignores)
{
    if (!m_acceptsMouse || ignores == m_ignores)
        return;
    m_ignores = ignores;
    applyInputShape();
}

void DesktopPetPanel::showEvent(QShowEvent* event)
{
    // Runs before Qt maps the window: the hints must be on the window by then, and the window manager
    // drops them on every hide.
    if (!m_x11.valid() || m_x11.id() != std::uint32_t(winId()))
        m_x11 = X11Window(windowHandle());
    m_x11.markAsDesktopAccessory();
    if (m_x11.valid() && !m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    m_exposureSeries = Series::none;
    applyInputShape();
    applyBoundingShape();
    QWidget::showEvent(event);
}

bool DesktopPetPanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    switch (m_x11.event(message)) {
    case X11Window::Event::reparented:
        // A reparenting window manager (openbox) copies the window's input shape onto its frame only
        // when told of a change after it has taken the window in; a shape set earlier, while it was
        // still doing so, would leave the frame taking clicks on its whole area. Being reparented means
        // it has taken the window in: the shape is sent again.
        applyInputShape();
        return false;
    case X11Window::Event::exposed: {
        bool last = false;
        const QRect area = X11Window::exposedArea(message, &last);
        return exposed(area, last);
    }
    case X11Window::Event::configured:
        return configured(message);
    case X11Window::Event::other:
        return false;
    }
    return false;
}

bool DesktopPetPanel::configured(const void* message)
{
    // Every move of a walking cat comes back as a configure notification, and Qt answers each one with
    // server round trips (the frame's margins; without a window manager the position too): more than
    // the rest of the frame costs. Notifications that only confirm the panel's own move are kept from
    // Qt; a marked copy of the latest is sent to the window again a moment later and let through, so
    // Qt's idea of where the window is lags at most that moment while the cat walks and is exact once
    // it stops. A copy overtaken by a newer one, or by a hide, is dropped.
    if (const std::uint8_t tag = X11Window::resendTag(message))
        return tag != m_resendTag;
    const QPoint extent = nativePoint(QPoint(width(), height()));
    if (!m_x11.confirmsMove(message, QSize(extent.x(), extent.y())))
        return false;
    m_x11.keepConfirmation(message);
    if (!m_confirmationTimer.isActive())
        m_confirmationTimer.start();
    return true;
}

void DesktopPetPanel::resendConfirmation()
{
    m_resendTag = std::uint8_t(m_resendTag % 255 + 1);
    m_x11.resendConfirmation(m_resendTag);
}

bool DesktopPetPanel::exposed(QRect deviceRect, bool last)
{
    // Without a compositor every new cut of the window exposes the pixels it adds: that is every
    // frame of a walking cat, in several rectangles. They are put back from the content's picture in
    // one request after the last of a series, the exposures kept from Qt, whose repaint and flush
    // would cost more than the frame itself. Qt sees the exposures that make the window exposed in its eyes
    // (after each show) and then paints the whole content afresh, as its backing store may be behind
    // the pixels put on the window directly. Who answers is settled once per series (a dozen a frame).
    if (m_exposureSeries == Series::none)
        m_exposureSeries =
            windowHandle() && windowHandle()->isExposed() && canPutPicture() ? Series::ours : Series::qts;
    const bool ours = m_exposureSeries == Series::ours;
    if (last)
        m_exposureSeries = Series::none;
    if (!ours) {
        m_exposed = QRect();
        m_content->update();
        return false;
    }
    m_exposed |= deviceRect;
    if (last) {
        putPicture(m_exposed);
        m_exposed = QRect();
    }
    return true;
}

bool DesktopPetPanel::canPutPicture()
{
    const QImage* picture = m_shaped ? m_shaped->windowPicture() : nullptr;
    return picture && isVisible() && m_x11.valid() && m_x11.canPutImage() &&
           picture->devicePixelRatio() == windowHandle()->devicePixelRatio();
}

bool DesktopPetPanel::putPicture(QRect deviceRect)
{
    // Straight onto the window: Qt's repaint and backing-store flush cost far more than the pixels.
    return canPutPicture() && m_x11.putImage(*m_shaped->windowPicture(), deviceRect);
}

void DesktopPetPanel::applyInputShape()
{
    if (!m_acceptsMouse)
        return; // Qt keeps the input shape of a window that is transparent for input empty
    if (!m_x11.valid()) {
        // Other platforms have no input shapes; the whole window goes transparent instead.
        if (!X11Window::available() && windowHandle())
            windowHandle()->setFlag(Qt::WindowTransparentForInput, m_ignores);
        return;
    }
    const double ratio = windowHandle()->devicePixelRatio();
    m_deviceRects.clear();
    if (!m_ignores) {
        m_deviceRects.push_back(QRect(
            QPoint(0, 0), QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)))));
    } else if (m_shaped) {
        for (const QRect& r : m_shaped->hitShape()) {
            const QPoint topLeft(int(std::lround(r.x() * ratio)), int(std::lround(r.y() * ratio)));
            const QPoint end(int(std::lround((r.x() + r.width()) * ratio)),
                             int(std::lround((r.y() + r.height()) * ratio)));
            m_deviceRects.push_back(QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())));
        }
    }
    m_x11.setInputShape(m_deviceRects);
}

void DesktopPetPanel::applyBoundingShape()
{
    if (!m_shaped || !m_x11.valid())
        return;
    const bool cut = !(m_compositor && m_compositor->present());
    m_shaped->setTracksDrawnShape(cut);
    if (cut)
        m_x11.setBoundingShape(m_shaped->drawnShape());
    else if (m_cut)
        m_x11.clearBoundingShape();
    m_cut = cut;
}

void DesktopPetPanel::compositorChanged()
{
    applyBoundingShape();
    // Nothing repaints by itself when a compositor comes or goes.
    m_content->update();
    update();
}
