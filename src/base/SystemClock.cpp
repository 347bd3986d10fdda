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
    return int(std::lround(std::max(seconds, 0.0) * 1000));
}

} // namespace

// One QObject carries every timer of a clock; each wake-up is one timer id. Qt hands a freed id to the
// next timer, so a wake-up names its timer by the id and the entry made for it: one that has fired never
// takes a later timer with the same id for its own.
class SystemClock::Timers final : public QObject {
public:
    struct Entry {
        std::function<void()> fire;
        bool repeating = false;
    };
    struct Handle {
        int id = 0;
        std::weak_ptr<const Entry> entry;
    };

    Handle start(double seconds, Qt::TimerType type, bool repeating, std::function<void()> fire)
    {
        const int id = startTimer(milliseconds(seconds), type);
        if (id == 0)
            return {};
        auto entry = std::make_shared<Entry>(Entry{std::move(fire), repeating});
        m_entries.emplace(id, entry);
        return {id, entry};
    }

    void stop(const Handle& handle)
    {
        if (running(handle))
            stop(handle.id);
    }

    bool running(const Handle& handle) const
    {
        const auto found = m_entries.find(handle.id);
        return found != m_entries.end() && found->second == handle.entry.lock();
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const auto found = m_entries.find(event->timerId());
        if (found == m_entries.end())
            return;
        // The callback may cancel or replace its own wake-up: keep the entry alive until it returns.
        const std::shared_ptr<Entry> entry = found->second;
        if (!entry->repeating)
            stop(event->timerId());
        entry->fire();
    }

private:
    void stop(int id)
    {
        if (m_entries.erase(id) > 0)
            killTimer(id);
    }

    std::unordered_map<int, std::shared_ptr<Entry>> m_entries;
};

namespace {

class TimerSource final : public Wakeup::Source {
public:
    TimerSource(std::weak_ptr<SystemClock::Timers> timers, SystemClock::Timers::Handle handle)
        : m_timers(std::move(timers)), m_handle(std::move(handle))
    {
    }

    void cancel() override
    {
        if (const auto timers = m_timers.lock())
            timers->stop(m_handle);
    }

    bool active() const override
    {
        const auto timers = m_timers.lock();
        return timers && timers->running(m_handle);
    }

private:
    std::weak_ptr<SystemClock::Timers> m_timers;
    SystemClock::Timers::Handle m_handle;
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
    return Wakeup(std::make_unique<TimerSource>(
        m_timers, m_timers->start(delay, Qt::PreciseTimer, false, std::move(fire))));
}

Wakeup SystemClock::every(double interval, double tolerance, std::function<void()> fire)
{
    const Qt::TimerType type = tolerance > 0 ? Qt::CoarseTimer : Qt::PreciseTimer;
    return Wakeup(std::make_unique<TimerSource>(
        m_timers, m_timers->start(std::max(interval, minimumInterval), type, true, std::move(fire))));
}
