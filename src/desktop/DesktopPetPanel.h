#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class DesktopPanelContent;
class DesktopSurface;
class DesktopSurfaces;

// A floating window for the desktop pet and its prop: frameless, translucent, above the user's windows on
// every workspace, outside every taskbar, pager and window switcher, and left alone by the window manager
// (an unmanaged window that keeps its own place, see DesktopSurfaces). It never takes the keyboard focus
// nor activates the application, and it goes exactly where it is asked, partly off screen included.
//
// Clicks: a panel that accepts the mouse takes clicks on its whole area while it does not ignore mouse
// events; while it ignores them it takes clicks only on its content's hit shape (the cat's opaque
// pixels), which the window system applies between frames with no polling. A panel that does not accept
// the mouse never takes a click. Only the content's drawn pixels show: no box or shadow around them.
class DesktopPetPanel : public QWidget {
    Q_OBJECT
public:
    // The panel takes ownership of `content` and takes its size; `surfaces` must outlive it.
    DesktopPetPanel(QWidget* content, const QString& title, bool acceptsMouse, DesktopSurfaces& surfaces);
    ~DesktopPetPanel() override;

    // Shows the panel above the user's windows without activating anything.
    void orderFront();
    // Hides the panel.
    void orderOut();
    bool isShown() const { return isVisible(); }

    // Top-left corner in Qt's global logical coordinates. Cheap when unchanged. While the panel shows, Qt's
    // own idea of the position (pos()) is not kept up to date.
    void setFrameOrigin(QPoint topLeft);
    QPoint frameOrigin() const { return m_origin; }
    QSize frameSize() const { return size(); }

    // Click-through: while it ignores the mouse, every click reaches the window below. Cheap when unchanged.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignores; }

    bool acceptsMouse() const { return m_acceptsMouse; }
    DesktopSurface& surface() const { return *m_surface; }

protected:
    bool event(QEvent* event) override;

private:
    double ratio() const;
    void applyInputShape();
    void applyVisibleShape();
    bool putPicture(QRect deviceRect);
    void exposed(QRect deviceRect);

    QWidget* m_content;
    DesktopPanelContent* m_shaped = nullptr; // the content's shapes, when it has them
    std::unique_ptr<DesktopSurface> m_surface;
    QPoint m_origin;
    bool m_acceptsMouse;
    bool m_ignores = false;
    // The shapes last sent to the window system: one that would not change the window is not sent.
    std::vector<QRect> m_sentInput, m_sentVisible;
    bool m_inputSent = false, m_visibleSent = false;
    bool m_inputCleared = false; // the last input shape sent was the whole window
};
