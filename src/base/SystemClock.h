#pragma once

#include "Clock.h"

#include <QElapsedTimer>

#include <memory>

// The real clock: a monotonic elapsed timer, and Qt timers on the calling thread's event loop (precise
// for one-shots and for repeating wake-ups without tolerance, coarse where a tolerance is allowed; those
// also run early, within their tolerance, in another of the clock's wake-ups).
// Wake-ups that outlive the clock are simply inactive.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;

    double now() const override;
    [[nodiscard]] Wakeup after(double delay, std::function<void()> fire) override;
    [[nodiscard]] Wakeup every(double interval, double tolerance, std::function<void()> fire) override;

    class Timers;

private:
    QElapsedTimer m_elapsed;
    std::shared_ptr<Timers> m_timers;
};
