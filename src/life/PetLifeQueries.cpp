/*
 * Works out what to show from the life's present state, without changing it: bubble text, scale,
 * hop, stretch, animation and the clock inside that animation. Two times are used: m_time is
 * compared with stored end times, while m_poseTime drives the curves and has to start at zero with
 * a new pose. Several curves are cut off with std::min so that they hold their end value if the
 * mood lasts longer than the movement. The play moods share one sequence, which animationKey()
 * selects and spriteClock() divides between them.
 */
#include "PetLife.h"

#include "PetMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Pauses before the idle animations play again, and before a stroke's.
constexpr double idleRest = 2.5;    // s, plus the cat's personality
constexpr double pettedRest = 0.25; // s

} // namespace

// m_turningUntil can still lie ahead after the pet has stopped, so the moving() test keeps a
// leftover pause from counting.
bool PetLife::turning() const
{
    return moving() && m_turningUntil > m_time;
}

// Covers the chain from watching the toy to batting it. The grooming that step starts afterwards
// no longer counts as playing.
bool PetLife::playing() const
{
    return m_mood == Mood::stalking || m_mood == Mood::playChasing || m_mood == Mood::pouncing ||
           m_mood == Mood::batting;
}

// Means something only after calm() has set m_calmStartedAt; the callers rely on it never being
// negative.
double PetLife::calmElapsed() const
{
    const double c = m_time - m_calmStartedAt;
    return c >= 0 ? c : 0.0; // NaN gives 0
}

// The steps are 4 s to relax, then twice 4 s in and 6 s out, and from 24 s the closing text.
// compactCalmPrompt() and breathExpansion() use the same limits, so change all three together or
// the words and the breathing movement drift apart.
std::string_view PetLife::calmPrompt() const
{
    const double c = calmElapsed();
    if (c < 4)
        return "Relax your shoulders.";
    if (c < 8)
        return "Breathe in, gently.";
    if (c < 14)
        return "Breathe out, slowly.";
    if (c < 18)
        return "Breathe in, gently.";
    if (c < 24)
        return "Breathe out, slowly.";
    return m_calmClosingMessage;
}

std::string_view PetLife::compactCalmPrompt() const
{
    const double c = calmElapsed();
    if (c < 4)
        return "Relax.";
    if (c < 8)
        return "Breathe in.";
    if (c < 14)
        return "Breathe out.";
    if (c < 18)
        return "Breathe in.";
    if (c < 24)
        return "Breathe out.";
    return "One small step.";
}

// Runs from 0 (breathed out) to 1 (breathed in) and back. At 5 s it is 0.25, at 8 s it is 1, and
// at 11 s it is 1 - 3/6 = 0.5. Neighbouring phases meet at the same value, so there is no jump.
double PetLife::breathExpansion() const
{
    if (m_mood != Mood::calming)
        return 0.0;
    const double c = calmElapsed();
    if (c >= 4 && c < 8)
        return (c - 4) * 0.25; // in over 4 s
    if (c >= 8 && c < 14)
        return 1 - (c - 8) / 6; // out over 6 s
    if (c >= 14 && c < 18)
        return (c - 14) * 0.25;
    if (c >= 18 && c < 24)
        return 1 - (c - 18) / 6;
    return 0.0;
}

std::optional<std::string_view> PetLife::bubble() const
{
    // Calming comes first because its text changes with the elapsed time, while message stays
    // fixed.
    if (m_mood == Mood::calming)
        return calmPrompt();
    if (messageUntil > m_time)
        return message;
    return std::nullopt;
}

// The pounce's sine is 0 at both ends, so it starts at the crouch's 0.92, peaks at 0.98 halfway
// and returns to 0.92, where batting begins to rise to 1. Changing one of these numbers makes the
// size jump between moods.
double PetLife::playVisualScale() const
{
    const double t = m_poseTime;
    switch (m_mood) {
    case Mood::stalking:
        return 1 - 0.08 * PetMotion::smooth(t / 0.35); // crouching down
    case Mood::pouncing:
        return 0.92 + 0.06 * std::sin(pi * std::min(t / pounceDuration, 1.0));
    case Mood::batting:
        return 0.92 + 0.08 * PetMotion::smooth(t / 0.28);
    default:
        return 1.0;
    }
}

double PetLife::toyLift() const
{
    if (!toy)
        return 0.0;
    const double t = m_poseTime;
    if (m_mood == Mood::stalking) {
        const double a = std::min(t / 0.42, 1.0);
        // A fading bounce: the factor (1 - a) shrinks to 0 at 0.42 s and the clamp on a then keeps
        // the toy on the ground. It touches down on the way at about 0.19 s and 0.38 s.
        return (1 - a) * std::abs(std::sin(pi * a * 2.2)) * 5;
    }
    if (m_mood == Mood::batting) {
        const double a = std::min(t, 1.0);
        return (1 - a) * std::abs(std::sin(pi * a * 3)) * 2;
    }
    return 0.0;
}

double PetLife::hop() const
{
    const double t = m_poseTime;
    switch (m_mood) {
    case Mood::startled:
        // One arc that peaks at 9 after 0.225 s. The clamp keeps the pet on the ground from 0.45 s
        // until the startled mood ends at 0.65 s.
        return 9 * std::sin(pi * std::min(t / 0.45, 1.0));
    case Mood::pouncing:
        return m_stationaryPlay ? 0.0 : 12 * std::sin(pi * std::min(t / pounceDuration, 1.0));
    case Mood::happy: {
        const double s = std::sin(pi * t / 1.1); // a little bounce every 1.1 s
        // Squaring keeps the height from going below 0, so the pet never sinks into the floor.
        return 5 * (s * s);
    }
    default:
        return 0.0;
    }
}

// A factor around 1, where 1 is the unstretched shape. The switch names the moods without a
// default, so a compiler that checks enum switches can point out a newly added one.
double PetLife::stretch() const
{
    const double t = m_poseTime;
    switch (m_mood) {
    case Mood::carried:
        return 1 + 0.012 * std::sin(4 * t);
    case Mood::startled:
        return 1 - 0.08 * std::sin(pi * std::min(t / 0.45, 1.0));
    case Mood::annoyed:
        return 1 - 0.06 * std::sin(pi * std::min(t / 0.4, 1.0));
    case Mood::attacking: {
        const PetAttack curve = attack();
        return 1 - 0.08 * curve.charge() + 0.06 * curve.impact();
    }
    case Mood::calming:
        return 1 + 0.025 * breathExpansion();
    case Mood::sleeping:
        // The bracket runs from 0 to 1 and starts at 0, so falling asleep causes no jump; the
        // factor peaks at 1.025 after 2 s.
        return 1 + 0.025 * (0.5 - 0.5 * std::cos(pi * t * 0.5)); // a breath every 4 s
    case Mood::idle:
        return 1 + 0.012 * (0.5 - 0.5 * std::cos(pi * t / 1.8)); // a breath every 3.6 s
    case Mood::happy:
        // Shares the 1.1 s period of the happy hop: 0.975 on the ground and 1.025 at the top.
        // Change both periods together.
        return 1 - 0.025 * std::cos(2 * pi * t / 1.1);
    case Mood::petted:
        return 1 + 0.025 * std::sin(4 * t);
    case Mood::eating:
        return 1 + 0.012 * std::sin(7 * t);
    case Mood::stalking:
        return 1 - 0.035 * std::sin((pi / 2) * std::min(t / 0.7, 1.0));
    case Mood::wandering:
    case Mood::chasing:
    case Mood::arriving:
    case Mood::playChasing:
    case Mood::pouncing:
    case Mood::batting:
    case Mood::grooming:
        return 1.0;
    }
    return 1.0;
}

PetAnimation PetLife::animationKey() const
{
    switch (m_mood) {
    case Mood::idle:
        // emerge() and the end of the puff set m_frontUntil to the end of the idle rest that
        // follows, so the pet faces front for that rest.
        if (m_frontUntil > m_time)
            return PetAnimation::idleFront;
        return facingLeft ? PetAnimation::idleLeft : PetAnimation::idleRight;
    case Mood::wandering:
        // The front view stands between the left and right views while the pet turns on the spot.
        if (turning())
            return PetAnimation::idleFront;
        return facingLeft ? PetAnimation::walkLeft : PetAnimation::walkRight;
    case Mood::chasing:
    case Mood::playChasing:
        if (turning())
            return PetAnimation::idleFront;
        return facingLeft ? PetAnimation::runLeft : PetAnimation::runRight;
    case Mood::eating:
        return PetAnimation::eat;
    case Mood::sleeping:
        return PetAnimation::sleep;
    case Mood::petted:
        return PetAnimation::pet;
    case Mood::carried:
        return PetAnimation::carry;
    case Mood::stalking:
    case Mood::pouncing:
    case Mood::batting:
        return facingLeft ? PetAnimation::playLeft : PetAnimation::playRight;
    case Mood::grooming:
        return PetAnimation::groom;
    case Mood::happy:
    case Mood::calming:
    case Mood::arriving:
    case Mood::startled:
    case Mood::annoyed:
    case Mood::attacking:
        return PetAnimation::idleFront;
    }
    return PetAnimation::idleFront;
}

// Returns seconds into an animation that is duration long. The moods that return a plain multiple
// of t are not wrapped here, so their value grows past duration.
double PetLife::spriteClock(double duration, double personality, double gaitCyclesPerUnit) const
{
    const double t = m_poseTime;
    const double p = personality;
    switch (m_mood) {
    case Mood::wandering:
    case Mood::chasing:
    case Mood::playChasing: {
        // The clock follows the distance walked; a run stride is longer than a walk stride.
        const double f = m_mood == Mood::wandering ? 1.0 : PetMotion::walkStride / PetMotion::runStride;
        // gaitPhase / gaitPhasePerUnit is the distance covered in widths. With 10 cycles per
        // width, a walk of 0.125 gives 1.25 cycles; the fraction 0.25 of a 1.2 s animation is 0.3
        // s. The legs therefore stop when the pet does.
        const double cycles = gaitCyclesPerUnit * gaitPhase / gaitPhasePerUnit * f;
        return (cycles - std::trunc(cycles)) * duration;
    }
    case Mood::idle:
    case Mood::happy:
    case Mood::calming:
        // Plays once per period, after a rest.
        return std::max(0.0, std::fmod(t, duration + p + idleRest) - (p + idleRest));
    case Mood::sleeping:
        return 0.65 * t;
    case Mood::petted:
        return std::max(0.0, std::fmod(t, duration + pettedRest) - pettedRest);
    case Mood::arriving:
        return 0.0;
    case Mood::stalking: // the first three eighths of the play sequence
        // The limit of 0.999 keeps each part short of the next one's start. For a duration of 1.6
        // s the parts cover 0 to 0.6, 0.6 to 1.2 and 1.2 to 1.6.
        return std::min(t / playWatchDuration, 0.999) * duration * 0.375;
    case Mood::pouncing: // the next three eighths
        return (std::min(t / pounceDuration, 0.999) * 0.375 + 0.375) * duration;
    case Mood::batting: // the last quarter
        return (std::min(t, 0.999) * 0.25 + 0.75) * duration;
    case Mood::grooming: // plays once over the pose and holds its last frame
        // The 3.2 s match groomingDuration in PetLifeStep.cpp; if only one changes, the animation
        // is cut short or waits on its last frame.
        return std::min(t / 3.2 * duration, duration - 0.0001);
    case Mood::eating:
    case Mood::carried:
    case Mood::startled:
    case Mood::annoyed:
    case Mood::attacking:
        return 0.9 * t;
    }
    return 0.0;
}
