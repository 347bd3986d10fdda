/*
 * Carries out surface requests with plain QWindow calls, leaving the window alone when m_window is
 * null. The rectangles given are kept in m_input and m_visible, while clicks are switched for the
 * window as a whole.
 */
#include "QtDesktopSurface.h"

QtDesktopSurface::QtDesktopSurface(QWindow& window) : m_window(&window) {}

void QtDesktopSurface::move(QPoint topLeft)
{
    if (m_window)
        m_window->setPosition(topLeft);
}

void QtDesktopSurface::setInputRegion(std::span<const QRect> rects)
{
    m_input.assign(rects.begin(), rects.end());
    // Without input shapes the whole window stops taking clicks.
    if (m_window && !m_inputLimited)
        m_window->setFlag(Qt::WindowTransparentForInput, true);
    // Further calls then replace m_input without setting the window flag again, until
    // clearInputRegion().
    m_inputLimited = true;
}

void QtDesktopSurface::clearInputRegion()
{
    m_input.clear();
    if (m_window && m_inputLimited)
        m_window->setFlag(Qt::WindowTransparentForInput, false);
    m_inputLimited = false;
}

void QtDesktopSurface::setVisibleRegion(std::span<const QRect> rects)
{
    m_visible.assign(rects.begin(), rects.end());
}

void QtDesktopSurface::raise()
{
    if (m_window)
        m_window->raise();
}
