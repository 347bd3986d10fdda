#pragma once

#include "DesktopSurface.h"
#include "DesktopSurfaces.h"

#include <QPointer>
#include <QWindow>

#include <vector>

// A desktop surface through plain Qt, where there is no X11 (the offscreen platform of the tests): Qt
// moves the window and paints it, clicks go through the whole window as soon as they are limited at all,
// and the regions asked for are only remembered.
class QtDesktopSurface : public DesktopSurface {
public:
    explicit QtDesktopSurface(QWindow& window);

    // What was last asked for (device pixels); whether clicks are limited at all.
    const std::vector<QRect>& inputRegion() const { return m_input; }
    bool inputLimited() const { return m_inputLimited; }
    const std::vector<QRect>& visibleRegion() const { return m_visible; }

    void aboutToShow() override {}
    void aboutToHide() override {}
    void move(QPoint topLeft) override;
    void setInputRegion(std::span<const QRect> rects) override;
    void clearInputRegion() override;
    void setVisibleRegion(std::span<const QRect> rects) override;
    bool present(const QImage&, QRect) override { return false; }
    void raise() override;
    bool compositorPresent() const override { return true; }

private:
    QPointer<QWindow> m_window;
    std::vector<QRect> m_input;
    std::vector<QRect> m_visible;
    bool m_inputLimited = false;
};

class QtDesktopSurfaces : public DesktopSurfaces {
public:
    std::unique_ptr<DesktopSurface> surfaceFor(QWindow& window, bool) override
    {
        return std::make_unique<QtDesktopSurface>(window);
    }
};
