#pragma once

#include "Clock.h"

#include <functional>
#include <optional>

// The frame clock: one repeating wake-up at the rate the rules in FrameRate give, stopped while nothing
// is shown or while the display or the session sleeps. Time between frames is monotonic, so a change of
// the wall clock neither freezes nor fast-forwards the pets.
class FrameClock {
public:
    // What the rates depend on.
    struct Conditions {
        bool screenAsleep = false;
        bool sessionInactive = false;
        bool touchBarRequested = false;
        bool desktopVisible = false;
        bool economical = false;
        bool touchBarPetSleeping = false;
    };

    FrameClock(Clock& clock, std::function<void()> onTick);

    // Stops the wake-up and starts it again at the rate `conditions` call for, if any; the next frame
    // then measures only the time since this call.
    void restart(const Conditions& conditions);
    void stop() { m_timer.cancel(); }
    // The running wake-up's interval, s; none while it is stopped.
    std::optional<double> frameInterval() const;
    // s since the last frame (or restart); the next call measures from now.
    double takeElapsed();

private:
    Clock& m_clock;
    std::function<void()> m_onTick;
    Wakeup m_timer;
    double m_interval = 0; // s, while m_timer runs
    double m_lastTick = 0; // s on the monotonic clock
};
