#pragma once

// The frame clock's rates: full speed while a pet is awake, slower while the Touch Bar pet sleeps, and
// slowest in the low-power mode.
namespace FrameRate {

inline constexpr double economicalInterval = 0.125;  // s, 8 frames per second
inline constexpr double sleepingInterval = 1.0 / 15; // s
inline constexpr double normalInterval = 1.0 / 60;   // s
inline constexpr double toleranceShare = 0.2;        // of the interval, so wake-ups can be coalesced

// The first matching rule wins: low power, then the Touch Bar pet's sleep. Only the Touch Bar pet
// decides the sleeping rate, also when only the desktop pet is shown.
constexpr double interval(bool economical, bool touchBarPetSleeping)
{
    if (economical)
        return economicalInterval;
    if (touchBarPetSleeping)
        return sleepingInterval;
    return normalInterval;
}

// Whether the clock should run at all: not while the display, the system or the session sleeps, and
// only while something is shown.
constexpr bool shouldRun(bool screenAsleep, bool sessionInactive, bool touchBarRequested, bool desktopVisible)
{
    return !screenAsleep && !sessionInactive && (touchBarRequested || desktopVisible);
}

} // namespace FrameRate
