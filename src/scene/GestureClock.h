#pragma once

#include <functional>
#include <memory>

// Time and one pending wake-up for gesture recognition, so tests can drive time by hand.
class GestureClock {
public:
    virtual ~GestureClock() = default;
    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    // Calls `fire` once after `seconds`, replacing any pending call.
    virtual void schedule(double seconds, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// The real clock: a monotonic timer and a single-shot QTimer on the calling thread's event loop.
std::unique_ptr<GestureClock> makeSystemGestureClock();
