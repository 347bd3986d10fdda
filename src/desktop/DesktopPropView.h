#pragma once

#include "DesktopPanelContent.h"

#include <QImage>
#include <QWidget>

#include <vector>

class DrawingSurface;

// The treat or toy the desktop cat is going for, alone in a small panel that never takes the mouse.
class DesktopPropView : public QWidget, public DesktopPanelContent {
    Q_OBJECT
public:
    static constexpr int viewSide = 20;    // points
    static constexpr double propSize = 12; // diameter, points

    explicit DesktopPropView(QWidget* parent = nullptr);

    bool toy() const { return m_toy; }
    // Draws the toy (true) or the treat (false); repaints only on a change.
    void setToy(bool toy);

    // Draws the whole view into `context` (bottom-left origin, the view's size).
    void draw(DrawingSurface& context) const;

    std::span<const QRect> hitShape() const override { return {}; }
    std::span<const QRect> drawnShape() const override { return m_drawnShape; }
    void setTracksDrawnShape(bool on) override;

    QSize sizeHint() const override { return QSize(viewSide, viewSide); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateDrawnShape();

    bool m_toy = false;
    bool m_tracksDrawnShape = false;
    std::vector<QRect> m_drawnShape;
};
