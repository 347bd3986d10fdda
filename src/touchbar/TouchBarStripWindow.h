#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class DesktopSurface;
class DesktopSurfaces;
class TouchBarItemSlot;

// The strip window of the virtual Touch Bar: black, 30 points high, rounded ends, floating above every
// window at the bottom centre of the primary screen, never taking focus and without a taskbar entry.
// It only hosts what it is given: the views of the shown bar's items left to right, then the Control
// Strip's views at its right end, and a close box at its left end. The views are reparented into it while
// shown and detached (hidden, without a parent) when they leave; it never deletes a view it hosts. A hosted
// view whose preferred width changes (a button given a longer title) is given that width at once. A hosted
// view that keeps its own picture (PresentedPicture) has the parts that change put straight on the window
// with an unmanaged window, bypassing Qt's repaint and backing-store flush.
class TouchBarStripWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 30;     // pt, like the hardware
    static constexpr int bottomGap = 6;        // pt between the strip and the bottom of the screen
    static constexpr int endPadding = 6;       // pt inside each rounded end
    static constexpr int itemSpacing = 6;      // pt between items
    static constexpr int controlStripGap = 14; // pt before the Control Strip
    static constexpr int cornerRadius = 8;     // pt
    static constexpr int closeBoxSize = 22;    // pt

    struct Content {
        bool closeBox = false;
        QList<QWidget*> items;        // left to right
        QWidget* principal = nullptr; // one of items, given its preferred width
        QList<QWidget*> controlStrip; // left to right, at the right end
        bool operator==(const Content&) const = default;
    };

    // With `surfaces` (which must outlive the window) an unmanaged window that keeps its own place above
    // the user's windows, on every workspace and in no taskbar; without, a window-manager-managed one.
    explicit TouchBarStripWindow(DesktopSurfaces* surfaces = nullptr, QWidget* parent = nullptr);
    ~TouchBarStripWindow() override;

    // Shows the content (an empty content hides the window) and places the window on the primary screen.
    void setContent(const Content& content);
    const Content& content() const { return m_content; }

    // The width the content needs, in points.
    static int preferredWidth(const Content& content);
    // The width one view gets in the strip.
    static int slotWidth(const QWidget* view, bool principal);

    QAbstractButton* closeBox() const { return m_closeBox; }

    // Places the window at the bottom centre of the primary screen's available area.
    void place();

signals:
    void closeBoxClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOutContent();
    void viewResized(TouchBarItemSlot* slot);
    void detach(QWidget* view);
    void showStrip();
    TouchBarItemSlot* slotFor(QWidget* view);
    // Puts `damage` (device pixels) of a hosted view's own picture straight on the window.
    bool presentView(const QWidget* view, const QImage& picture, QRect damage);
    void exposed(QRect deviceRect);

    std::unique_ptr<DesktopSurface> m_surface;
    Content m_content;
    QAbstractButton* m_closeBox = nullptr;
    QList<TouchBarItemSlot*> m_slots;
    int m_controlStripStart = -1; // x of the Control Strip separator, or -1
    QImage m_picture;             // the window's pixels as last put by presentView, where it put them
};
