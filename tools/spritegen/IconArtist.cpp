#include "IconArtist.h"

#include <QDir>
#include <QSaveFile>

#include <array>
#include <cmath>

namespace {

constexpr int headGroup = 0;
const Shading fur{Ink::base, Ink::light, Ink::shade, 1};

// Art grids the face is designed on, smallest first, and the sizes of the hicolor theme.
constexpr std::array<int, 3> grids = {16, 24, 32};
constexpr std::array<int, 7> themeSizes = {16, 24, 32, 48, 64, 128, 256};
constexpr int bundleIconSize = 256;

QPointF pt(double u, double v)
{
    return {u, v};
}

// The features of a face that do not scale smoothly: they are placed pixel by pixel for each grid.
struct Features {
    int eyeWidth;
    int eyeHeight;
    int eyeGap;   // columns between the eyes
    int eyeTop;   // art row of the eyes' top
    int noseRow;  // art row of the nose's top
    int noseWide; // the nose's top row; a wider nose narrows to two pixels on the row below
    bool blush;
};

Features featuresFor(int side)
{
    switch (side) {
    case 16:
        return {2, 2, 4, 7, 4, 2, false};
    case 24:
        return {2, 3, 6, 12, 7, 2, true};
    default:
        return {4, 5, 6, 16, 9, 4, true};
    }
}

} // namespace

IconArtist::IconArtist(const Coat& coat) : m_coat(coat) {}

PixelCanvas IconArtist::face(int side) const
{
    PixelCanvas art(side, side);
    const double k = side / 32.0;
    const double cx = side / 2.0 - 0.5; // faces are symmetric about the grid's middle
    // The smallest face gives its ears a little more of the height, or they become bumps.
    const bool tiny = side < 24;
    const double cy = tiny ? 5.6 : 12.0 * k;
    const double rx = 14.6 * k;
    const double ry = tiny ? 5.2 : 11.2 * k;

    Mask ears = art.blank();
    for (int s : {-1, 1}) {
        // The smallest ears are fatter, their tips cut off by the top edge: a one-pixel point would
        // be all outline.
        if (tiny)
            ears.triangle(pt(cx + s * 7.6, 8), pt(cx + s * 1.2, 11), pt(cx + s * 5.6, side + 1.5));
        else
            ears.triangle(pt(cx + s * 13.5 * k, cy + 4 * k), pt(cx + s * 3 * k, cy + 10 * k),
                          pt(cx + s * 12.5 * k, side - 1));
    }
    art.paint(ears, fur, headGroup);
    Mask head = art.blank();
    head.ellipse(cx, cy, rx, ry, 2.3);
    art.paint(head, fur, headGroup);
    Mask inner = art.blank();
    for (int s : {-1, 1})
        inner.triangle(pt(cx + s * 11 * k, cy + 7.5 * k), pt(cx + s * 5.5 * k, cy + 10 * k),
                       pt(cx + s * 11.2 * k, side - 1 - 3.5 * k));
    art.overlay(inner, Ink::earInner);

    const Features f = featuresFor(side);
    const int mid = side / 2; // first column right of the middle
    Mask muzzle = art.blank();
    muzzle.ellipse(cx, f.noseRow - 1.5 * k, 5.2 * k, 3.4 * k);
    art.overlay(muzzle, Ink::belly);

    if (m_coat.stripes) {
        Mask stripes = art.blank();
        const int top = static_cast<int>(std::lround(cy + ry)) - 1;
        const int length = side >= 32 ? 3 : 2;
        stripes.rect(mid - 1, top - length, mid, top);
        if (side >= 24) {
            for (int s : {-1, 1}) {
                const int offset = static_cast<int>(3 * k);
                const int u = s < 0 ? mid - 2 - offset : mid + 1 + offset;
                stripes.rect(u, top - length + 1, u, top);
            }
        }
        for (int s : {-1, 1}) {
            const int edge = s < 0 ? 0 : side - 1;
            const int reach = side >= 24 ? 3 : 2;
            for (int row : {f.eyeTop - f.eyeHeight, f.eyeTop - f.eyeHeight - 2})
                stripes.rect(edge, row, edge - s * reach, row);
        }
        art.recolour(stripes, {Ink::base, Ink::light, Ink::shade}, Ink::stripe);
    }

    // Big dark eyes with a glint in the upper left; tall eyes show a touch of the iris colour low down.
    for (int s : {-1, 1}) {
        const int left = s < 0 ? mid - f.eyeGap / 2 - f.eyeWidth : mid + f.eyeGap / 2;
        for (int dv = 0; dv < f.eyeHeight; ++dv) {
            for (int du = 0; du < f.eyeWidth; ++du) {
                const bool corner = f.eyeWidth >= 3 && f.eyeHeight >= 4 &&
                                    (du == 0 || du == f.eyeWidth - 1) && (dv == 0 || dv == f.eyeHeight - 1);
                if (corner)
                    continue;
                const bool lower = f.eyeHeight >= 4 && dv == f.eyeHeight - 2 && du > 0 && du < f.eyeWidth - 1;
                art.set(left + du, f.eyeTop - dv, lower ? Ink::iris : Ink::pupil);
            }
        }
        const int glintDown = f.eyeHeight >= 4 ? 1 : 0;
        art.set(left + (f.eyeWidth >= 3 ? 1 : 0), f.eyeTop - glintDown, Ink::glint);
        if (f.blush) {
            const int blushU = s < 0 ? left - 1 : left + f.eyeWidth - 1;
            const int blushV = f.eyeTop - f.eyeHeight - 1;
            art.set(blushU, blushV, Ink::blush);
            art.set(blushU + 1, blushV, Ink::blush);
        }
    }

    // A nose, and a mouth like a small w whose middle hangs from it.
    for (int du = 0; du < f.noseWide; ++du)
        art.set(mid - f.noseWide / 2 + du, f.noseRow, Ink::nose);
    if (f.noseWide > 2) {
        art.set(mid - 1, f.noseRow - 1, Ink::nose);
        art.set(mid, f.noseRow - 1, Ink::nose);
    }
    const int mouth = f.noseRow - (f.noseWide > 2 ? 2 : 1);
    art.set(mid - 1, mouth, Ink::mouth);
    art.set(mid, mouth, Ink::mouth);
    if (side >= 24) {
        const int reach = side >= 32 ? 2 : 1; // pixels in each lower arc
        for (int i = 1; i <= reach; ++i) {
            art.set(mid - 1 - i, mouth - 1, Ink::mouth);
            art.set(mid + i, mouth - 1, Ink::mouth);
        }
        if (side >= 32) {
            art.set(mid - 2 - reach, mouth, Ink::mouth);
            art.set(mid + 1 + reach, mouth, Ink::mouth);
        }
    }
    if (m_coat.rim)
        art.addRim();
    return art;
}

QImage IconArtist::icon(int pixels) const
{
    int grid = grids.front();
    for (int candidate : grids)
        if (pixels % candidate == 0)
            grid = candidate;
    if (pixels % grid != 0)
        return {};
    return face(grid).render(m_coat.palette, pixels / grid);
}

std::expected<void, std::string> IconArtist::writeAll(const QString& folder) const
{
    if (!QDir().mkpath(folder))
        return std::unexpected("cannot create " + folder.toStdString());
    const auto write = [&](int pixels, const QString& name) -> std::expected<void, std::string> {
        const QImage image = icon(pixels);
        QSaveFile file(QDir(folder).filePath(name));
        if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return std::unexpected("cannot write " + file.fileName().toStdString());
        return {};
    };
    for (int pixels : themeSizes)
        if (auto written = write(pixels, QStringLiteral("tumblefur-%1.png").arg(pixels)); !written)
            return written;
    return write(bundleIconSize, QStringLiteral("tumblefur.png"));
}
