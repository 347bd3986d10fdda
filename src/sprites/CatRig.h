#pragma once

#include "CatGait.h"
#include "CatSkin.h"
#include "Companion.h"
#include "Failure.h"
#include "SpriteCanvas.h"
#include "SpriteSequence.h"

#include <QImage>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Renders walking, running and playing frames from one still side-view picture by bending its lowest
// 30 rows around the cat's four leg anchors.
struct CatRig {
    static constexpr int side = SpriteCanvas::side;
    static constexpr int bentRows = 30; // rows 66..95 of memory (the lowest 30 of the picture)
    static constexpr int framesPerCycle = 64;

    std::vector<unsigned char> pixels;    // 96 × 96 × 4 bytes, RGBA premultiplied, row 0 on top
    std::array<double, 4> centers{};      // leg anchors of the cat
    std::array<int, 4> limbs{2, 0, 3, 1}; // paw number that drives centers[i]

    // Where `pixels` is not transparent, summed for quick tests of whole windows. create() makes it once
    // for every frame; a rig without one (or whose pixels were changed after) works it out per frame.
    class Coverage;
    std::shared_ptr<const Coverage> coverage;

    [[nodiscard]] static std::expected<CatRig, Failure> create(const QImage& original, Companion companion);

    // Canvas x of the cat's four legs in its idle picture, left to right.
    static std::array<double, 4> anchors(Companion companion);

    // One frame: a gait at `phase`, or, with `play` present, the play gesture at that progress (0..1).
    [[nodiscard]] std::expected<QImage, Failure> frame(double phase, CatGait::Kind kind,
                                                       std::optional<double> play = std::nullopt) const;

    // The same frame drawn into `image`, which must be a side × side Format_RGBA8888_Premultiplied image
    // that shares its pixels with no other (so drawing allocates nothing).
    [[nodiscard]] std::expected<void, Failure> drawFrame(QImage& image, double phase, CatGait::Kind kind,
                                                         std::optional<double> play = std::nullopt) const;

    // 64 frames of 1/64 s, phase k/64.
    [[nodiscard]] std::expected<SpriteSequence, Failure> frames(CatGait::Kind kind) const;
    // 64 frames of 1/64 s, play k/63 (the last frame has every leg back home).
    [[nodiscard]] std::expected<SpriteSequence, Failure> playFrames() const;

    // The skin used for one frame (exposed for inspection and tests).
    CatSkin skin(double phase, CatGait::Kind kind, std::optional<double> play) const;

    // Failure in domain "Tumblefur.Gait", code 1.
    static Failure invalid(std::string message);
};
