#pragma once

#include "Companion.h"
#include "DrawingSurface.h"
#include "PetLife.h"
#include "PetSceneLayout.h"
#include "PetSceneModel.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <span>
#include <string_view>

// Stateless painters shared by every view of a pet: the whole scene, and its parts on their own (the pet
// with its squash, shake, tilt and reveal, its pixel marks, the box it arrives in, the treat and toy, the
// puff's glow and burst, the background), and the layout answers the views share. Bottom-left origin,
// sizes in view points; `compact` selects the small touch-strip layout.
namespace PetScene {

// The whole scene as `layout` (PetSceneLayout::of the same model) places it: background, shadow, prop,
// the puff's glow, the pet, the burst, hearts, confetti and the text. Clips to the layout's size.
void drawScene(DrawingSurface& context, const PetSceneModel& model, const PetSceneLayout& layout);

// Draws the pet's frame into `rect` (where the unscaled sprite goes), with its effects and marks.
void drawPet(DrawingSurface& context, const SpriteFrame& image, const QRectF& rect, const PetLife& life,
             bool compact, double sceneWidth, double sceneHeight, bool reduceMotion);

// A treat (toy false) or the toy ball, a disc of diameter `size`.
void drawProp(DrawingSurface& context, QPointF center, double size, bool toy);

// The glow while the playful puff charges.
void drawPowerCharge(DrawingSurface& context, const QRectF& rect, const PetLife& life, Companion companion,
                     bool compact, bool reduceMotion);

// The released puff: a ring of dots and a paw print.
void drawPowerBurst(DrawingSurface& context, QSizeF size, const QRectF& rect, const PetLife& life,
                    Companion companion, bool compact, bool reduceMotion);

void drawBackground(DrawingSurface& context, QSizeF size, bool compact);

// The y of the ground line.
double baseline(bool compact);

double spriteScale(QSizeF spriteSize, bool compact, double height);

// Walk cycles needed to cross the whole travel width of a scene of this size.
double gaitCyclesPerUnit(double width, double height, bool compact);

// Where a speech text goes beside the pet: 17 high at y = 7.
QRectF messageRect(double width, const QRectF& pet, bool onRight);

std::string_view powerName(Companion companion);

// Fills the squares of a pixel mark: rows of text, top row first, "x" filled. Left edge and bottom row
// in context coordinates; `pixel` is the side of one square.
void drawMark(DrawingSurface& context, std::span<const std::string_view> rows, double left, double bottom,
              double pixel);

} // namespace PetScene
