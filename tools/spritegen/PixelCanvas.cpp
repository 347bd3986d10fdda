/*
 * Turns geometric shapes into layered pixel art and then into an image. A Mask collects pixels
 * from simple shapes, and paint lays it on the canvas, choosing outline, light and shade partly
 * from what is already there, so parts go on back to front. Beside each pixel's ink the canvas
 * keeps the group that painted it, which decides where a line separates two parts. Tinting and the
 * rim work on the painted result, and render finally looks the inks up in a palette. Row v = 0 is
 * the bottom until render flips it.
 */
#include "PixelCanvas.h"

#include <algorithm>
#include <cmath>

Mask::Mask(int width, int height)
    : m_width(width), m_height(height), m_bits(static_cast<std::size_t>(width * height), 0)
{
}

bool Mask::has(int u, int v) const
{
    if (u < 0 || v < 0 || u >= m_width || v >= m_height)
        return false;
    return m_bits[static_cast<std::size_t>(v * m_width + u)] != 0;
}

// Drops pixels beyond the border, which lets shapes hang partly off the grid.
void Mask::add(int u, int v)
{
    if (u >= 0 && v >= 0 && u < m_width && v < m_height)
        m_bits[static_cast<std::size_t>(v * m_width + u)] = 1;
}

void Mask::remove(int u, int v)
{
    if (u >= 0 && v >= 0 && u < m_width && v < m_height)
        m_bits[static_cast<std::size_t>(v * m_width + u)] = 0;
}

// Scales the distances by the radii, raises them to power and keeps sums up to 1: power 2 gives an
// ellipse, larger values a squarer shape. Both radii must be non-zero because they divide.
Mask& Mask::ellipse(double cx, double cy, double rx, double ry, double power)
{
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            const double x = std::abs((u - cx) / rx);
            const double y = std::abs((v - cy) / ry);
            if (std::pow(x, power) + std::pow(y, power) <= 1.0 + 1e-9)
                add(u, v);
        }
    }
    return *this;
}

// Both corners are included and may come in either order: rect(18, 0, 21, 9) sets 4 columns and 10
// rows.
Mask& Mask::rect(int u0, int v0, int u1, int v1)
{
    for (int v = std::min(v0, v1); v <= std::max(v0, v1); ++v)
        for (int u = std::min(u0, u1); u <= std::max(u0, u1); ++u)
            add(u, v);
    return *this;
}

Mask& Mask::triangle(QPointF a, QPointF b, QPointF c)
{
    const auto side = [](QPointF p, QPointF q, QPointF r) {
        return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
    };
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            const QPointF p(u, v);
            const double d1 = side(a, b, p);
            const double d2 = side(b, c, p);
            const double d3 = side(c, a, p);
            // A pixel is rejected only when it lies on different sides of two edges, so the
            // corners may run clockwise or anticlockwise and pixels on an edge belong to the
            // triangle.
            const bool negative = d1 < -1e-9 || d2 < -1e-9 || d3 < -1e-9;
            const bool positive = d1 > 1e-9 || d2 > 1e-9 || d3 > 1e-9;
            if (!(negative && positive))
                add(u, v);
        }
    }
    return *this;
}

// Draws a round brush along the path, its radius blending from r0 to r1 by distance walked: on a
// path 10 long with radii 2.0 and 1.4 it is 1.7 at distance 5.
Mask& Mask::stroke(const std::vector<QPointF>& points, double r0, double r1)
{
    if (points.empty())
        return *this;
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            double walked = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const QPointF a = points[i];
                // The last point forms a segment of zero length, tested as a disc of radius r1. A
                // path of one point has total 0 and becomes a disc of radius r0.
                const QPointF b = i + 1 < points.size() ? points[i + 1] : points[i];
                const double dx = b.x() - a.x();
                const double dy = b.y() - a.y();
                const double length2 = dx * dx + dy * dy;
                double t = length2 > 0 ? ((u - a.x()) * dx + (v - a.y()) * dy) / length2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double px = a.x() + t * dx - u;
                const double py = a.y() + t * dy - v;
                const double along = total > 0 ? (walked + t * std::sqrt(length2)) / total : 0;
                const double radius = r0 + (r1 - r0) * along;
                if (px * px + py * py <= radius * radius + 1e-9) {
                    add(u, v);
                    break;
                }
                walked += std::sqrt(length2);
            }
        }
    }
    return *this;
}

// Works in place, so callers copy a mask they still need. Cells are matched by index, so both
// masks must have the same size; the same holds for subtract and intersect.
Mask& Mask::unite(const Mask& other)
{
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        m_bits[i] = m_bits[i] | other.m_bits[i];
    return *this;
}

Mask& Mask::subtract(const Mask& other)
{
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        m_bits[i] = m_bits[i] & ~other.m_bits[i] & 1;
    return *this;
}

Mask& Mask::intersect(const Mask& other)
{
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        m_bits[i] = m_bits[i] & other.m_bits[i];
    return *this;
}

// Moves this mask itself. Pixels pushed over the border are lost, and shifting back does not
// restore them.
Mask& Mask::shifted(int du, int dv)
{
    Mask moved(m_width, m_height);
    for (int v = 0; v < m_height; ++v)
        for (int u = 0; u < m_width; ++u)
            if (has(u, v))
                moved.add(u + du, v + dv);
    *this = moved;
    return *this;
}

PixelCanvas::PixelCanvas(int width, int height)
    : m_width(width), m_height(height), m_ink(static_cast<std::size_t>(width * height), Ink::none),
      m_group(static_cast<std::size_t>(width * height), -1)
{
}

Ink PixelCanvas::at(int u, int v) const
{
    return inside(u, v) ? m_ink[static_cast<std::size_t>(index(u, v))] : Ink::none;
}

// Leaves the pixel's group alone, so a detail set on a part still counts as that part when paint
// looks for edges.
void PixelCanvas::set(int u, int v, Ink ink)
{
    if (inside(u, v))
        m_ink[static_cast<std::size_t>(index(u, v))] = ink;
}

void PixelCanvas::paint(const Mask& shape, const Shading& shading, int group, bool outlined, Ink innerEdge)
{
    // Trims lone pixels and one-pixel tips. Neighbours are counted in the untouched shape, so a
    // thin line loses just its ends instead of being eaten away step by step.
    Mask mask = shape;
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            const int neighbours = int(shape.has(u + 1, v)) + int(shape.has(u - 1, v)) +
                                   int(shape.has(u, v + 1)) + int(shape.has(u, v - 1));
            if (shape.has(u, v) && neighbours <= 1)
                mask.remove(u, v);
        }
    }
    // A neighbour continues the part if it is in this mask or was painted earlier under the same
    // group.
    const auto joins = [&](int u, int v) {
        if (mask.has(u, v))
            return true;
        if (!inside(u, v))
            return false;
        const auto i = static_cast<std::size_t>(index(u, v));
        return m_ink[i] != Ink::none && m_group[i] == group;
    };
    // Decide every pixel before writing any, so the part's own pixels never count as "earlier".
    std::vector<std::pair<int, Ink>> writes;
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            if (!mask.has(u, v))
                continue;
            Ink ink = shading.base;
            const bool edge = !joins(u + 1, v) || !joins(u - 1, v) || !joins(u, v + 1) || !joins(u, v - 1);
            if (outlined && edge) {
                // An edge beside an empty pixel gets the outline, and so does one at the canvas
                // border, where at() reports none. An edge that meets only other parts gets
                // innerEdge.
                const auto open = [&](int x, int y) { return !joins(x, y) && at(x, y) == Ink::none; };
                const bool exposed = open(u + 1, v) || open(u - 1, v) || open(u, v + 1) || open(u, v - 1);
                ink = exposed ? Ink::outline : innerEdge;
            } else {
                int below = 0;
                // Stops counting at shadeRows + 1, enough to decide the shade: with shadeRows 2
                // and an outline, counts 0 to 2 are shaded and 3 is not.
                while (below <= shading.shadeRows && mask.has(u, v - below - 1))
                    ++below;
                // Light is tested first, so in a part too thin for both the light row wins.
                if (shading.light != Ink::none && mask.has(u, v + 1) && !mask.has(u, v + 2))
                    ink = shading.light;
                else if (shading.shade != Ink::none && below < shading.shadeRows + (outlined ? 1 : 0))
                    ink = shading.shade;
            }
            writes.emplace_back(index(u, v), ink);
        }
    }
    for (const auto& [i, ink] : writes) {
        m_ink[static_cast<std::size_t>(i)] = ink;
        m_group[static_cast<std::size_t>(i)] = group;
    }
}

void PixelCanvas::overlay(const Mask& mask, Ink ink)
{
    for (int v = 0; v < m_height; ++v)
        for (int u = 0; u < m_width; ++u)
            if (mask.has(u, v) && at(u, v) != Ink::none && at(u, v) != Ink::outline)
                set(u, v, ink);
}

// Restricting the inks to replace lets a loose shape mark the fur without touching a belly, an eye
// or the outline.
void PixelCanvas::recolour(const Mask& mask, std::initializer_list<Ink> from, Ink to)
{
    for (int v = 0; v < m_height; ++v)
        for (int u = 0; u < m_width; ++u)
            if (mask.has(u, v) && std::find(from.begin(), from.end(), at(u, v)) != from.end())
                set(u, v, to);
}

void PixelCanvas::addRim()
{
    const auto outerOutline = [&](int u, int v) {
        // Lines between two parts do not count, since no empty pixel touches them.
        if (at(u, v) != Ink::outline)
            return false;
        return at(u + 1, v) == Ink::none || at(u - 1, v) == Ink::none || at(u, v + 1) == Ink::none ||
               at(u, v - 1) == Ink::none;
    };
    const auto fur = [&](int u, int v) { return at(u, v) != Ink::none && at(u, v) != Ink::outline; };
    std::vector<std::pair<int, int>> rim;
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            const Ink ink = at(u, v);
            if (ink != Ink::base && ink != Ink::light && ink != Ink::shade && ink != Ink::stripe)
                continue;
            // Light comes from the upper left: thin legs and tails keep their dark right side.
            const bool wide = fur(u - 1, v) && fur(u - 2, v);
            // The right side needs two fur pixels to its left: fur three columns wide gets a rim
            // on both sides, two columns on the left alone. The lower edge gets none of its own.
            if (outerOutline(u, v + 1) || outerOutline(u - 1, v) || (outerOutline(u + 1, v) && wide))
                rim.emplace_back(u, v);
        }
    }
    for (const auto& [u, v] : rim)
        set(u, v, Ink::rim);
}

// Returns left, bottom, right and top, all inclusive. An empty canvas gives {width, height, -1,
// -1}, so a right edge below the left one means nothing was drawn.
std::array<int, 4> PixelCanvas::bounds() const
{
    std::array<int, 4> box{m_width, m_height, -1, -1};
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            if (at(u, v) == Ink::none)
                continue;
            box[0] = std::min(box[0], u);
            box[1] = std::min(box[1], v);
            box[2] = std::max(box[2], u);
            box[3] = std::max(box[3], v);
        }
    }
    return box;
}

QImage PixelCanvas::render(const Palette& palette, int scale) const
{
    QImage image(m_width * scale, m_height * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int v = 0; v < m_height; ++v) {
        for (int u = 0; u < m_width; ++u) {
            const Ink ink = at(u, v);
            if (ink == Ink::none)
                continue;
            const QRgb colour = palette[static_cast<std::size_t>(ink)];
            // Image rows run downward, so the art is flipped: with height 45 and scale 2, row 0
            // fills image rows 88 and 89.
            const int top = (m_height - 1 - v) * scale;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel(u * scale + dx, top + dy, colour);
        }
    }
    return image;
}
