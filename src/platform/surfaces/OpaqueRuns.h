#pragma once

#include <QRect>

#include <cstddef>
#include <span>
#include <vector>

class QImage;

// Run-length shapes of pictures: the runs of pixels of a row that are opaque enough, and rectangles made
// of rows of runs. Window shapes (where a window shows, where it takes clicks) are built from them.
namespace OpaqueRuns {

struct Run {
    int x = 0;
    int length = 0;
    bool operator==(const Run&) const = default;
};

// Appends the runs of the columns begin...end − 1 for which `opaque(x)` holds.
template <typename Opaque> void scan(int begin, int end, Opaque&& opaque, std::vector<Run>& runs)
{
    int run = -1;
    for (int x = begin; x < end; ++x) {
        const bool on = opaque(x);
        if (on && run < 0) {
            run = x;
        } else if (!on && run >= 0) {
            runs.push_back({run, x - run});
            run = -1;
        }
    }
    if (run >= 0)
        runs.push_back({run, end - run});
}

// Appends the runs of row `y` of `image` between columns begin...end − 1 whose alpha is at least
// `leastAlpha` (1...255). The image is 32 bits a pixel: ARGB32 or RGBA8888, premultiplied or not.
void scanAlpha(const QImage& image, int y, int begin, int end, int leastAlpha, std::vector<Run>& runs);

// Rectangles from rows of runs given top to bottom: a row whose runs repeat those of the row just above
// extends that row's rectangles downwards instead of adding its own.
class Rectangles {
public:
    void clear();
    void addRow(int y, std::span<const Run> runs);
    const std::vector<QRect>& rects() const { return m_rects; }

private:
    std::vector<QRect> m_rects;
    std::size_t m_previousStart = 0; // the last row's rectangles in m_rects
    std::size_t m_previousEnd = 0;
    int m_previousY = -2;
};

} // namespace OpaqueRuns
