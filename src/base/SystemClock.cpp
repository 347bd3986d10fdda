#include "SystemClock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr double minimumInterval = 0.001; // s: a repeating wake-up never spins

int milliseconds(double seconds)
{
    // Rounded to the nearest millisecond: 0.0166 s becomes 17, and 0.0004 s becomes 0.
    return int(std::lround(std::max(seconds, 0.0) * 1000));
}

} // namespace

// One QObject carries every timer of a clock; each wake-up is one timer id. Qt hands a freed id to the
// next timer, so a wake-up names its timer by the id and the entry made for it: one that has fired never
// takes a later timer with the same id for its own.
//
// A repeating wake-up with a tolerance runs early, in the wake-up of another of the clock's timers, when
// it falls due within its tolerance after that one; its own next firing is then skipped. So a slow check
// that tolerates a quarter of a second rides on the frames instead of waking the program by itself, and
// keeps its rate: its period stays anchored to its own timer.
class SystemClock::Timers final : public QObject {
public:
    struct Entry {
        std::function<void()> fire;
        bool repeating = false;
        qint64 interval = 0;   // ns; repeating wake-ups only
        qint64 tolerance = 0;  // ns, how early it may run in another wake-up; 0 for never
        qint64 due = 0;        // ns on m_elapsed: when its own timer fires next
        bool ranEarly = false; // in another wake-up, since its own timer last fired
    };
    struct Handle {
        int id = 0;
        std::weak_ptr<const Entry> entry;
    };

    Timers() { m_elapsed.start(); }

    Handle start(double seconds, Qt::TimerType type, bool repeating, double tolerance,
                 std::function<void()> fire)
    {
        const int id = startTimer(milliseconds(seconds), type);
        if (id == 0)
            return {};
        auto entry = std::make_shared<Entry>(Entry{std::move(fire), repeating});
        if (repeating) {
            entry->interval = qint64(std::lround(milliseconds(seconds) * 1e6));
            // At most a third of the period, so a firing of its own timer is never taken for the next.
            entry->tolerance = qint64(std::lround(std::clamp(tolerance, 0.0, seconds / 3) * 1e9));
            entry->due = m_elapsed.nsecsElapsed() + entry->interval;
        }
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
        const bool ranEarly = entry->ranEarly;
        entry->ranEarly = false;
        entry->due = m_elapsed.nsecsElapsed() + entry->interval;
        if (!ranEarly)
            entry->fire();
        runTolerantWakeups(entry.get());
    }

private:
    void stop(int id)
    {
        // Qt reuses timer ids, so an id is killed only while its entry is still here.
        if (m_entries.erase(id) > 0)
            killTimer(id);
    }

    // Runs the tolerant repeating wake-ups, other than `woken`, that fall due within their tolerance.
    void runTolerantWakeups(const Entry* woken)
    {
        const qint64 now = m_elapsed.nsecsElapsed();
        std::vector<std::pair<int, std::shared_ptr<Entry>>> early; // mostly none: no allocation then
        for (const auto& [id, entry] : m_entries) {
            if (entry.get() != woken && entry->tolerance > 0 && !entry->ranEarly &&
                entry->due - now <= entry->tolerance)
                early.emplace_back(id, entry);
        }
        // In the order their timers were made (Qt's ids grow), the same every time.
        std::sort(early.begin(), early.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, entry] : early) {
            // An earlier callback may have cancelled it.
            const auto found = m_entries.find(id);
            if (found == m_entries.end() || found->second != entry)
                continue;
            entry->ranEarly = true;
            entry->fire();
        }
    }

    QElapsedTimer m_elapsed;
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
        m_timers, m_timers->start(delay, Qt::PreciseTimer, false, 0, std::move(fire))));
}

Wakeup SystemClock::every(double interval, double tolerance, std::function<void()> fire)
{
    const Qt::TimerType type = tolerance > 0 ? Qt::CoarseTimer : Qt::PreciseTimer;
    return Wakeup(
        std::make_unique<TimerSource>(m_timers, m_timers->start(std::max(interval, minimumInterval), type,
                                                                true, tolerance, std::move(fire))));
}
