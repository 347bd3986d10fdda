#pragma once

#include "Clock.h"

#include <QPointF>

#include <functional>
#include <memory>

// The three gestures the touch-strip pet view understands, recognised from one pointer or one direct touch:
//  - tap: a press released before it became a hold or a drag; reported only once both have failed;
//  - stroke: a one-finger drag, beginning once the pointer has moved `panSlop` points;
//  - hold: a press kept for 0.35 s without moving more than 12 points; it may then move freely.
// Hold and stroke recognise simultaneously, so a held pet can be dragged along.
// The desktop cat's mouse gestures (DesktopPetMetrics) are not these: there a press that moves beyond a
// few points strokes and can no longer become a hold, and a held cat is dragged by the press itself,
// while a finger on the strip may wander farther before its hold is recognised.
namespace PetGestures {

enum class State { began, changed, ended, cancelled };

inline constexpr double minimumPressDuration = 0.35; // s
inline constexpr double allowableMovement = 12;      // points before a hold is recognised
inline constexpr double panSlop = 4;                 // points before a drag begins

using TapAction = std::function<void(QPointF)>;
using ContinuousAction = std::function<void(State, QPointF)>;

// Feeds one pointer's presses, moves and releases (in the view's own coordinates) to the three
// recognisers and reports recognised gestures through the actions.
class Recognizers {
public:
    Recognizers(Clock& clock, TapAction tap, ContinuousAction stroke, ContinuousAction hold);

    void press(QPointF point);
    void move(QPointF point);
    void release(QPointF point);
    // The sequence was interrupted (a second finger, the window went away).
    void cancel();

    bool tracking() const { return m_tracking; }

private:
    enum class Phase { possible, active, failed };

    void pressHeld();

    Clock& m_clock;
    TapAction m_tap;
    ContinuousAction m_stroke;
    ContinuousAction m_hold;

    bool m_tracking = false;
    QPointF m_start;
    QPointF m_last;
    Phase m_pan = Phase::possible;
    Phase m_press = Phase::possible;
    Wakeup m_holdTimer;
};

// Makes the recognisers for one view; any action may be empty.
std::unique_ptr<Recognizers> make(Clock& clock, TapAction tap, ContinuousAction stroke,
                                  ContinuousAction hold);

} // namespace PetGestures
