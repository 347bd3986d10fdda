#pragma once

#include <QImage>
#include <QPointF>

#include <array>
#include <cstdint>
#include <vector>

// What an art pixel shows. The coat's palette turns each ink into a colour, so one drawing serves
// every cat.
enum class Ink : std::uint8_t {
    none,
    outline,
    rim,
    base,
    shade,
    light,
    belly,
    bellyShade,
    paw,
    pawShade,
    stripe,
    patch,
    earInner,
    nose,
    mouth,
    iris,
    pupil,
    glint,
    blush,
    tongue,
    bowl,
    bowlShade,
    bowlLight,
    food,
    count
};

using Palette = std::array<QRgb, static_cast<std::size_t>(Ink::count)>;

// A set of art pixels built from simple shapes. Coordinates are art pixels with v pointing up; a shape
// holds a pixel when the pixel's centre (u, v) lies inside it.
class Mask {
public:
    Mask(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool has(int u, int v) const;
    void add(int u, int v);
    void remove(int u, int v);

    // Superellipse |x/rx|^p + |y/ry|^p <= 1; p = 2 is an ellipse, larger values are boxier.
    Mask& ellipse(double cx, double cy, double rx, double ry, double power = 2.0);
    Mask& rect(int u0, int v0, int u1, int v1); // inclusive corners
    Mask& triangle(QPointF a, QPointF b, QPointF c);
    // A thick polyline whose radius runs linearly from r0 at the first point to r1 at the last.
    Mask& stroke(const std::vector<QPointF>& points, double r0, double r1);
    Mask& unite(const Mask& other);
    Mask& subtract(const Mask& other);
    Mask& intersect(const Mask& other);
    Mask& shifted(int du, int dv);

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_bits;
};

// How a painted part is shaded: its base ink, a highlight just under its top outline and a shade
// along its lowest rows.
struct Shading {
    Ink base = Ink::base;
    Ink light = Ink::light;
    Ink shade = Ink::shade;
    int shadeRows = 2;
};

// An art-pixel picture of inks. Parts are painted back to front; each part draws its own outline
// except where it meets an earlier part of the same group, so a cat's limbs grow out of its body
// seamlessly while a head in front of a chest keeps its chin line.
class PixelCanvas {
public:
    PixelCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Mask blank() const { return Mask(m_width, m_height); }

    Ink at(int u, int v) const;
    void set(int u, int v, Ink ink);

    // `innerEdge` colours the part's outline where it lies over other parts rather than against the
    // background: a softer contour for haunches and shoulders. Lone spurs of the mask are dropped.
    void paint(const Mask& mask, const Shading& shading, int group, bool outlined = true,
               Ink innerEdge = Ink::outline);
    // Recolours the painted, non-outline pixels of `mask` (markings, patches, muzzles).
    void overlay(const Mask& mask, Ink ink);
    // Recolours the pixels of `mask` that currently show one of `from`.
    void recolour(const Mask& mask, std::initializer_list<Ink> from, Ink to);
    // Fur pixels just inside an outer outline above or beside them become the rim ink.
    void addRim();

    // Bounds of everything painted, in art pixels: left, bottom, right, top (inclusive).
    std::array<int, 4> bounds() const;

    // Each art pixel becomes a `scale` × `scale` block; art row v = 0 is the image's bottom.
    QImage render(const Palette& palette, int scale) const;

private:
    int index(int u, int v) const { return v * m_width + u; }
    bool inside(int u, int v) const { return u >= 0 && v >= 0 && u < m_width && v < m_height; }

    int m_width;
    int m_height;
    std::vector<Ink> m_ink;
    std::vector<int> m_group;
};
