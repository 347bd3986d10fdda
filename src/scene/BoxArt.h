#pragma once

#include "DrawingSurface.h"

#include <QPointF>

// The cardboard box a new pet comes out of: pixel art on a grid of radius / 8 per unit, with a tape
// stripe, a paw print and a lid hinged at its top-left corner.
namespace BoxArt {

// radius: half the box's width; opening: 0 closed ... 1 fully open; opacity: of the whole box;
// shake: horizontal wobble in units of 0.18 × radius.
void draw(DrawingSurface& context, QPointF center, double radius, double opening = 0, double opacity = 1,
          double shake = 0);

} // namespace BoxArt
