/*
 * Works out how much of a monitor the dock windows leave free. Strut::fromProperty() turns the
 * numbers of a window property into a Strut, and availableWithin() cuts a list of them out of one
 * monitor. Strut widths count from the edges of the whole root window, not of a monitor, and the
 * ranges along an edge include both ends.
 */
#include "Struts.h"

#include <algorithm>
#include <limits>

namespace {

// X sends CARDINAL values; a broken client may send anything, so keep them inside int arithmetic.
int cardinal(std::uint32_t value)
{
    // A quarter of the int range leaves room for the subtractions from the root size: 4294967295
    // becomes 536870911 with a 32-bit int.
    return int(std::min<std::uint32_t>(value, std::numeric_limits<int>::max() / 4));
}

// Both ranges include their ends: 0 to 1919 meets 1919 to 3839, but not 1920 to 3839.
bool spans(int start, int end, int from, int to)
{
    return start <= to && end >= from;
}

} // namespace

std::optional<Strut> Strut::fromProperty(std::span<const std::uint32_t> values, QSize root)
{
    Strut strut;
    if (values.size() >= 12) {
        strut = Strut{cardinal(values[0]), cardinal(values[1]), cardinal(values[2]),  cardinal(values[3]),
                      cardinal(values[4]), cardinal(values[5]), cardinal(values[6]),  cardinal(values[7]),
                      cardinal(values[8]), cardinal(values[9]), cardinal(values[10]), cardinal(values[11])};
    } else if (values.size() >= 4) {
        // The short form has no ranges, so each strut runs along the whole of its edge. Five to
        // eleven values are read this way too, using the first four.
        const int lastX = root.width() - 1;
        const int lastY = root.height() - 1;
        strut = Strut{cardinal(values[0]),
                      cardinal(values[1]),
                      cardinal(values[2]),
                      cardinal(values[3]),
                      0,
                      lastY,
                      0,
                      lastY,
                      0,
                      lastX,
                      0,
                      lastX};
    } else {
        return std::nullopt;
    }
    // A strut that reserves nothing is reported as none.
    if (strut.left == 0 && strut.right == 0 && strut.top == 0 && strut.bottom == 0)
        return std::nullopt;
    return strut;
}

// Take two 1920 by 1080 monitors side by side, root 3840 by 1080, and a bottom strut of 40 over x
// 0 to 1919. On the left monitor the bottom becomes 1080 - 40 = 1040; the right one starts at
// 1920, outside the range, and stays whole.
QRect availableWithin(QRect monitor, QSize root, const std::vector<Strut>& struts)
{
    // Edges as exclusive coordinates, so a strut's inner edge is where the room starts.
    int left = monitor.left();
    int top = monitor.top();
    int right = monitor.left() + monitor.width();
    int bottom = monitor.top() + monitor.height();
    // The monitor's own extent, not the shrinking room, decides which struts apply, so earlier
    // cuts do not change that.
    const int firstY = monitor.top(), lastY = bottom - 1;
    const int firstX = monitor.left(), lastX = right - 1;
    for (const Strut& strut : struts) {
        int l = left, t = top, r = right, b = bottom;
        if (strut.left > firstX && spans(strut.leftStartY, strut.leftEndY, firstY, lastY))
            l = std::max(l, strut.left);
        if (strut.right > 0 && root.width() - strut.right < right &&
            spans(strut.rightStartY, strut.rightEndY, firstY, lastY))
            r = std::min(r, root.width() - strut.right);
        if (strut.top > firstY && spans(strut.topStartX, strut.topEndX, firstX, lastX))
            t = std::max(t, strut.top);
        if (strut.bottom > 0 && root.height() - strut.bottom < bottom &&
            spans(strut.bottomStartX, strut.bottomEndX, firstX, lastX))
            b = std::min(b, root.height() - strut.bottom);
        // A strut that would leave no room is dropped with all its sides: a left strut of 1950 on
        // a monitor ending at 1920 changes nothing.
        if (l < r && t < b) {
            left = l, top = t, right = r, bottom = b;
        }
    }
    return QRect(left, top, right - left, bottom - top);
}
