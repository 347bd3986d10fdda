#pragma once

#include "PetLife.h"

#include <QPointF>
#include <QRectF>

// The desktop pet's numbers, each named once with its unit. Geometry is in points, in the design's
// coordinates (origin at the bottom-left, y up).
namespace DesktopPetMetrics {

// The cat's panel and its view.
inline constexpr int panelWidth = 220;  // points
inline constexpr int panelHeight = 192; // points
// The panel's left edge travels over the visible frame less the view's width.
inline constexpr double viewWidthOutsideTravel = panelWidth; // points

// The prop panel, and its origin relative to the cat panel's: the panel's centre minus half the prop
// panel in x, a little above the panel's bottom in y.
inline constexpr int propPanelSide = 20;                                     // points
inline constexpr QPointF propOffset{panelWidth / 2 - propPanelSide / 2, 10}; // points

// The cat's size on the desktop.
inline constexpr double minimumSize = 48;       // points
inline constexpr double maximumSize = 144;      // points
inline constexpr double compactSize = 64;       // points; what the one-time migration stores
inline constexpr double formerDefaultSize = 96; // points; migrated to compactSize

// Where the cat walks when there is no screen at all.
inline constexpr QRectF fallbackTravelFrame{0, 0, 1000, 700}; // points

// The pet's horizontal position, as a fraction of the travel width: the life's own bounds.
inline constexpr double minimumPosition = PetLife::minPosition;
inline constexpr double maximumPosition = PetLife::maxPosition;
inline constexpr double positionSpan = maximumPosition - minimumPosition;
inline constexpr double defaultPosition = 0.45; // where a cat with no stored place starts

// Where the desktop pet is settled, at start-up and wherever it is put down: the life's defaults.
inline constexpr double settleRadius = PetLife::defaultHomeRadius;   // width fraction around the place
inline constexpr double autoNapAfter = PetLife::defaultAutoNapAfter; // s of activity before it naps

// Drawing and hit testing in the view.
inline constexpr double groundLift = 10;    // points between the view's bottom and the cat
inline constexpr int hitAlpha = 25;         // least alpha of a pixel on the cat
inline constexpr double arrivingMargin = 4; // points around the cat while its box opens

// Mouse gestures on the view, kept apart from the touch strip's `PetGestures` because they differ: here
// a press that moves beyond a few points is a stroke and can no longer become a hold, and a held cat is
// dragged by the press itself; on the strip a finger may wander farther before its hold is recognised,
// and the hold and the drag are recognised together.
inline constexpr double holdDelay = 0.35;      // s before a still press picks the cat up
inline constexpr double strokeDistance = 3;    // points a press must move beyond to stroke
inline constexpr double strokeInterval = 0.15; // s between reported strokes

} // namespace DesktopPetMetrics
