/*
 * Finds the opaque stretches of an image row and stacks equal rows of them into rectangles.
 * scanAlpha appends to the caller's vector without clearing it. addRow takes such runs one row at
 * a time and compares them only with the row added before, so rows must come in rising order to
 * merge.
 */
#include "OpaqueRuns.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace OpaqueRuns {

void scanAlpha(const QImage& image, int y, int begin, int end, int leastAlpha, std::vector<Run>& runs)
{
    if (y < 0 || y >= image.height() || image.depth() != 32)
        return;
    begin = std::max(begin, 0);
    end = std::min(end, image.width());
    // Where the alpha byte of a pixel sits: the top byte of a 32-bit ARGB word, the fourth byte of RGBA.
    const QImage::Format format = image.format();
    const bool rgba = format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied ||
                      format == QImage::Format_RGBX8888;
    // Bytes 0, 0, 0, 0xff read as one word give 0xff000000 on a little-endian machine (shift 24)
    // and 0x000000ff on a big-endian one (shift 0).
    const int shift = [rgba] {
        if (!rgba)
            return 24;
        std::uint32_t word = 0;
        const std::uint8_t bytes[4] = {0, 0, 0, 0xff};
        std::memcpy(&word, bytes, 4);
        return word == 0xff000000u ? 24 : 0;
    }();
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    // At least 1, as the four-pixel skip below passes over alpha 0 without asking opaque().
    const std::uint32_t least = std::uint32_t(std::clamp(leastAlpha, 1, 255));
    const std::uint32_t alphaMask = 0xffu << shift;
    const auto opaque = [&](int x) { return ((row[x] >> shift) & 0xffu) >= least; };
    // Rows are mostly clear: wholly transparent pixels are passed over four at a time.
    int x = begin;
    while (x < end) {
        while (x + 4 <= end && ((row[x] | row[x + 1] | row[x + 2] | row[x + 3]) & alphaMask) == 0)
            x += 4;
        while (x < end && !opaque(x))
            ++x;
        if (x == end)
            break;
        const int start = x;
        while (x < end && opaque(x))
            ++x;
        runs.push_back({start, x - start});
    }
}

void Rectangles::clear()
{
    m_rects.clear();
    m_previousStart = m_previousEnd = 0;
    m_previousY = -2;
}

void Rectangles::addRow(int y, std::span<const Run> runs)
{
    // Runs {2, 3} in rows 5 and 6 make one rectangle at x 2, y 5, 3 wide and 2 high; the same run
    // in row 8 starts another, as row 7 is missing.
    bool same = !runs.empty() && m_previousY == y - 1 && runs.size() == m_previousEnd - m_previousStart;
    for (std::size_t i = 0; same && i < runs.size(); ++i) {
        const QRect& above = m_rects[m_previousStart + i];
        same = above.left() == runs[i].x && above.width() == runs[i].length;
    }
    m_previousY = y;
    if (same) {
        for (std::size_t i = 0; i < runs.size(); ++i)
            m_rects[m_previousStart + i].setBottom(y);
        return;
    }
    m_previousStart = m_rects.size();
    for (const Run& run : runs)
        m_rects.push_back(QRect(run.x, y, run.length, 1));
    // After an empty row both indexes are equal, so the next row has nothing to extend.
    m_previousEnd = m_rects.size();
}

} // namespace OpaqueRuns
