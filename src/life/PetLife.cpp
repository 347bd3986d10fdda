/*
 * Holds the rules that keep a pet's state consistent when its mood, settings or taps change, and
 * the table that ties moods to their names and texts. Mood changes here go through setMood, which
 * restarts the pose clock and stops travel, whereas posedAt sets the clocks of a copy directly.
 * Deadlines are points on the life's own clock, so they are set relative to m_time.
 */
#include "PetLife.h"

#include "PetLifeDurations.h"
#include "PetLifeTexts.h"

#include <cassert>

namespace {

struct MoodText {
    std::string_view name;
    std::string_view description;
};

// Indexed by the mood's declaration order.
constexpr std::array<MoodText, PetLife::moodCount> moodTexts = {{
    {"idle", "Taking a little breather"},
    {"wandering", "Exploring nearby"},
    {"happy", "Happy to be with you"},
    {"chasing", "A treat! Coming!"},
    {"eating", "Nom nom. Thank you!"},
    {"sleeping", "Dreaming of warm naps"},
    {"calming", "A quiet moment together"},
    {"petted", "Loving those head pats"},
    {"carried", "Going for a little ride!"},
    {"arriving", "Peeking out of my box!"},
    {"startled", "Hey! That tickles!"},
    {"annoyed", "Getting annoyed — try a gentle stroke"},
    {"attacking", "Fluffing up for a playful puff!"},
    {"stalking", "Watching my toy…"},
    {"playChasing", "Chasing a little toy"},
    {"pouncing", "Pounce!"},
    {"batting", "Caught it! One more paw tap"},
    {"grooming", "Washing my paws and whiskers"},
}};

bool isMovingMood(PetLife::Mood mood)
{
    using Mood = PetLife::Mood;
    return mood == Mood::wandering || mood == Mood::chasing || mood == Mood::playChasing;
}

} // namespace

std::string_view PetLife::rawValue(Mood mood)
{
    return moodTexts[static_cast<std::size_t>(mood)].name;
}

std::optional<PetLife::Mood> PetLife::moodFromRawValue(std::string_view raw)
{
    // The index found is the mood's value: "eating" stands at 4, which is Mood::eating. Reordering
    // the enumeration or the table alone would break this.
    for (std::size_t i = 0; i < moodTexts.size(); ++i) {
        if (moodTexts[i].name == raw)
            return static_cast<Mood>(i);
    }
    return std::nullopt;
}

std::string_view PetLife::description() const
{
    return moodTexts[static_cast<std::size_t>(m_mood)].description;
}

double PetLife::clampPosition(double x)
{
    if (!(x >= minPosition)) // also catches NaN
        return minPosition;
    return x > maxPosition ? maxPosition : x;
}

void PetLife::TapList::append(double t)
{
    // Reaching attackTapCount empties the list before another tap can come in.
    assert(m_count < m_values.size());
    if (m_count < m_values.size())
        m_values[m_count++] = t;
}

// Compacts the list in place, keeping its order. At t = 10 with a window of 3, taps at 6.5, 7 and
// 9 become 7 and 9: an age of exactly 3 still counts.
void PetLife::TapList::dropOutside(double t)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        const double v = m_values[i];
        if (v > t || t - v > tapWindow)
            continue;
        m_values[kept++] = v;
    }
    m_count = kept;
}

void PetLife::setMood(Mood mood)
{
    if (mood != m_mood)
        m_poseTime = 0;
    m_mood = mood;
    // Also when the same mood is assigned again.
    if (!isMovingMood(mood))
        m_travelSpeed = 0;
}

PetLife PetLife::posedAt(double time, double poseTime) const
{
    PetLife posed = *this;
    posed.m_time = time;
    posed.m_poseTime = poseTime;
    return posed;
}

void PetLife::setWanderingEnabled(bool enabled)
{
    m_wanderingEnabled = enabled;
    if (!enabled && m_mood == Mood::wandering) {
        setMood(Mood::idle);
        // setMood leaves the deadline alone, so the wander's old one would otherwise carry over
        // into idle.
        m_deadline = m_time + PetLifeDurations::idleTimer;
    }
}

double PetLife::nextRandom()
{
    // 64-bit LCG; unsigned arithmetic wraps modulo 2^64. The top 53 bits give a double in [0, 1].
    m_seed = m_seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(m_seed >> 11) / 9007199254740991.0;
}

void PetLife::resetAutoNap()
{
    // Infinity means no nap is due, since the clock never reaches it.
    m_nextAutoNap = m_autoNapAfter ? m_time + *m_autoNapAfter : std::numeric_limits<double>::infinity();
}

// Forgets the taps as well, so earlier ones no longer count towards the puff.
void PetLife::clearPlay()
{
    treat.reset();
    toy.reset();
    m_recentTaps.clear();
}

bool PetLife::moving() const
{
    return isMovingMood(m_mood);
}
