/*
 * Pairs an elapsed-time counter with one single-shot timer and one stored callback, which
 * schedule() replaces and cancel() drops.
 */
#include "GestureClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SystemGestureClock final : public GestureClock {
public:
    SystemGestureClock()
    {
        m_elapsed.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The callback is moved out before it runs, so it may call schedule() itself without
            // its new callback being cleared here.
            auto fire = std::move(m_fire);
            m_fire = nullptr;
            if (fire)
                fire();
        });
    }

    double now() const override { return double(m_elapsed.nsecsElapsed()) / 1e9; }

    void schedule(double seconds, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        // Fractions of a millisecond are cut off: 0.0015 s waits 1 ms.
        m_timer.start(int(seconds * 1000));
    }

    void cancel() override
    {
        m_timer.stop();
        m_fire = nullptr;
    }

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace

std::unique_ptr<GestureClock> makeSystemGestureClock()
{
    return std::make_unique<SystemGestureClock>();
}
