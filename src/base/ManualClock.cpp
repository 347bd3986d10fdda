/*
 * Keeps hand-driven time and its pending wake-ups in one shared State. Asking for a wake-up adds
 * an entry there and returns a handle that knows only the entry's id and a weak pointer to the
 * State, so a handle finds nothing once the clock is gone. Advancing picks the earliest entry
 * afresh on each turn, so callbacks may add or cancel entries while it runs.
 */
#include "ManualClock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr double minimumInterval = 0.001; // s: a repeating wake-up never spins

struct Entry {
    std::uint64_t id = 0;
    double due = 0;      // s
    double interval = 0; // s; 0 for a one-shot
    std::function<void()> fire;
};

} // namespace

struct ManualClock::State {
    double now = 0;
    std::uint64_t nextId = 1;
    std::vector<std::shared_ptr<Entry>> entries;

    Wakeup add(const std::shared_ptr<State>& self, double due, double interval, std::function<void()> fire);

    void remove(std::uint64_t id)
    {
        std::erase_if(entries, [id](const auto& entry) { return entry->id == id; });
    }

    bool contains(std::uint64_t id) const
    {
        return std::ranges::any_of(entries, [id](const auto& entry) { return entry->id == id; });
    }

    // The entry due first, ties going to the one asked for first.
    std::shared_ptr<Entry> earliest() const
    {
        const auto found = std::ranges::min_element(entries, [](const auto& a, const auto& b) {
            return a->due < b->due || (a->due == b->due && a->id < b->id);
        });
        return found == entries.end() ? nullptr : *found;
    }
};

namespace {

class ManualSource final : public Wakeup::Source {
public:
    ManualSource(std::weak_ptr<ManualClock::State> state, std::uint64_t id)
        : m_state(std::move(state)), m_id(id)
    {
    }

    void cancel() override
    {
        if (const auto state = m_state.lock())
            state->remove(m_id);
    }

    bool active() const override
    {
        const auto state = m_state.lock();
        return state && state->contains(m_id);
    }

private:
    std::weak_ptr<ManualClock::State> m_state;
    std::uint64_t m_id;
};

} // namespace

Wakeup ManualClock::State::add(const std::shared_ptr<State>& self, double due, double interval,
                               std::function<void()> fire)
{
    const std::uint64_t id = nextId++;
    entries.push_back(std::make_shared<Entry>(Entry{id, due, interval, std::move(fire)}));
    return Wakeup(std::make_unique<ManualSource>(self, id));
}

ManualClock::ManualClock(double start) : m_state(std::make_shared<State>())
{
    m_state->now = start;
}

ManualClock::~ManualClock() = default;

double ManualClock::now() const
{
    return m_state->now;
}

Wakeup ManualClock::after(double delay, std::function<void()> fire)
{
    // A negative delay counts as zero, and even then nothing fires here: the entry waits for
    // advance().
    return m_state->add(m_state, m_state->now + std::max(delay, 0.0), 0, std::move(fire));
}

Wakeup ManualClock::every(double interval, double, std::function<void()> fire)
{
    // A positive step also marks the entry as repeating, and it makes due times grow, so the loop
    // in advance() can end.
    const double step = std::max(interval, minimumInterval);
    return m_state->add(m_state, m_state->now + step, step, std::move(fire));
}

void ManualClock::advance(double seconds)
{
    // Held here so that a callback destroying the clock cannot pull the state away mid-loop.
    const std::shared_ptr<State> state = m_state;
    const double target = state->now + std::max(seconds, 0.0);
    while (const auto entry = state->earliest()) {
        if (entry->due > target)
            break;
        // setNow() may have left this entry overdue; it then fires at the present time, and the
        // clock does not step back.
        state->now = std::max(state->now, entry->due);
        // Rescheduled or removed before the call, so the callback sees the entry's next state.
        // Counting from the due time leaves no gaps: with interval 1 from time 0, advance(3.5)
        // fires at 1, 2 and 3 and leaves 4 due.
        if (entry->interval > 0)
            entry->due += entry->interval;
        else
            state->remove(entry->id);
        // `entry` keeps the callback alive even if it cancels its own wake-up.
        entry->fire();
    }
    // A callback may itself have moved time past the target.
    state->now = std::max(state->now, target);
}

void ManualClock::setNow(double seconds)
{
    m_state->now = seconds;
}

std::size_t ManualClock::pending() const
{
    return m_state->entries.size();
}

std::optional<double> ManualClock::nextDue() const
{
    if (const auto entry = m_state->earliest())
        return entry->due;
    return std::nullopt;
}
