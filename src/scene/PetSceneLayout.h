#pragma once

#include "PetSceneModel.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>
#include <string_view>

// Where everything in a pet scene goes, computed once from the view's size, the options and the model:
// the one place the pet's rectangle, the travel span, the prop and the text are worked out. Drawing and
// hit testing both read it, so a view lays out when its input changes and paints what was laid out.
// Bottom-left origin, view points.
struct PetSceneLayout {
    // The constants of the compact (touch-strip) and the regular layout.
    struct Metrics {
        QSize size;          // intrinsic size
        double cornerRadius; // of the extra rounded clip; 0: none
        double travelOrigin; // x of strip position 0
        double sideMargin;   // total margin of the travel span
        double attackShake;  // factor of the puff's shake
        double hopFactor;
        bool shadow;       // a ground shadow under the standing pet
        double propOffset; // x offset of the treat or toy
        double propHeight; // its height above the baseline
        double propSize;   // its diameter
        double toyLiftFactor;
        double heartSpacing, heartRise, heartPixel;
        double confettiRise, confettiSway, confettiSide, confettiBar;
        int fontSize; // px
    };
    static const Metrics& metrics(bool compact);

    static constexpr double carryScale = 0.8; // the held pet is drawn a little smaller

    PetSceneOptions options;
    QSizeF size;
    double baseline = 0;     // y of the ground line
    double shake = 0;        // x shift of everything drawn after the background
    bool hasPet = false;     // a frame to draw; without one only the background shows
    QRectF petRect;          // where the unscaled frame goes; zero without a frame
    double travelOrigin = 4; // x at which strip position 0 starts
    double travelWidth = 1;  // width of the strip positions 0...1
    std::optional<QRectF> shadow;
    std::optional<QPointF> propCenter;       // the treat or the toy
    std::optional<std::string_view> message; // the text shown, if any
    std::optional<QRectF> panel;             // the regular layout's speech panel behind the text
    QRectF textRect;                         // where the text goes; it starts at the top

    [[nodiscard]] static PetSceneLayout of(QSizeF size, const PetSceneModel& model,
                                           const PetSceneOptions& options);

    const Metrics& metrics() const { return metrics(options.compact); }

    // The pet's hit area for taps and holds, and where a stroke must begin.
    QRectF hitArea() const;
    QRectF strokeArea() const;

    // Strip position (clamped to [0.06, 0.94]) at which the pet's centre would be under x.
    double stripPosition(double x) const;
};
