#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>

// Draws an image scaled nearest-neighbour onto a 32-bit canvas, source over, with the very pixels Qt's
// raster painter gives the same draw (no anti-aliasing, no smoothing, full opacity, no clip). A cat drawn
// a hair taller each frame as it breathes misses every cache of drawn pictures, and Qt's general scaled
// draw of a picture in another pixel layout cost more than the rest of such a frame together.
//
// The painter covers the device pixels whose centres fall inside the target (an edge on a centre counts
// on the right and bottom sides only) and samples, in 16.16 fixed point, the source pixel under each
// centre as mapped back through the inverse of the painter's transform nudged by 1/65536, worked out with
// the same transform arithmetic. Its edges it works out another way: where an edge lies on a pixel centre,
// nothing is drawn and draw() says so, for the caller to let the painter draw. A picture drawn large a
// second time is kept in the device's pixel layout (two of them, per thread), so drawing it again converts
// nothing.
namespace NearestCopy {

// Draws `image` (RGBA8888 premultiplied, drawn flipped left to right when `mirrored`) into `target` (the
// painter's own coordinates, before `transform`, the painter's combined transform) on `device` (ARGB32
// premultiplied), as QPainter::drawImage(target, image) would; `clear` says the canvas is transparent
// where the draw lands, which saves blending. False, drawing nothing, when the draw is not one it
// reproduces exactly: a transform other than a positive scale and translation, an unscaled picture, a draw
// reaching out of the device, other pixel formats, or an edge on a pixel centre.
bool draw(const QImage& image, bool mirrored, const QTransform& transform, const QRectF& target,
          QImage& device, bool clear = false);

} // namespace NearestCopy
