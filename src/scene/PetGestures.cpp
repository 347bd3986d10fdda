/*
 * Runs two independent state machines, one for the hold and one for the drag, over a single
 * pointer sequence. press() resets both and starts the hold timer, move() advances or fails them,
 * and release() or cancel() ends whichever is active. A tap is what remains when neither is active
 * at release.
 */
#include "PetGestures.h"

#include <QLineF>

namespace PetGestures {

Recognizers::Recognizers(Clock& clock, TapAction tap, ContinuousAction stroke, ContinuousAction hold)
    : m_clock(clock), m_tap(std::move(tap)), m_stroke(std::move(stroke)), m_hold(std::move(hold))
{
}

void Recognizers::press(QPointF point)
{
    // A second press without a release first ends the old sequence, so its active gestures still
    // get their cancelled call.
    if (m_tracking)
        cancel();
    m_tracking = true;
    m_start = m_last = point;
    m_pan = Phase::possible;
    m_press = Phase::possible;
    m_holdTimer = m_clock.after(minimumPressDuration, [this] { pressHeld(); });
}

void Recognizers::pressHeld()
{
    if (!m_tracking || m_press != Phase::possible)
        return;
    m_press = Phase::active;
    if (m_hold)
        m_hold(State::began, m_last);
}

void Recognizers::move(QPointF point)
{
    if (!m_tracking)
        return;
    m_last = point;
    // Straight-line distance from the press, not the path travelled. At 8 points the drag has
    // begun while the hold is still possible; at 13 the hold fails.
    const double distance = QLineF(m_start, point).length();

    if (m_press == Phase::possible && distance > allowableMovement) {
        m_press = Phase::failed;
        m_holdTimer.cancel();
    } else if (m_press == Phase::active && m_hold) {
        m_hold(State::changed, point);
    }

    if (m_pan == Phase::possible && distance > panSlop) {
        m_pan = Phase::active;
        if (m_stroke)
            m_stroke(State::began, point);
    } else if (m_pan == Phase::active && m_stroke) {
        m_stroke(State::changed, point);
    }
}

void Recognizers::release(QPointF point)
{
    if (!m_tracking)
        return;
    // Cleared before the actions run, so an action that leads back into cancel(), as hiding the
    // view does, returns at once and ends nothing twice.
    m_tracking = false;
    m_holdTimer.cancel();
    m_last = point;
    const bool held = m_press == Phase::active;
    const bool dragged = m_pan == Phase::active;
    if (held && m_hold)
        m_hold(State::ended, point);
    if (dragged && m_stroke)
        m_stroke(State::ended, point);
    // A tap waits for both the hold and the drag to fail.
    if (!held && !dragged && m_tap)
        m_tap(point);
}

void Recognizers::cancel()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_holdTimer.cancel();
    if (m_press == Phase::active && m_hold)
        m_hold(State::cancelled, m_last);
    if (m_pan == Phase::active && m_stroke)
        m_stroke(State::cancelled, m_last);
}

std::unique_ptr<Recognizers> make(Clock& clock, TapAction tap, ContinuousAction stroke, ContinuousAction hold)
{
    return std::make_unique<Recognizers>(clock, std::move(tap), std::move(stroke), std::move(hold));
}

} // namespace PetGestures
