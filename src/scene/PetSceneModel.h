#pragma once

#include "Companion.h"
#include "PetLife.h"
#include "SpriteFrame.h"

#include <QImage>
#include <QPointF>

#include <optional>

// What a scene shows: the picture of the pet for this frame, its life and cat, and where a pointer holds
// it. A value; views keep one and hand it to the layout and the painter.
struct PetSceneModel {
    SpriteFrame sprite; // the frame to draw, cross-fade applied; null: no frame yet, only the background
    PetLife life;
    Companion companion = Companion::biscuit;
    std::optional<QPointF> carryPoint = std::nullopt; // view coordinates, bottom-left origin
};

// How a scene is drawn.
struct PetSceneOptions {
    bool compact = false;      // the touch-strip layout instead of the regular one
    bool reduceMotion = false; // no shake, hop, sway or fade
};
