#pragma once

#include "Clock.h"

#include <cstddef>
#include <memory>
#include <optional>

// A clock moved by hand, for tests. advance() fires every wake-up that falls due on the way, in time
// order (in the order they were asked for when due together), repeating ones as often as they fall due,
// with now() reading each one's due time while it runs. Wake-ups that outlive the clock are inactive.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double now() const override;
    [[nodiscard]] Wakeup after(double delay, std::function<void()> fire) override;
    [[nodiscard]] Wakeup every(double interval, double tolerance, std::function<void()> fire) override;

    // Moves time forward by `seconds`, firing what falls due.
    void advance(double seconds);
    // Sets the time without firing anything; wake-ups already overdue fire at the next advance().
    void setNow(double seconds);

    // Active wake-ups, and when the earliest of them is due.
    std::size_t pending() const;
    std::optional<double> nextDue() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
