#pragma once

#include "CatRig.h"
#include "Companion.h"
#include "DrawingSurface.h"
#include "Failure.h"
#include "FrameTable.h"
#include "PetAnimation.h"
#include "SpriteCanvas.h"
#include "SpriteSequence.h"

#include <QRect>
#include <QSizeF>
#include <QString>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Every animation frame of one cat on the fixed 96 × 96 canvas: fourteen named sequences, cut from the
// cat's sheets, normalised, and completed by the gait rig and mirroring. Built once per cat and never
// changed afterwards but for the run and play frames, drawn when first shown; the left-facing sequences
// share the right-facing pictures, flipped as they are drawn (see SpriteSequence::mirrorOf). Copying it
// shares the frames.
struct SpriteAtlas {
    static constexpr int canvasSide = SpriteCanvas::side;

    std::map<PetAnimation, SpriteSequence> sequences;
    SpriteSequence originalSide; // idleRight as cut from the main sheet
    QSizeF size{canvasSide, canvasSide};

    // Builds the atlas of `companion` from `<resources>/CatSprites`, every gait rig frame drawn now (on
    // several threads).
    [[nodiscard]] static std::expected<SpriteAtlas, Failure> create(Companion companion,
                                                                    const QString& resources);
    // The same atlas with the run and play frames drawn as they are first shown, and the walk too or
    // drawn at once (on several threads): a gait the cat does not use costs nothing. Every file is read
    // and checked here, as create() does.
    enum class Walk { drawnNow, onDemand };
    [[nodiscard]] static std::expected<SpriteAtlas, Failure>
    createOnDemand(Companion companion, const QString& resources, Walk walk = Walk::drawnNow);

    // Everything of the atlas but the gait rig's frames (walk, run and play, both ways), and the rig that
    // draws them: every file of the cat is read and checked here.
    struct WithoutRigFrames;
    [[nodiscard]] static std::expected<WithoutRigFrames, Failure>
    createWithoutRigFrames(Companion companion, const QString& resources);

    // The sequence of `animation`, or nullptr.
    const SpriteSequence* sequence(PetAnimation animation) const;

    // A fresh transparent surface in the sprite pixel format; nullptr if it cannot be had.
    static std::unique_ptr<DrawingSurface> context(int width, int height);

    // Smallest rect (top-left origin) holding every pixel with alpha above 16; nullopt when there is
    // none.
    [[nodiscard]] static std::expected<std::optional<QRect>, Failure> opaqueBounds(const QImage& image);

    // Cuts `frame` out of `sheet` and places it, scaled by `scale` with nearest-neighbour sampling,
    // centred horizontally and standing 2 pixels above the bottom of a fresh 96 × 96 canvas.
    [[nodiscard]] static std::expected<QImage, Failure> normalize(const QImage& sheet, const FrameRect& frame,
                                                                  double scale);

    // The loader's failure: domain "Tumblefur.Sprites", code 1.
    static Failure invalid(std::string message);
};

struct SpriteAtlas::WithoutRigFrames {
    SpriteAtlas atlas;
    CatRig rig;
};
