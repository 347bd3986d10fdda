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
    }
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
    winId();
    m_x11 = X11Window(windowHandle());
    m_x11.markAsDesktopAccessory();
    if (m_x11.valid() && !m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    applyInputShape();
    applyBoundingShape();
    QWidget::showEvent(event);
}

bool DesktopPetPanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // A reparenting window manager (openbox) copies the window's input shape onto its frame only when
    // told of a change after it has taken the window in; a shape set earlier, while it was still busy
    // doing so, would leave the frame taking clicks on its whole area. Being reparented means it has
    // taken the window in: the shape is sent again.
    if (eventType == "xcb_generic_event_t" && m_x11.isReparentNotify(message))
        applyInputShape();
    return false;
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
