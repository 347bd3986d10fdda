// A simulated day: both pets stepped for 24 hours at the application's frame intervals while a seeded
// user taps, strokes, feeds, plays, carries and drags them, changes the settings and the cat, and puts
// the machine to sleep. After every frame and every interaction each rule the life promises is checked.
#include "LifeTestSupport.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using Mood = PetLife::Mood;
using namespace LifeTestSupport;

namespace {

constexpr double day = 24 * 3600.0;          // s
constexpr double awakeFrame = 1.0 / 60;      // s, the frame clock's normal interval
constexpr double sleepingFrame = 1.0 / 15;   // s, while the Touch Bar pet sleeps
constexpr double economicalFrame = 1.0 / 8;  // s, in the low-power mode
constexpr double tolerance = 0.2;            // the frame timer may fire this fraction late
constexpr double longestStep = 0.5;          // s, the most one step advances a life
constexpr double meanEventGap = 10;          // s of wall-clock time between user events
constexpr double meanAwayGap = 15 * 60;      // s the user works elsewhere now and then
constexpr double awayChance = 0.1;           // of each quiet gap
constexpr double meanMachineSleep = 20 * 60; // s
constexpr double homeRadius = 0.045;
constexpr double autoNapAfter = 90; // s
constexpr double slack = 1e-9;

// The longest timer each mood sets on entry, at a movement scale of 1 (the moving moods' limits are
// divided by the scale). Zero: the mood has no timer.
double longestTimer(Mood mood)
{
    switch (mood) {
    case Mood::idle:
        return 7; // after grooming: 3 + 4r
    case Mood::wandering:
        return 25;
    case Mood::happy:
        return 2;
    case Mood::chasing:
        return 10;
    case Mood::eating:
        return PetLife::eatDuration;
    case Mood::calming:
        return PetLife::calmDuration;
    case Mood::petted:
        return 2.5;
    case Mood::arriving:
        return BoxReveal::duration;
    case Mood::startled:
        return 0.65;
    case Mood::annoyed:
        return 1.4;
    case Mood::attacking:
        return PetAttack::duration;
    case Mood::stalking:
        return PetLife::playWatchDuration;
    case Mood::playChasing:
        return 12;
    case Mood::pouncing:
        return PetLife::pounceDuration;
    case Mood::batting:
        return PetLife::batDuration;
    case Mood::grooming:
        return 3.2;
    case Mood::sleeping:
    case Mood::carried:
        return 0;
    }
    return 0;
}

bool scaledByMovement(Mood mood)
{
    return mood == Mood::wandering || mood == Mood::chasing || mood == Mood::playChasing;
}

bool blocksReminders(Mood mood)
{
    return mood == Mood::calming || mood == Mood::arriving || mood == Mood::attacking ||
           mood == Mood::startled || mood == Mood::annoyed;
}

// The moods the automatic nap interrupts.
bool napsWhenDue(Mood mood)
{
    return mood == Mood::idle || mood == Mood::wandering || mood == Mood::grooming;
}

// One pet as the application keeps it, with what the checks need to remember about its past.
struct Pet {
    explicit Pet(const char* name) : name(name) {}

    const char* name;
    PetLife life;
    bool settled = false;     // the desktop pet: settled near its place, naps by itself
    double smallestScale = 1; // smallest movement scale it has had, for the moving moods' limits
    double largestScale = 1;
    double lastReminderAwake = -PetLife::reminderInterval; // visible awake time of the last reminder
    int reminders = 0;
    int frames = 0;
};

class Day {
public:
    Day(std::uint64_t seed, bool economicalFrames) : m_random(seed), m_economicalFrames(economicalFrames)
    {
        m_touchBar.life.emerge();
        m_desktop.life.gentleReminders = false;
        m_desktop.life.settleNear(uniform(0, 1), homeRadius, autoNapAfter);
        m_desktop.settled = true;
        m_desktop.life.emerge();
        setDesktopScale();
        m_nextEvent = gap();
    }

    // Lives `seconds` of wall-clock time. Stops early after too many failures.
    void live(double seconds)
    {
        const double end = m_wall + seconds;
        while (m_wall < end && m_failures < 20) {
            if (m_wall >= m_nextEvent) {
                userEvent();
                m_nextEvent = m_wall + gap();
                continue;
            }
            if (m_machineAsleep) {
                // The clock is stopped: no frames until the machine wakes; the first frame after it
                // measures only the time since the restart.
                m_wall = std::min(m_nextEvent, end);
                continue;
            }
            const double dt = frameInterval() * (1 + tolerance * uniform(0, 1));
            m_wall += dt;
            frame(dt);
        }
    }

    const Pet& touchBar() const { return m_touchBar; }
    const Pet& desktop() const { return m_desktop; }
    int events() const { return m_events; }
    int failures() const { return m_failures; }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    bool chance(double p) { return uniform(0, 1) < p; }
    double gap()
    {
        // User activity comes in bursts: a tap often follows a tap within a second.
        if (m_burst > 0)
            return uniform(0.15, 1.0);
        const double mean = m_machineAsleep      ? meanMachineSleep
                            : chance(awayChance) ? meanAwayGap
                                                 : meanEventGap;
        return std::exponential_distribution<double>(1 / mean)(m_random);
    }

    double frameInterval() const
    {
        if (m_economical || m_economicalFrames)
            return economicalFrame;
        return m_touchBar.life.sleeping() ? sleepingFrame : awakeFrame;
    }

    bool touchBarLives() const { return m_showTouchBar && m_touchBarOnScreen; }

    // One tick of the frame clock.
    void frame(double dt)
    {
        if (touchBarLives())
            step(m_touchBar, dt, true);
        if (m_showDesktop && (!m_desktopHeld || m_desktop.life.carrying()))
            step(m_desktop, dt, false);
        if (m_desktopHeld && m_desktop.life.carrying())
            interact(m_desktop, "drag", [&](PetLife& l) { l.carry(l.position + uniform(-0.01, 0.01)); });
    }

    void step(Pet& pet, double dt, bool canAutoRemind)
    {
        const PetLife before = pet.life;
        pet.life.step(dt, canAutoRemind);
        ++pet.frames;
        const PetLife& after = pet.life;

        const double advanced = std::clamp(dt, 0.0, longestStep);
        if (std::abs(after.time() - (before.time() + advanced)) > slack)
            fail(pet, "time did not advance by the clamped frame");
        if (before.sleeping() || before.carrying()) {
            if (after.mood() != before.mood() || after.position != before.position ||
                after.message != before.message || after.deadline() != before.deadline())
                fail(pet, "a sleeping or carried pet changed in a step");
        }
        if (!before.moving() && after.gaitPhase != before.gaitPhase)
            fail(pet, "a standing pet's gait advanced");
        if (after.gaitPhase < before.gaitPhase)
            fail(pet, "gait phase went back");

        // Gentle reminders: only the Touch Bar pet, only while it may remind, at most every 15 minutes of
        // visible awake time, and never left overdue in a mood that allows them.
        const bool napped = napsWhenDue(before.mood()) && after.time() >= before.nextAutoNap();
        if (napped && !after.sleeping())
            fail(pet, "an overdue automatic nap was not taken");
        const bool counts =
            canAutoRemind && before.gentleReminders && !before.sleeping() && !before.carrying() && !napped;
        if (!counts && after.visibleAwakeTime() != before.visibleAwakeTime())
            fail(pet, "visible awake time grew while the pet could not remind");
        if (after.reminderIndex() != before.reminderIndex()) {
            ++pet.reminders;
            if (!counts || after.reminderIndex() != before.reminderIndex() + 1)
                fail(pet, "reminder out of place");
            if (after.visibleAwakeTime() - pet.lastReminderAwake < PetLife::reminderInterval - slack)
                fail(pet, "reminders closer than the interval");
            pet.lastReminderAwake = after.visibleAwakeTime();
        }
        if (counts && !blocksReminders(before.mood()) && after.visibleAwakeTime() >= after.nextReminder())
            fail(pet, "an overdue reminder was not given");

        checkAlways(pet);
    }

    // Interactions go through here so every one is checked like a step.
    template <typename Change> void interact(Pet& pet, const char* what, Change change)
    {
        const PetLife before = pet.life;
        change(pet.life);
        if (pet.life.time() != before.time())
            fail(pet, (std::string(what) + " moved the clock").c_str());
        if (before.reminderIndex() != pet.life.reminderIndex() && !pet.life.calming())
            fail(pet, (std::string(what) + " handed out a reminder").c_str());
        if (pet.life.calming() && before.reminderIndex() != pet.life.reminderIndex())
            pet.lastReminderAwake = pet.life.visibleAwakeTime();
        checkAlways(pet);
    }

    // The rules that hold after every step and every interaction.
    void checkAlways(Pet& pet)
    {
        const PetLife& l = pet.life;
        const double finite[] = {l.position,        l.time(),       l.poseTime(),     l.gaitPhase,
                                 l.pounceStart(),   l.messageUntil, l.deadline(),     l.target(),
                                 l.travelSpeed(),   l.frontUntil(), l.nextReminder(), l.visibleAwakeTime(),
                                 l.calmStartedAt(), l.homeRadius(), l.movementScale,  l.turningUntil()};
        for (const double v : finite) {
            if (!std::isfinite(v))
                return fail(pet, "a number is not finite");
        }
        if (!inRange(l.position) || !inRange(l.target()) || (l.treat && !inRange(*l.treat)) ||
            (l.toy && !inRange(*l.toy)))
            fail(pet, "position, target, treat or toy outside 0.06...0.94");
        if (l.poseTime() < 0 || l.poseTime() > l.time() + slack)
            fail(pet, "pose time outside 0...time()");

        // Moods and their timers.
        if (!l.moving() && l.travelSpeed() != 0)
            fail(pet, "a standing pet has a speed");
        if (l.travelSpeed() < 0 || l.travelSpeed() > 0.22 * pet.largestScale + slack)
            fail(pet, "speed beyond the fastest chase");
        if (const double longest = longestTimer(l.mood()); longest > 0) {
            const double limit =
                scaledByMovement(l.mood()) ? longest / std::max(pet.smallestScale, 0.1) : longest;
            if (!(l.deadline() > l.time()) || l.deadline() - l.time() > limit + slack)
                fail(pet, (std::string("timer of ") + std::string(PetLife::rawValue(l.mood())) +
                           " outside its range")
                              .c_str());
        }
        if (l.calming() && (l.calmElapsed() < 0 || l.calmElapsed() > PetLife::calmDuration + slack))
            fail(pet, "calm pause longer than its duration");
        if (l.playing() && !l.toy)
            fail(pet, "playing without a toy");
        if (l.mood() == Mood::chasing && !l.treat)
            fail(pet, "chasing without a treat");

        // Taps: fewer than five, all inside the window of the latest.
        const auto taps = l.recentTaps().values();
        if (taps.size() >= std::size_t(PetLife::attackTapCount))
            fail(pet, "tap list overflow");
        for (const double tap : taps) {
            if (tap > taps.back() || taps.back() - tap > PetLife::tapWindow)
                fail(pet, "a tap outside the window");
        }

        // Where it may wander and when it naps.
        if (pet.settled) {
            if (!l.homePosition() || !l.autoNapAfter())
                return fail(pet, "settled pet without a home");
            const double lo = std::max(*l.homePosition() - l.homeRadius(), PetLife::minPosition);
            const double hi = std::min(*l.homePosition() + l.homeRadius(), PetLife::maxPosition);
            if (l.mood() == Mood::wandering && (l.target() < lo - slack || l.target() > hi + slack))
                fail(pet, "wander target outside the home range");
            if (l.nextAutoNap() - l.time() > *l.autoNapAfter() + slack)
                fail(pet, "automatic nap further away than its delay");
        } else if (l.nextAutoNap() != std::numeric_limits<double>::infinity() || l.homePosition()) {
            fail(pet, "an unsettled pet naps by itself or has a home");
        }
        if (!l.gentleReminders && l.visibleAwakeTime() != 0 && &pet == &m_desktop)
            fail(pet, "the desktop pet counts reminder time");
    }

    void setDesktopScale()
    {
        // The controller's rule: cat size × 0.35 over the travel width, as a share of the wander speed.
        const double catSize = std::array{48.0, 64.0, 80.0, 112.0}[m_random() % 4];
        const double travelWidth = uniform(800, 3800);
        const double scale = std::min(1.0, catSize * 0.35 / travelWidth / 0.055);
        m_desktop.smallestScale = std::min(m_desktop.smallestScale, scale);
        interact(m_desktop, "refresh", [&](PetLife& l) {
            l.setWanderingEnabled(true);
            l.movementScale = scale;
        });
    }

    void userEvent()
    {
        ++m_events;
        if (m_burst > 0) {
            --m_burst;
            interact(m_touchBar, "tap", [&](PetLife& l) { l.tap(m_wall); });
            return;
        }
        if (m_machineAsleep) {
            m_machineAsleep = false; // the first frame after it measures only the time since the restart
            return;
        }
        if (m_desktopHeld) {
            m_desktopHeld = false;
            interact(m_desktop, "release", [](PetLife& l) {
                l.putDown();
                l.settleNear(l.position, homeRadius, autoNapAfter);
            });
            return;
        }
        switch (m_random() % 20) {
        case 0:
        case 1:
        case 2:
            m_burst = int(m_random() % 7);
            interact(m_touchBar, "tap", [&](PetLife& l) { l.tap(m_wall); });
            break;
        case 3:
            interact(m_touchBar, "stroke", [](PetLife& l) { l.pet(); });
            break;
        case 4:
            interact(m_touchBar, "hold", [&](PetLife& l) {
                l.pickUp();
                for (int i = 0; i < 5; ++i)
                    l.carry(uniform(-0.1, 1.1));
                l.putDown();
            });
            break;
        case 5:
            if (chance(0.5))
                interact(m_touchBar, "treat button", [](PetLife& l) { l.feed(); });
            else
                interact(m_touchBar, "treat dropped", [&](PetLife& l) { l.feed(uniform(-0.2, 1.2)); });
            break;
        case 6:
            interact(m_touchBar, "toy", [](PetLife& l) { l.play(false, true); });
            break;
        case 7:
            interact(m_touchBar, "calm", [](PetLife& l) { l.calm(); });
            break;
        case 8:
            interact(m_touchBar, "sleep button", [](PetLife& l) { l.sleeping() ? l.wake() : l.nap(); });
            break;
        case 9:
        case 10:
            interact(m_desktop, "desktop tap", [](PetLife& l) { l.pet(); });
            break;
        case 11:
        case 12:
            // Pressed: the life pauses unless it is really picked up (an arriving pet is not).
            m_desktopHeld = m_showDesktop;
            if (m_desktopHeld)
                interact(m_desktop, "pick up", [](PetLife& l) { l.pickUp(); });
            break;
        case 13:
            m_machineAsleep = true;
            interact(m_touchBar, "sleep", [](PetLife& l) { l.putDown(); });
            interact(m_desktop, "sleep", [](PetLife& l) { l.putDown(); });
            break;
        case 14:
            interact(m_touchBar, "new cat", [](PetLife& l) { l.emerge(); });
            interact(m_desktop, "new cat", [](PetLife& l) { l.emerge(); });
            break;
        case 15:
            m_economical = !m_economical;
            break;
        case 16:
            interact(m_touchBar, "reminders setting",
                     [](PetLife& l) { l.gentleReminders = !l.gentleReminders; });
            break;
        case 17: {
            const int mode = int(m_random() % 3); // Touch Bar, desktop, both
            m_showTouchBar = mode != 1;
            m_showDesktop = mode != 0;
            break;
        }
        case 18:
            m_touchBarOnScreen = !m_touchBarOnScreen || chance(0.7); // another app's bar took over
            break;
        case 19:
            setDesktopScale();
            break;
        }
    }

    void fail(Pet& pet, const char* what)
    {
        ++m_failures;
        ADD_FAILURE() << pet.name << ": " << what << " at " << m_wall << " s (mood "
                      << PetLife::rawValue(pet.life.mood()) << ", life time " << pet.life.time() << ")";
    }

    std::mt19937_64 m_random;
    bool m_economicalFrames;
    Pet m_touchBar = Pet("Touch Bar pet");
    Pet m_desktop = Pet("desktop pet");
    double m_wall = 0;
    double m_nextEvent = 0;
    int m_burst = 0;
    bool m_machineAsleep = false;
    bool m_desktopHeld = false;
    bool m_economical = false;
    bool m_showTouchBar = true;
    bool m_showDesktop = true;
    bool m_touchBarOnScreen = true;
    int m_events = 0;
    int m_failures = 0;
};

void expectADayLived(const Day& d)
{
    EXPECT_EQ(d.failures(), 0);
    // The day really happened: thousands of user events, frames for both pets, reminders given.
    EXPECT_GT(d.events(), 500);
    EXPECT_GT(d.touchBar().life.time(), 3600);
    EXPECT_GT(d.desktop().life.time(), 3600);
    EXPECT_GT(d.touchBar().reminders, 0);
    EXPECT_EQ(d.desktop().reminders, 0);
}

} // namespace

// The whole day at the low-power mode's frame interval: quick enough for every test run.
TEST(SimulatedDay, EconomicalFramesKeepEveryRule)
{
    for (const std::uint64_t seed : {11u, 12u}) {
        SCOPED_TRACE(seed);
        Day d(seed, true);
        d.live(day);
        expectADayLived(d);
    }
}

// The whole day at the real frame rates (60 frames a second, 15 while the Touch Bar pet sleeps).
TEST(SimulatedDay, RealFrameRatesKeepEveryRule)
{
    Day d(21, false);
    d.live(day);
    expectADayLived(d);
}
