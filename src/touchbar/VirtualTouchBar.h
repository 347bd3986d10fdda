#pragma once

#include "TouchBarStripWindow.h"
#include "TouchBarSystem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <vector>

class AttachedTouchBars;
class CustomTouchBarItem;
class DesktopSurfaces;
class TouchBar;

// Linux has no Touch Bar, so Tumblefur brings its own: a strip window along the bottom of the primary
// screen (TouchBarStripWindow) that shows the bar presented system-modally, or else the bar attached to
// the active window or the application (AttachedTouchBars) while one of our windows is active, with the
// Control Strip's launchers at its right end.
//
// It is the Touch Bar system the presenter talks to, and offers every call. It must outlive the
// presenter that uses it. Needs the application object; main thread only.
//
// Every item it shows has isVisible true; every item it stops showing (dismissed, dropped for space,
// bar hidden) goes back to false.
class VirtualTouchBar : public QObject, public TouchBarSystem {
    Q_OBJECT

public:
    // Shows the bars in `attached` while one of our windows is active. With `surfaces` the strip is a
    // floating window that keeps its own place above the user's windows; without, a plain window the window
    // manager looks after. Both must outlive the bar.
    explicit VirtualTouchBar(AttachedTouchBars& attached, DesktopSurfaces* surfaces = nullptr,
                             QObject* parent = nullptr);
    ~VirtualTouchBar() override;

    bool offers(Call call) const override;
    Result setControlStripPresence(const QString& identifier, bool present) override;
    Result showCloseBox() override;
    Result addTrayItem(CustomTouchBarItem& item) override;
    Result removeTrayItem(CustomTouchBarItem& item) override;
    Result present(TouchBar& bar, Call how, const QString& trayIdentifier) override;
    Result dismiss(TouchBar* bar, Call how) override;

    // The bar presented system-modally, if any.
    TouchBar* presentedTouchBar() const { return m_presented; }
    // What the close box does: the presented bar goes away, the Control Strip stays.
    void dismissPresentedTouchBar();

    bool showsCloseBoxWhenFrontmost() const { return m_showsCloseBox; }
    bool isControlStripItemPresent(const QString& identifier) const;
    // Whether one of our windows (other than the strip) is active.
    bool isOurWindowActive() const;

    TouchBarStripWindow* window() const { return m_window.get(); }

signals:
    // Anything the strip shows changed.
    void changed();

private:
    void refresh();
    void requestRefresh();
    void watch(QObject* object);
    void focusWindowChanged(QWindow* window);
    TouchBar* shownTouchBar() const;

    AttachedTouchBars& m_attached;
    std::unique_ptr<TouchBarStripWindow> m_window;
    QPointer<TouchBar> m_presented;
    std::vector<QPointer<CustomTouchBarItem>> m_trayItems;
    QHash<QString, bool> m_controlStripPresence;
    bool m_showsCloseBox = false;
    QPointer<QWindow> m_activeWindow; // the last of our windows to become active

    std::vector<QPointer<CustomTouchBarItem>> m_shownItems;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_refreshQueued = false;
};
