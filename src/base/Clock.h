#pragma once

#include <functional>
#include <memory>

// A pending wake-up from a `Clock`: a move-only handle. Destroying it or calling cancel() stops it; a
// default-constructed one is inactive. Cancelling (or destroying) a wake-up from inside its own callback
// is safe.
class Wakeup {
public:
    // What a clock keeps for one wake-up; each clock implements it.
    class Source {
    public:
        virtual ~Source() = default;
        virtual void cancel() = 0;
        virtual bool active() const = 0;
    };

    Wakeup() = default;
    explicit Wakeup(std::unique_ptr<Source> source) : m_source(std::move(source)) {}
    Wakeup(Wakeup&& other) noexcept = default;
    Wakeup& operator=(Wakeup&& other) noexcept;
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    ~Wakeup() { cancel(); }

    void cancel();
    // Still due to fire: a one-shot that has not fired, or a repeating one not cancelled.
    bool active() const { return m_source && m_source->active(); }

private:
    std::unique_ptr<Source> m_source;
};

// Time and wake-ups, so that everything timed (frame clock, gesture timing, recovery checks, the hold
// timer) can be driven by hand in tests. Wake-ups fire on the owning thread's event loop.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    // Calls `fire` once, `delay` seconds from now.
    [[nodiscard]] virtual Wakeup after(double delay, std::function<void()> fire) = 0;
    // Calls `fire` every `interval` seconds (at least a millisecond) until cancelled; `tolerance` > 0 lets
    // the system shift each call by about that much to save power.
    [[nodiscard]] virtual Wakeup every(double interval, double tolerance, std::function<void()> fire) = 0;
};
