#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The room a dock window (a panel, a bar) keeps for itself along the edges of the root window, as it
// asks the window manager to keep it free: widths from each root edge and the span of that edge it
// covers, in device pixels. Window managers that publish no work area leave it to us to subtract these.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    // Inclusive spans along each edge: y for left and right, x for top and bottom.
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    bool operator==(const Strut&) const = default;

    // From the values of `_NET_WM_STRUT_PARTIAL` (12) or of the older `_NET_WM_STRUT` (4, whole
    // edges); nothing for any other count or a strut that reserves nothing.
    static std::optional<Strut> fromProperty(std::span<const std::uint32_t> values, QSize root);
};

// `monitor` (device pixels, root coordinates) less every strut that reaches into it. A strut along an
// edge cuts the monitor from that side up to the strut's inner edge, where the strut's span overlaps
// the monitor; a strut that would leave nothing is ignored.
QRect availableWithin(QRect monitor, QSize root, const std::vector<Strut>& struts);
