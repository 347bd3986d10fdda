/*
 * Advances the pet's life by one frame. step() moves the clocks, then handles the automatic nap,
 * reminders, movement and finally the mood's deadline. A mood ends either in travel(), when the
 * pet reaches its target, or in expireTimer(), when time runs out; both choose the next mood and
 * its new deadline. A thrown toy thus leads through stalking, chasing, pouncing, batting and
 * grooming back to idle.
 */
#include "PetLife.h"

#include "PetLifeDurations.h"
#include "PetLifeTexts.h"
#include "PetMotion.h"

#include <algorithm>
#include <cmath>

// The order of the phases and of the random draws below is part of the behaviour: two lives fed the same
// dt sequence must stay identical, number for number.

namespace {

using namespace PetLifeDurations;

constexpr double maxFrame = 0.5;          // s; a longer pause counts as this much
constexpr double autoNapMessageTime = 5;  // s
constexpr double arrivalReach = 0.0005;   // width fraction; wandering and toy chasing
constexpr double groomingDuration = 3.2;  // s
constexpr double groomChance = 0.32;      // per idle timer
constexpr double wanderTimeLimit = 25;    // s at movement scale 1
constexpr double playChaseTimeLimit = 12; // s at movement scale 1

// Speed falls in proportion to the distance left once that is below slowDown. timeConstant sets
// how quickly the actual speed follows the wanted one, and within reach the pet is put exactly on
// its target.
struct Gait {
    double topSpeed;     // widths per second at movement scale 1
    double slowDown;     // width fraction
    double timeConstant; // s
    double reach;        // width fraction
};

constexpr Gait walk{0.055, 0.035, 0.18, arrivalReach};
constexpr Gait chase{0.11, 0.07, 0.13, PetLife::treatReachDistance};
constexpr Gait toyChase{0.22, 0.07, 0.13, arrivalReach};

} // namespace

void PetLife::step(double dt, bool canAutoRemind)
{
    // A negative or not-a-number dt fails both tests and counts as 0; a dt of 2.0 counts as 0.5.
    double d = 0;
    if (dt >= 0 && dt <= maxFrame)
        d = dt;
    else if (dt > maxFrame)
        d = maxFrame;
    m_time += d;
    m_poseTime += d;

    // The clocks above still run in these two moods, but deadlines and reminders wait, so only a
    // call from outside step() ends them.
    if (m_mood == Mood::sleeping || m_mood == Mood::carried)
        return;

    // Other moods are not cut short: m_nextAutoNap stays in the past, and the nap begins on a
    // later step once the pet is in one of these three.
    if (m_time >= m_nextAutoNap &&
        (m_mood == Mood::idle || m_mood == Mood::wandering || m_mood == Mood::grooming)) {
        m_recentTaps.clear();
        treat.reset();
        toy.reset();
        setMood(Mood::sleeping);
        message = PetLifeTexts::resting;
        messageUntil = m_time + autoNapMessageTime;
        return;
    }

    if (canAutoRemind && gentleReminders) {
        m_visibleAwakeTime += d;
        // A reminder that falls due in a busy mood is not lost; it stays due and appears when the
        // mood has ended.
        const bool busy = m_mood == Mood::calming || m_mood == Mood::arriving || m_mood == Mood::attacking ||
                          m_mood == Mood::startled || m_mood == Mood::annoyed;
        if (!busy && m_visibleAwakeTime >= m_nextReminder)
            remind();
    }

    // Computed from the start point and pose time instead of added up per frame: from 0.4 to 0.6,
    // half the duration gives 0.5.
    if (m_mood == Mood::pouncing)
        position =
            m_pounceStart + PetMotion::smooth(m_poseTime / pounceDuration) * (m_target - m_pounceStart);

    if (moving())
        travel(d);

    // Runs after travel(), which sets a new deadline on arrival. The other way round, a pet
    // reaching its treat in the very frame the limit passes would lose it.
    if (m_time >= m_deadline)
        expireTimer();

    position = clampPosition(position);
}

// Returns true only when the direction changes, and then starts a pause during which travel() aims
// for zero speed. An x equal to the position counts as right.
bool PetLife::turnToFace(double x)
{
    const bool left = position > x;
    if (left == facingLeft)
        return false;
    facingLeft = left;
    m_turningUntil = m_time + turnPause;
    return true;
}

void PetLife::travel(double d)
{
    const Gait& gait = m_mood == Mood::wandering ? walk : m_mood == Mood::chasing ? chase : toyChase;

    const double diff = m_target - position;
    const double dist = std::abs(diff);
    const bool leftward = diff < 0;
    // The small threshold keeps rounding errors at the target from flipping the pet. After a turn
    // the speed starts from zero, so old speed does not carry it the new way.
    if (dist > 0.00001 && turnToFace(m_target))
        m_travelSpeed = 0;

    const double topSpeed = gait.topSpeed * movementScale;
    // A walk with 0.0175 left is at half of slowDown, so at scale 1 it aims for 0.0275 widths per
    // second.
    const double desired = m_turningUntil > m_time ? 0.0 : topSpeed * std::min(dist / gait.slowDown, 1.0);
    const double old = m_travelSpeed;
    // The exponential keeps the easing much the same at different frame rates; a frame as long as
    // timeConstant closes about 63% of the gap.
    const double eased = old + (desired - old) * (1.0 - std::exp(-d / gait.timeConstant));
    m_travelSpeed = eased;
    const double len = d * (old + eased) / 2.0;

    // Taking the larger of step length and reach means a long frame lands on the target instead of
    // passing it.
    if (dist <= std::max(len, gait.reach)) {
        position = m_target;
        switch (m_mood) {
        case Mood::chasing:
            treat.reset();
            setMood(Mood::eating);
            m_deadline = m_time + eatDuration;
            message = PetLifeTexts::treatReached;
            messageUntil = m_time + treatReachedMessageTime;
            break;
        case Mood::playChasing:
            // The pet already stands on the target, so this pounce covers no distance.
            m_pounceStart = m_target;
            setMood(Mood::pouncing);
            m_deadline = m_time + pounceDuration;
            break;
        default: // wandering
            setMood(Mood::idle);
            m_deadline = m_time + restAfterWander + restAfterWanderSpread * nextRandom();
            break;
        }
        gaitPhase += gaitPhasePerUnit * dist;
        return;
    }

    position += leftward ? -len : len;
    gaitPhase += gaitPhasePerUnit * len;
}

void PetLife::expireTimer()
{
    const double ms = std::max(movementScale, 0.1);
    switch (m_mood) {
    case Mood::idle: {
        // The first draw picks grooming or wandering, and a second is made only for a wander. With
        // wandering off, the pet just tries again after idleTimer.
        if (nextRandom() < groomChance) {
            setMood(Mood::grooming);
            m_deadline = m_time + groomingDuration;
        } else if (m_wanderingEnabled) {
            const double r = nextRandom();
            if (m_homePosition) {
                const double lo = std::max(*m_homePosition - m_homeRadius, minPosition);
                const double hi = std::min(*m_homePosition + m_homeRadius, maxPosition);
                // With home 0.5, radius 0.1 and r 0.25, the target is 0.45 if the position limits
                // do not cut the range.
                m_target = lo + (hi - lo) * r;
            } else {
                m_target = wanderStart + wanderSpan * r;
            }
            turnToFace(m_target);
            setMood(Mood::wandering);
            m_deadline = m_time + wanderTimeLimit / ms;
        } else {
            m_deadline = m_time + idleTimer;
        }
        break;
    }
    case Mood::eating:
        setMood(Mood::happy);
        m_deadline = m_time + happyDuration;
        break;
    case Mood::arriving:
        setMood(Mood::idle);
        m_deadline = m_time + restAfterArrival;
        message = PetLifeTexts::outOfTheBox;
        messageUntil = m_time + outOfTheBoxMessageTime;
        break;
    case Mood::attacking:
        setMood(Mood::idle);
        m_deadline = m_time + puffRecovery;
        m_frontUntil = m_time + puffRecovery;
        message = PetLifeTexts::afterPuff;
        messageUntil = m_time + afterPuffMessageTime;
        break;
    case Mood::stalking:
        if (m_stationaryPlay || m_directPouncePlay) {
            m_pounceStart = position;
            setMood(Mood::pouncing);
            m_deadline = m_time + pounceDuration;
        } else {
            setMood(Mood::playChasing);
            m_deadline = m_time + playChaseTimeLimit / ms;
        }
        break;
    case Mood::playChasing: // the chase ran out of time: pounce from here
        m_pounceStart = position;
        setMood(Mood::pouncing);
        m_deadline = m_time + pounceDuration;
        break;
    case Mood::pouncing:
        position = m_target;
        setMood(Mood::batting);
        m_deadline = m_time + batDuration;
        message = PetLifeTexts::toyCaught;
        messageUntil = m_time + toyCaughtMessageTime;
        break;
    case Mood::batting:
        toy.reset();
        setMood(Mood::grooming);
        m_deadline = m_time + groomingDuration;
        break;
    case Mood::grooming:
        setMood(Mood::idle);
        m_deadline = m_time + restAfterGrooming + restAfterGroomingSpread * nextRandom();
        break;
    case Mood::sleeping:
    case Mood::carried:
        break;
    // Wandering and chasing get here only when the target was not reached in time. The rest lasts
    // 2 to 5 s.
    case Mood::wandering:
    case Mood::happy:
    case Mood::chasing:
    case Mood::calming:
    case Mood::petted:
    case Mood::startled:
    case Mood::annoyed:
        treat.reset();
        setMood(Mood::idle);
        m_deadline = m_time + restAfterReaction + restAfterReactionSpread * nextRandom();
        break;
    }
}

// Changes only the bubble and the reminder schedule; mood and deadline go on undisturbed.
void PetLife::remind()
{
    message =
        PetLifeTexts::reminders[static_cast<std::size_t>(m_reminderIndex % PetLifeTexts::reminderCount)];
    messageUntil = m_time + reminderMessageTime;
    m_reminderIndex += 1;
    m_nextReminder = m_visibleAwakeTime + reminderInterval;
}
