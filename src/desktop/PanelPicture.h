#pragma once

#include "DrawnImageMemo.h"
#include "OpaqueRuns.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class DrawingSurface;

// The picture of a desktop panel's content in device pixels, in the X server's own pixel layout
// (QImage::Format_ARGB32_Premultiplied) so changed parts go to the window as they are. Each frame is drawn
// on a clear canvas through a painter that stays open; only what differs from the picture on screen is
// copied over and reported. Optionally keeps the shape of the drawn pixels (any alpha), rescanning only
// the rows that changed.
class PanelPicture {
public:
    // Starts afresh, all transparent, when the size (device pixels) or ratio differs; true then.
    bool resize(QSize pixels, double ratio);

    // Draws the next picture with `draw` (a drawing surface of `viewHeight` points, bottom-left origin)
    // and makes it the picture on screen. Answers the device rectangle that changed, empty for none.
    QRect draw(int viewHeight, const std::function<void(DrawingSurface&)>& draw);

    const QImage& image() const { return m_front; }

    // Whether the drawn shape is kept; turning it on works it out for the whole picture.
    void setTracksDrawnShape(bool on);
    bool tracksDrawnShape() const { return m_tracksDrawnShape; }
    // The drawn pixels (device pixels, top-left origin); empty while not tracked.
    std::span<const QRect> drawnShape() const { return m_drawnShape.rects(); }

private:
    // The drawn shape of the whole picture, worked out afresh.
    void rescanDrawnShape();
    // `rows` changed; their pixels are transparent outside firstColumn...lastColumn.
    void updateDrawnShape(std::span<const int> rows, int firstColumn, int lastColumn);
    // Scans `rows` again; true when the runs of any of them differ.
    bool rescanRows(std::span<const int> rows, int firstColumn, int lastColumn);
    void rebuildDrawnShape();

    QImage m_front, m_back; // on screen, and the next one
    QRect m_backBounds;     // device pixels of m_back that may not be transparent; m_front is the same
    std::unique_ptr<QPainter> m_painter;
    // The cat's frames as drawn at this size: a frame drawn before is copied, not scaled again.
    DrawnImageMemo m_drawnImages{3 << 19}; // a gait cycle at the default size
    DrawnImageMemo m_drawnGroups{1 << 18}; // a bubble or two
    bool m_tracksDrawnShape = false;
    OpaqueRuns::Rectangles m_drawnShape;
    std::vector<std::vector<OpaqueRuns::Run>> m_drawnRows; // per device row
    std::vector<OpaqueRuns::Run> m_scannedRuns;            // one row's, reused
    std::vector<int> m_changedRows;                        // by the last draw, reused
};
