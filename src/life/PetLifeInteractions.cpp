/*
 * Turns what the user does into the pet's next mood. Each mood change sets a mood and usually a
 * deadline in life time, and most also pick a speech bubble with its own end time; step() later
 * compares the deadline with m_time and chooses what follows. Calls that reach for the pet, such
 * as play(), pet() and feed(), go through wake() first, so a sleeping pet gets up before it
 * reacts.
 */
#include "PetLife.h"

#include "PetLifeDurations.h"
#include "PetLifeTexts.h"

#include <algorithm>

namespace {

using namespace PetLifeDurations;

constexpr double minAutoNapAfter = 5;       // s
constexpr double carriedMessageTime = 3600; // s: the bubble stays while the pet is held
constexpr double pettedDuration = 2.5;      // s
constexpr double toyThrowDistance = 0.1;    // width fraction
constexpr double toyStopShort = 0.018;      // width fraction: the pet stops just short of the toy
constexpr double toyFarRight = 0.65;        // from here on the toy lands to the left
constexpr double chaseTimeLimit = 10;       // s at movement scale 1

} // namespace

// Ignored while the pet arrives or puffs, so those run to their deadline. No deadline is set here:
// step() returns early for a carried pet, and putDown() ends the mood.
void PetLife::pickUp()
{
    if (m_mood == Mood::arriving || m_mood == Mood::attacking)
        return;
    resetAutoNap();
    clearPlay();
    setMood(Mood::carried);
    message = PetLifeTexts::pickedUp;
    messageUntil = m_time + carriedMessageTime;
}

void PetLife::carry(double x)
{
    if (m_mood == Mood::carried)
        position = clampPosition(x);
}

// Makes the clamped x the centre for later wandering: with x 0.5 and radius 0.1, expireTimer()
// picks targets from 0.4 to 0.6, cut to the allowed positions. Target and speed are reset too, so
// no earlier walk carries on from the new place.
void PetLife::settleNear(double x, double radius, double autoNapAfter)
{
    position = clampPosition(x);
    m_target = position;
    m_travelSpeed = 0;
    m_homePosition = position;
    m_homeRadius = radius >= 0 ? radius : 0.0;                                         // NaN gives 0
    m_autoNapAfter = autoNapAfter >= minAutoNapAfter ? autoNapAfter : minAutoNapAfter; // NaN gives 5
    m_nextAutoNap = m_time + *m_autoNapAfter;
}

void PetLife::putDown()
{
    if (m_mood != Mood::carried)
        return;
    setMood(Mood::petted);
    m_deadline = m_time + pettedDuration;
    message = PetLifeTexts::putDown;
    messageUntil = m_time + pettedDuration;
}

void PetLife::emerge()
{
    resetAutoNap();
    m_stationaryPlay = false;
    clearPlay();
    setMood(Mood::arriving);
    m_poseTime = 0; // also when it was already arriving
    m_deadline = m_time + BoxReveal::duration;
    // Counts from the end of the arrival, so m_deadline has to be set first.
    m_frontUntil = m_deadline + frontAfterArrival;
    messageUntil = m_time; // hides the bubble
}

// Starts the watch phase; expireTimer() moves on to the chase, or straight to the pounce when
// either flag is set. From position 0.5 the toy lands at 0.6 with the target at 0.582; from 0.7 it
// lands at 0.6 with the target at 0.618.
void PetLife::play(bool inPlace, bool directPounce)
{
    m_recentTaps.clear();
    // Comes before the lines below because waking sets its own mood, deadline and greeting, which
    // they then replace.
    wake();
    treat.reset();
    m_stationaryPlay = inPlace;
    m_directPouncePlay = directPounce;
    if (!inPlace) {
        const double dir = position < toyFarRight ? 1.0 : -1.0;
        toy = clampPosition(position + toyThrowDistance * dir);
        m_target = *toy - toyStopShort * dir;
        facingLeft = dir < 0; // no turning pause: the pet watches first
    } else {
        toy = clampPosition(position);
        m_target = *toy;
    }
    setMood(Mood::stalking);
    m_poseTime = 0;
    m_deadline = m_time + playWatchDuration;
    message = PetLifeTexts::toyThrown;
    messageUntil = m_time + toyThrownMessageTime;
}

void PetLife::wake()
{
    resetAutoNap();
    if (m_mood != Mood::sleeping)
        return;
    setMood(Mood::idle);
    m_deadline = m_time + idleTimer;
    // Starts a full interval again, so a reminder that was nearly due does not follow the greeting
    // at once.
    m_nextReminder = m_visibleAwakeTime + reminderInterval;
    message = PetLifeTexts::goodMorning;
    messageUntil = m_time + goodMorningMessageTime;
}

void PetLife::pet()
{
    m_recentTaps.clear();
    wake();
    treat.reset();
    toy.reset();
    setMood(Mood::petted);
    m_deadline = m_time + pettedDuration;
    message = PetLifeTexts::petted;
    messageUntil = m_time + pettedDuration;
}

void PetLife::tap(double t)
{
    if (m_mood == Mood::arriving || m_mood == Mood::attacking)
        return;
    m_recentTaps.dropOutside(t);
    m_recentTaps.append(t);
    wake();
    treat.reset();
    toy.reset();
    m_poseTime = 0; // a repeated reaction restarts its animation

    // The count includes this tap. The puff is tested first, then three or more taps annoy, and
    // one or two only startle.
    const std::size_t n = m_recentTaps.size();
    if (n >= static_cast<std::size_t>(attackTapCount)) {
        // Starts the count afresh, so the next tap after the puff startles again.
        m_recentTaps.clear();
        setMood(Mood::attacking);
        m_deadline = m_time + PetAttack::duration;
        message = PetLifeTexts::puff;
        messageUntil = m_deadline;
    } else if (n >= 3) {
        setMood(Mood::annoyed);
        m_deadline = m_time + annoyedDuration;
        message = PetLifeTexts::beGentle;
        messageUntil = m_time + reactionMessageTime;
    } else {
        setMood(Mood::startled);
        m_deadline = m_time + startledDuration;
        message = PetLifeTexts::tickles;
        messageUntil = m_time + reactionMessageTime;
    }
}

void PetLife::feed(std::optional<double> x)
{
    m_recentTaps.clear();
    wake();
    toy.reset();
    m_travelSpeed = 0;
    // Without x, a pet at 0.3 gets the treat at 0.8 and a pet at 0.5 gets it at 0.2.
    const double drop = x ? *x : (position < 0.5 ? 0.8 : 0.2); // the far side
    treat = clampPosition(drop);
    m_target = *treat;
    turnToFace(*treat);
    setMood(Mood::chasing);
    // A slower pet gets more time: scale 0.5 allows 20 s. The floor of 0.1 avoids dividing by zero
    // and limits the chase to 100 s, after which expireTimer() removes the treat.
    m_deadline = m_time + chaseTimeLimit / std::max(movementScale, 0.1);
    message = PetLifeTexts::treatDropped;
    messageUntil = m_time + treatDroppedMessageTime;
}

void PetLife::calm()
{
    m_recentTaps.clear();
    wake();
    treat.reset();
    toy.reset();
    setMood(Mood::calming);
    m_poseTime = 0;
    m_calmStartedAt = m_time;
    m_deadline = m_time + calmDuration;
    // Shares its index with remind(), so both walk through one list; with six texts, index 6 wraps
    // to the first.
    m_calmClosingMessage =
        PetLifeTexts::reminders[static_cast<std::size_t>(m_reminderIndex % PetLifeTexts::reminderCount)];
    m_reminderIndex += 1;
    m_nextReminder = m_visibleAwakeTime + reminderInterval; // the pause counts as a reminder
    message = m_calmClosingMessage;
    messageUntil = m_time + calmDuration;
}

// Sets no deadline, since step() skips the timers while the pet sleeps.
void PetLife::nap()
{
    clearPlay();
    setMood(Mood::sleeping);
    message = PetLifeTexts::resting;
    messageUntil = m_time + restingMessageTime;
}
