/*
 * Runs long random sequences of steps and interactions against a PetLife and checks its invariants
 * after each operation. Soak draws from one seeded generator for the choice of operation, the
 * frame lengths and the arguments, many of them deliberately out of range. One test looks for
 * broken invariants over several seeds, and the other compares the final state of a single run
 * with a recorded line. Adding, removing or reordering a draw changes the values that follow, so
 * the recorded line belongs to exactly this sequence.
 */
#include "LifeTestSupport.h"
#include "LifeTrace.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

using Mood = PetLife::Mood;
using namespace LifeTestSupport;

namespace {

// Every number the life holds, for the NaN check.
bool anyNaN(const PetLife& l)
{
    // An absent optional is replaced by an ordinary number, so only a NaN actually stored in it is
    // found. Infinity passes the check, which matters because nextAutoNap() is infinite until a
    // nap delay has been set.
    const double values[] = {l.position,
                             l.time(),
                             l.poseTime(),
                             l.gaitPhase,
                             l.pounceStart(),
                             l.messageUntil,
                             l.deadline(),
                             l.target(),
                             l.travelSpeed(),
                             l.frontUntil(),
                             l.nextReminder(),
                             l.visibleAwakeTime(),
                             l.calmStartedAt(),
                             l.homeRadius(),
                             l.nextAutoNap(),
                             l.movementScale,
                             l.turningUntil(),
                             l.treat.value_or(0.5),
                             l.toy.value_or(0.5),
                             l.homePosition().value_or(0.5),
                             l.autoNapAfter().value_or(5)};
    for (const double v : values) {
        if (std::isnan(v))
            return true;
    }
    for (const double v : l.recentTaps().values()) {
        if (std::isnan(v))
            return true;
    }
    return false;
}

// Random lives: mostly frames of plausible and implausible lengths, now and then an interaction with
// arguments in and out of range. Returns the number of invariant violations (each one also reported).
class Soak {
public:
    explicit Soak(std::uint64_t seed) : m_random(seed) {}

    void run(PetLife& life, int operations)
    {
        // Taps carry their own clock, separate from life.time(). It starts far from 0 and moves on
        // after interactions as well as after steps.
        double uptime = 1000;
        for (int i = 0; i < operations; ++i) {
            // Both values must be read before the operation, since the checks below compare the
            // state before and after it.
            const Mood before = life.mood();
            const double previousTime = life.time();
            // Nine operations in ten are steps, which gives timers room to run out between the
            // interactions.
            const bool stepped = m_random() % 100 < 90;
            if (stepped)
                life.step(frameLength(), m_random() % 2 == 0);
            else
                interact(life, uptime);
            uptime += uniform(0, 0.8);

            if (!inRange(life.position))
                fail(i, "position out of range");
            if (!inRange(life.target()))
                fail(i, "target out of range");
            if (life.treat && !inRange(*life.treat))
                fail(i, "treat out of range");
            if (life.toy && !inRange(*life.toy))
                fail(i, "toy out of range");
            // A step first ages the pose and may then change the mood. Whatever time it covered,
            // the new pose has to start at 0, or the curves would begin in the middle.
            if (life.mood() != before && life.poseTime() != 0)
                fail(i, "pose time kept across a mood change");
            if (!life.moving() && life.travelSpeed() != 0)
                fail(i, "standing pet with a speed");
            if (life.time() < previousTime)
                fail(i, "time ran backwards");
            // The list has to stay below the limit, not at it: the tap that completes the count
            // starts the puff instead of waiting in the list.
            if (life.recentTaps().size() >= static_cast<std::size_t>(PetLife::attackTapCount))
                fail(i, "tap list overflow");
            if (anyNaN(life))
                fail(i, "NaN");
            // One broken rule tends to fail again on each later operation, so the run stops before
            // it floods the log. A single operation can report several violations, so the final
            // count may go a little past 21.
            if (m_failures > 20)
                return;
        }
    }

    int failures() const { return m_failures; }

private:
    // Written out rather than std::uniform_real_distribution, whose draws differ between standard
    // libraries: the recorded run below must come out the same everywhere.
    double uniform(double lo, double hi)
    {
        // Dropping the low 11 bits leaves 53, which a double holds exactly, and this factor scales
        // them to the range from 0 up to but not including 1. A draw of 2^63 becomes 2^52 after
        // the shift and then 0.5, so uniform(0, 5) returns 2.5.
        constexpr double unitPerStep = 0x1.0p-53;
        return lo + (hi - lo) * double(m_random() >> 11) * unitPerStep;
    }

    double frameLength()
    {
        // Four of the twenty outcomes are awkward: NaN, negative, longer than the half second a
        // step accepts, and zero. The other sixteen are ordinary frames between 1/120 and 1/8 s.
        switch (m_random() % 20) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return -uniform(0, 5);
        case 2:
            return uniform(0.5, 1000);
        case 3:
            return 0;
        default:
            return uniform(1.0 / 120, 1.0 / 8);
        }
    }

    // A horizontal position, sometimes broken.
    double place()
    {
        switch (m_random() % 10) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        // This range includes the ordinary one, so about one draw in seven here is still a
        // plausible place.
        case 1:
            return uniform(-3, 4);
        default:
            return uniform(0, 1);
        }
    }

    void interact(PetLife& life, double uptime)
    {
        // Tapping owns three of the seventeen outcomes, because a puff needs several taps close
        // together and would rarely come up otherwise.
        switch (m_random() % 17) {
        case 0:
            life.pickUp();
            break;
        case 1:
            life.carry(place());
            break;
        case 2:
            life.putDown();
            break;
        case 3:
            // The radius and the nap delay can both be negative, and the place can be NaN, so the
            // life has to cope with all three at once.
            life.settleNear(place(), uniform(-0.1, 0.5), uniform(-10, 300));
            break;
        case 4:
            life.emerge();
            break;
        case 5:
            life.play(m_random() % 2 == 0, m_random() % 2 == 0);
            break;
        case 6:
            life.wake();
            break;
        case 7:
            life.pet();
            break;
        case 8:
        case 9:
        case 10:
            // bursts of taps, sometimes with the clock jumping back
            life.tap(m_random() % 10 == 0 ? uptime - uniform(0, 5) : uptime);
            break;
        case 11:
            if (m_random() % 2 == 0)
                life.feed();
            else
                life.feed(place());
            break;
        case 12:
            life.calm();
            break;
        case 13:
            life.nap();
            break;
        case 14:
            // Forces a mood without the interaction that normally prepares it, for example batting
            // with no toy. The cast needs the moods to be numbered from 0 without gaps.
            life.setMood(static_cast<Mood>(m_random() % PetLife::moodCount));
            break;
        case 15:
            life.setWanderingEnabled(m_random() % 3 != 0);
            break;
        case 16:
            // Written straight to the public field, so negative scales and scales above 1 reach
            // the movement code unchanged.
            life.movementScale = uniform(-0.5, 3);
            break;
        }
    }

    void fail(int operation, const char* what)
    {
        // The count is kept next to the framework's own report so that run() can stop early and
        // the tests can check the total.
        ++m_failures;
        ADD_FAILURE() << what << " after operation " << operation;
    }

    // The standard fixes the output of this engine for a given seed, unlike that of the
    // distributions.
    std::mt19937_64 m_random;
    int m_failures = 0;
};

} // namespace

TEST(PetLifeSoak, AMillionRandomOperationsKeepTheInvariants)
{
    // Four seeds with 250,000 operations each make up the million. Each life starts by coming out
    // of its box, so the arriving mood is covered from the first operation.
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        PetLife life;
        life.emerge();
        Soak soak(seed);
        soak.run(life, 250'000);
        EXPECT_EQ(soak.failures(), 0);
    }
}

// The life is deterministic across builds, compilers and machines: a long random run ends in exactly
// the state recorded in replay/soak.expected (written once and checked against later builds).
TEST(PetLifeSoak, TheSameInputsGiveTheRecordedLife)
{
    PetLife life;
    Soak soak(7);
    soak.run(life, 100'000);
    EXPECT_EQ(soak.failures(), 0);
    // Guards against a run that satisfies the invariants only because its clock hardly moved.
    EXPECT_GT(life.time(), 1000);
    const std::filesystem::path recorded = std::filesystem::path(TUMBLEFUR_REPLAY_DIR) / "soak.expected";
    std::ifstream file(recorded);
    std::string expected;
    // The record is the first line of the file. A missing or empty file ends the test here, rather
    // than comparing the life with an empty string.
    ASSERT_TRUE(std::getline(file, expected)) << recorded;
    EXPECT_EQ(LifeTrace::json(life), expected);
}
