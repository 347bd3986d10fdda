/*
 * Runs wake-ups on Qt timers. Each request starts a timer on one shared Timers object, which keeps
 * the callback under the timer's id, and returns a handle holding that id and a weak pointer. Qt's
 * event loop then delivers the timer event, which looks the callback up and runs it. The clock
 * owns the Timers object, so handles left after it find nothing to cancel.
 */
#include "SystemClock.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr double minimumInterval = 0.001; // s: a repeating wake-up never spins

int milliseconds(double seconds)
{
    // Rounded to the nearest millisecond: 0.0166 s becomes 17, and 0.0004 s becomes 0.
    return int(std::lround(std::max(seconds, 0.0) * 1000));
}

} // namespace

// One QObject carries every timer of a clock; each wake-up is one timer id.
class SystemClock::Timers final : public QObject {
public:
    struct Entry {
        std::function<void()> fire;
        bool repeating = false;
    };

    int start(double seconds, Qt::TimerType type, bool repeating, std::function<void()> fire)
    {
        const int id = startTimer(milliseconds(seconds), type);
        // Qt returns 0 when it cannot start a timer; with no entry kept, the wake-up is inactive
        // from the start.
        if (id != 0)
            m_entries.emplace(id, std::make_shared<Entry>(Entry{std::move(fire), repeating}));
        return id;
    }

    void stop(int id)
    {
        // Qt reuses timer ids, so an id is killed only while its entry is still here.
        if (m_entries.erase(id) > 0)
            killTimer(id);
    }

    bool running(int id) const { return m_entries.contains(id); }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const auto found = m_entries.find(event->timerId());
        if (found == m_entries.end())
            return;
        // The callback may cancel or replace its own wake-up: keep the entry alive until it returns.
        const std::shared_ptr<Entry> entry = found->second;
        // Qt timers repeat until killed, so a one-shot is stopped before its callback, which then
        // sees it as inactive.
        if (!entry->repeating)
            stop(event->timerId());
        entry->fire();
    }

private:
    std::unordered_map<int, std::shared_ptr<Entry>> m_entries;
};

namespace {

class TimerSource final : public Wakeup::Source {
public:
    TimerSource(std::weak_ptr<SystemClock::Timers> timers, int id) : m_timers(std::move(timers)), m_id(id) {}

    void cancel() override
    {
        if (const auto timers = m_timers.lock())
            timers->stop(m_id);
    }

    bool active() const override
    {
        const auto timers = m_timers.lock();
        return timers && timers->running(m_id);
    }

private:
    std::weak_ptr<SystemClock::Timers> m_timers;
    int m_id;
};

} // namespace

SystemClock::SystemClock() : m_timers(std::make_shared<Timers>())
{
    m_elapsed.start();
}

SystemClock::~SystemClock() = default;

double SystemClock::now() const
{
    return double(m_elapsed.nsecsElapsed()) / 1e9;
}

Wakeup SystemClock::after(double delay, std::function<void()> fire)
{
    const int id = m_timers->start(delay, Qt::PreciseTimer, false, std::move(fire));
    return Wakeup(std::make_unique<TimerSource>(m_timers, id));
}

Wakeup SystemClock::every(double interval, double tolerance, std::function<void()> fire)
{
    // Only whether the tolerance is above zero counts; its size does not reach Qt.
    const Qt::TimerType type = tolerance > 0 ? Qt::CoarseTimer : Qt::PreciseTimer;
    const int id = m_timers->start(std::max(interval, minimumInterval), type, true, std::move(fire));
    return Wakeup(std::make_unique<TimerSource>(m_timers, id));
}
