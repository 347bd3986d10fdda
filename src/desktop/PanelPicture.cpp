#include "PanelPicture.h"

#include "DrawingSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool PanelPicture::resize(QSize pixels, double ratio)
{
    if (m_back.size() == pixels && m_back.devicePixelRatio() == ratio)
        return false;
    m_painter.reset();
    m_back = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_back.setDevicePixelRatio(ratio);
    m_back.fill(Qt::transparent);
    m_front = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_front.setDevicePixelRatio(ratio);
    m_front.fill(Qt::transparent);
    m_backBounds = QRect();
    m_drawnImages.clear();
    m_drawnGroups.clear();
    m_painter = std::make_unique<QPainter>(&m_back);
    if (m_tracksDrawnShape)
        rescanDrawnShape();
    return true;
}

QRect PanelPicture::draw(int viewHeight, const std::function<void(DrawingSurface&)>& draw)
{
    if (!m_painter)
        return QRect();
    // Both buffers are transparent outside what the last frame drew, so only that is cleared (by hand:
    // a painter fill is split across Qt's painting threads, which cost more than the drawing), and only
    // it and what this frame draws are compared. The new picture is drawn on a wholly clear canvas, so
    // its pixels are exactly those of a full redraw.
    const int height = m_back.height();
    const int width = m_back.width();
    const QRect canvas(0, 0, width, height);
    const QRect cleared = m_backBounds & canvas;
    for (int y = cleared.top(); y <= cleared.bottom(); ++y)
        std::memset(m_back.scanLine(y) + std::size_t(cleared.left()) * 4, 0,
                    std::size_t(cleared.width()) * 4);
    QRect drawn;
    {
        DrawingSurface context(*m_painter, viewHeight);
        context.trackDrawnBounds();
        context.memoizeImages(m_drawnImages);
        context.memoizeGroups(m_drawnGroups);
        draw(context);
        drawn = context.drawnBounds() & canvas;
    }
    m_backBounds = drawn;

    // Which rows and columns changed: only those are copied.
    const QRect compared = cleared | drawn;
    const int left = compared.left();
    const std::size_t spanBytes = std::size_t(compared.width()) * 4;
    int firstRow = height, lastRow = -1, firstColumn = width, lastColumn = -1;
    m_changedRows.clear();
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        const auto* next = reinterpret_cast<const std::uint32_t*>(m_back.constScanLine(y));
        const auto* shown = reinterpret_cast<const std::uint32_t*>(m_front.constScanLine(y));
        if (std::memcmp(next + left, shown + left, spanBytes) == 0)
            continue;
        m_changedRows.push_back(y);
        firstRow = std::min(firstRow, y);
        lastRow = y;
        int x = left;
        while (x < firstColumn && next[x] == shown[x])
            ++x;
        firstColumn = std::min(firstColumn, x);
        int z = compared.right();
        while (z > lastColumn && next[z] == shown[z])
            --z;
        lastColumn = std::max(lastColumn, z);
    }
    if (lastRow < 0)
        return QRect();
    for (int y = firstRow; y <= lastRow; ++y)
        std::memcpy(m_front.scanLine(y) + std::size_t(left) * 4,
                    m_back.constScanLine(y) + std::size_t(left) * 4, spanBytes);
    if (m_tracksDrawnShape)
        updateDrawnShape(m_changedRows, drawn.left(), drawn.right());
    return QRect(firstColumn, firstRow, lastColumn + 1 - firstColumn, lastRow + 1 - firstRow);
}

void PanelPicture::setTracksDrawnShape(bool on)
{
    if (on == m_tracksDrawnShape)
        return;
    m_tracksDrawnShape = on;
    m_drawnRows.clear();
    m_drawnShape.clear();
    if (on)
        rescanDrawnShape();
}

void PanelPicture::rescanDrawnShape()
{
    m_drawnRows.assign(std::size_t(m_front.height()), {});
    m_changedRows.clear();
    for (int y = 0; y < m_front.height(); ++y)
        m_changedRows.push_back(y);
    rescanRows(m_changedRows, 0, m_front.width() - 1);
    rebuildDrawnShape();
}

void PanelPicture::updateDrawnShape(std::span<const int> rows, int firstColumn, int lastColumn)
{
    if (rescanRows(rows, firstColumn, lastColumn))
        rebuildDrawnShape();
}

bool PanelPicture::rescanRows(std::span<const int> rows, int firstColumn, int lastColumn)
{
    // Runs are kept per row; only rows whose pixels changed are scanned again, and only between the
    // columns given, outside which they are transparent.
    bool changed = false;
    for (const int y : rows) {
        std::vector<OpaqueRuns::Run>& runs = m_drawnRows[std::size_t(y)];
        m_scannedRuns.clear();
        OpaqueRuns::scanAlpha(m_front, y, firstColumn, lastColumn + 1, 1, m_scannedRuns);
        if (m_scannedRuns == runs)
            continue;
        std::swap(runs, m_scannedRuns);
        changed = true;
    }
    return changed;
}

void PanelPicture::rebuildDrawnShape()
{
    m_drawnShape.clear();
    for (std::size_t y = 0; y < m_drawnRows.size(); ++y)
        m_drawnShape.addRow(int(y), m_drawnRows[y]);
}
