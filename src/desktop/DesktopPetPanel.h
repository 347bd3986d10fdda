#pragma once

#include "X11Window.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

class DesktopPanelContent;
class X11CompositorWatcher;

// A floating window for the desktop pet and its prop: frameless, translucent, always on top, on every
// workspace, with no taskbar or pager entry and no shadow. It never takes the keyboard focus nor
// activates the application, and it goes exactly where it is asked, partly off screen included.
//
// Clicks: a panel that accepts the mouse takes clicks on its whole area while it does not ignore mouse
// events; while it ignores them it takes clicks only on its content's hit shape (the cat's opaque
// pixels), which the X server applies between frames with no polling. A panel that does not accept the
// mouse never takes a click. Without a compositor the window is cut to its content's drawn pixels.
class DesktopPetPanel : public QWidget, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The panel takes ownership of `content` and takes its size.
    DesktopPetPanel(QWidget* content, const QString& title, bool acceptsMouse);
    ~DesktopPetPanel() override;

    // Shows the panel above other windows without activating anything.
    void orderFront();
    void orderOut();
    bool isShown() const { return isVisible(); }

    // Top-left corner in Qt's global logical coordinates. Cheap when unchanged.
    void setFrameOrigin(QPoint nativeTopLeft);
    QPoint frameOrigin() const { return m_origin; }
    QSize frameSize() const { return size(); }

    // Cheap when unchanged.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignores; }

    bool acceptsMouse() const { return m_acceptsMouse; }
    // Whether the window is currently cut to its drawn pixels (no compositor runs).
    bool cutToDrawnPixels() const { return m_cut; }

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPoint nativePoint(QPoint logical) const;
    bool putPicture(QRect deviceRect);
    bool exposed(QRect deviceRect, bool last);
    bool configured(const void* message);
    void resendConfirmation();
    bool canPutPicture();
    void applyInputShape();
    void applyBoundingShape();
    void compositorChanged();

    QWidget* m_content;
    DesktopPanelContent* m_shaped = nullptr; // the content's shapes, when it has them
    QPointer<X11CompositorWatcher> m_compositor;
    X11Window m_x11{nullptr};
    QPoint m_origin;
    bool m_acceptsMouse;
    bool m_ignores = false;
    bool m_cut = false;
    bool m_filtering = false;
    QRect m_exposed; // exposed so far in the current series, device pixels
    enum class Series { none, ours, qts };
    Series m_exposureSeries = Series::none; // who answers the current series of exposures
    // ms Qt's idea of the position may lag a walking cat. Nothing of ours reads it while the panel shows
    // (orderOut brings it up to date), and each copy costs Qt a server round trip: at the low-power
    // frame rate a shorter delay would add a wake-up for every other frame.
    static constexpr int confirmationDelay = 1000;
    QTimer m_confirmationTimer;
    std::uint8_t m_resendTag = 1;
    std::vector<QRect> m_deviceRects; // the hit shape in device pixels, reused
};
