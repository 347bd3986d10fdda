#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The cross-fade a view keeps in front of its frames: when the animation key changes, the picture on
// screen fades into the new animation over fadeDuration instead of cutting. Changes to or from a walk,
// run, play or carry animation always cut. A value owned by its view; images are shared, not copied.
//
// Per tick: update with the new frame first, then draw rendered() for the same time.
struct SpriteTransition {
    static constexpr double fadeDuration = 0.16; // s

    std::optional<QImage> target; // the newest frame handed in
    std::optional<QImage> source; // frozen picture being faded out; absent when no fade runs
    QString key;                  // animation key of the last update
    double started = 0;           // s on the caller's clock, when the current key began

    // image: this tick's frame; key: the view's animation key; time: seconds on the caller's clock;
    // animate: whether a fade is allowed at all.
    void update(const QImage& image, const QString& key, double time, bool animate);

    // The picture to draw at `time`; absent only before the first update.
    std::optional<QImage> rendered(double time) const;

    // False when either key names a moving or held animation, which always cut.
    static bool mayFade(const QString& from, const QString& to);
};
