#include "DrawnImageMemo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The part of `area` (inside the 32-bit `device`) whose pixels are not all zero bytes: around it the
// canvas is as clear as before the draw. Empty when nothing was drawn.
QRect changedPart(const QImage& device, QRect area)
{
    int top = area.bottom() + 1, bottom = area.top() - 1;
    int left = area.right() + 1, right = area.left() - 1;
    const std::size_t restBytes = std::size_t(area.width() - 1) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(device.constScanLine(y));
        // A clear row is a zero followed by the same pixels shifted by one (one fast comparison).
        if (line[area.left()] == 0 && std::memcmp(line + area.left(), line + area.left() + 1, restBytes) == 0)
            continue;
        int x = area.left();
        while (line[x] == 0)
            ++x;
        int z = area.right();
        while (line[z] == 0)
            --z;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, z);
    }
    return bottom < top ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

DrawnImageMemo::Key DrawnImageMemo::key(const QImage& image, const QTransform& t, const QRectF& rect,
                                        bool smooth, const QImage& device, bool mirrored)
{
    return key(image.cacheKey(), t, rect, smooth, device, mirrored);
}

DrawnImageMemo::Key DrawnImageMemo::key(qint64 content, const QTransform& t, const QRectF& rect, bool smooth,
                                        const QImage& device, bool mirrored)
{
    return Key{content,
               mirrored,
               {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33(), rect.x(),
                rect.y(), rect.width(), rect.height()},
               smooth,
               device.size(),
               device.devicePixelRatio(),
               device.format()};
}

const QImage* DrawnImageMemo::find(const Key& key, QRect& area)
{
    m_steady = key.geometry == m_lastGeometry;
    m_lastGeometry = key.geometry;
    for (std::size_t i = 0; i < m_uses.size(); ++i) {
        if (m_uses[i].image != key.image || !(m_entries[i].key == key))
            continue;
        m_uses[i].used = ++m_clock;
        area = m_entries[i].area;
        return &m_entries[i].pixels;
    }
    return nullptr;
}

void DrawnImageMemo::keep(const Key& key, const QImage& device, QRect area)
{
    area &= device.rect();
    ++m_clock;
    // A picture drawn where the last one was (a gait's next frame) is kept; one that moves or grows
    // every frame (a breathing cat, a shake) would only push out what comes back.
    if (area.isEmpty() || key.image == 0 || !m_steady || device.depth() != 32)
        return;
    // Most of a sprite's square is transparent: only what the draw changed on the clear canvas is kept.
    area = changedPart(device, area);
    if (area.isEmpty())
        return;
    const auto size = std::size_t(area.width()) * std::size_t(area.height()) * 4;
    if (size > m_budget)
        return;
    // Pictures come back in cycles (a gait's frames, over and over) that may not all fit: an entry is
    // let go only once it has gone unused for a few rounds of what is kept, so a cycle longer than the
    // budget still finds the part that fits instead of each entry going just before it is asked for.
    while (m_bytes + size > m_budget && !m_entries.empty()) {
        const auto oldest = std::min_element(m_uses.begin(), m_uses.end(),
                                             [](const Use& a, const Use& b) { return a.used < b.used; });
        if (m_clock - oldest->used < 4 * m_entries.size())
            return;
        Entry& entry = m_entries[std::size_t(oldest - m_uses.begin())];
        m_bytes -= std::size_t(entry.pixels.sizeInBytes());
        entry = std::move(m_entries.back());
        m_entries.pop_back();
        *oldest = m_uses.back();
        m_uses.pop_back();
    }
    // Copied only once there is room for it.
    QImage pixels = device.copy(area);
    if (pixels.isNull())
        return;
    m_bytes += std::size_t(pixels.sizeInBytes());
    m_entries.push_back(Entry{key, area, std::move(pixels)});
    m_uses.push_back(Use{key.image, m_clock});
}

void DrawnImageMemo::clear()
{
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
    m_lastGeometry = {};
    m_steady = false;
}
