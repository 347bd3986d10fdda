/*
 * Runs one repeating timer at a rate chosen from the current conditions and measures the time
 * between frames from a single reference time, which takeElapsed() moves forward at each call.
 */
#include "FrameClock.h"

#include "FrameRate.h"

FrameClock::FrameClock(Clock& clock, std::function<void()> onTick)
    : m_clock(clock), m_onTick(std::move(onTick)), m_lastTick(clock.now())
{
}

void FrameClock::restart(const Conditions& conditions)
{
    // Cancelled before the check, so conditions that rule out running leave the clock stopped.
    m_timer.cancel();
    if (!FrameRate::shouldRun(conditions.screenAsleep, conditions.sessionInactive,
                              conditions.touchBarRequested, conditions.desktopVisible))
        return;
    const double interval = FrameRate::interval(conditions.economical, conditions.touchBarPetSleeping);
    m_lastTick = m_clock.now();
    m_interval = interval;
    // At 1/60 s, a share of 0.2 lets a wake-up drift by about 3.3 ms.
    m_timer = m_clock.every(interval, FrameRate::toleranceShare * interval, [this] { m_onTick(); });
}

std::optional<double> FrameClock::frameInterval() const
{
    if (!m_timer.active())
        return std::nullopt;
    return m_interval;
}

double FrameClock::takeElapsed()
{
    const double now = m_clock.now();
    const double elapsed = now - m_lastTick;
    m_lastTick = now;
    return elapsed;
}
