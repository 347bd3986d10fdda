#pragma once

#include "BoxReveal.h"
#include "PetAnimation.h"
#include "PetAttack.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

// The whole simulated life of one pet: its mood, where it stands and which way it faces, its clocks, the
// treat and toy it is busy with, its speech bubble, timers and random source. A plain value: it is
// copied into the views every frame, so it holds no pointers to anything but static texts and never
// allocates.
//
// Units: times in seconds on the life's own clock (starts at 0, advanced only by step; posedAt shows a
// chosen moment), except the tap list, which holds the caller's uptime seconds; horizontal positions as
// fractions of the travel width, kept within [minPosition, maxPosition]; speeds in widths per second.
//
// Fields the rest of the program reads and writes are public members. Those whose assignment runs a
// rule (mood, wanderingEnabled) and those only the simulation itself may change are private, with
// read-only accessors under the same names.
class PetLife {
public:
    enum class Mood : std::uint8_t {
        idle,
        wandering,
        happy,
        chasing,
        eating,
        sleeping,
        calming,
        petted,
        carried,
        arriving,
        startled,
        annoyed,
        attacking,
        stalking,
        playChasing,
        pouncing,
        batting,
        grooming,
    };
    static constexpr int moodCount = 18;

    // The mood's name, which is also its stored raw value.
    static std::string_view rawValue(Mood mood);
    // The mood whose name is exactly `raw`, if any.
    static std::optional<Mood> moodFromRawValue(std::string_view raw);

    static constexpr double tapWindow = 3.0;            // s of uptime
    static constexpr int attackTapCount = 5;            // taps inside the window
    static constexpr double calmDuration = 30.0;        // s
    static constexpr double playWatchDuration = 0.75;   // s
    static constexpr double pounceDuration = 0.55;      // s
    static constexpr double batDuration = 1.0;          // s
    static constexpr double treatReachDistance = 0.012; // width fraction
    static constexpr double gaitPhasePerUnit = 12;      // gaitPhase gained per unit of travel
    static constexpr double eatDuration = 1.15;         // s
    static constexpr double reminderInterval = 900.0;   // s of visible awake time
    static constexpr double turnPause = 0.08;           // s a moving pet stands still to turn round

    static constexpr double minPosition = 0.06; // width fraction
    static constexpr double maxPosition = 0.94; // width fraction
    // Where a free pet wanders to: wanderStart + wanderSpan × a random number in [0, 1).
    static constexpr double wanderStart = 0.08; // width fraction
    static constexpr double wanderSpan = 0.84;  // width fraction

    // settleNear's defaults, the desktop pet's: its wander range and its nap after activity.
    static constexpr double defaultHomeRadius = 0.045; // width fraction
    static constexpr double defaultAutoNapAfter = 90;  // s

    // x limited to [minPosition, maxPosition]. Not-a-number gives minPosition, so a bad input can never
    // leave the pet at an undrawable place.
    static double clampPosition(double x);

    // Taps inside the tap window, oldest first. Five taps start the playful puff and empty the list, so
    // it never holds more than attackTapCount entries.
    class TapList {
    public:
        std::span<const double> values() const { return {m_values.data(), m_count}; }
        std::size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        void clear() { m_count = 0; }
        void append(double t);
        // Drops every tap later than t or older than the tap window at t.
        void dropOutside(double t);

    private:
        std::array<double, attackTapCount> m_values{};
        std::size_t m_count = 0;
    };

    PetLife() = default;

    // --- Open state ---------------------------------------------------------------------------------

    Mood mood() const { return m_mood; }
    // Runs the mood-change rule: a new mood restarts poseTime; leaving the moving moods stops the pet.
    void setMood(Mood mood);

    double position = 0.45; // centre of the pet
    bool facingLeft = false;
    double gaitPhase = 0; // gaitPhasePerUnit × the travelled width fraction
    std::optional<double> treat;
    std::optional<double> toy;
    // Speech-bubble text. Always one of the life's own static texts (or another string literal): the
    // life is copied every frame and must not own text.
    std::string_view message = "Hi! I'm on your team.";
    double messageUntil = 8; // s
    bool gentleReminders = true;
    double movementScale = 1; // scales travel speeds; time limits of long walks are divided by it

    bool wanderingEnabled() const { return m_wanderingEnabled; }
    // Turning wandering off sends a wandering pet back to idle.
    void setWanderingEnabled(bool enabled);

    // --- State owned by the simulation ---------------------------------------------------------------

    double time() const { return m_time; }         // s since the life began
    double poseTime() const { return m_poseTime; } // s since the current pose began; drives every curve
    double pounceStart() const { return m_pounceStart; }
    double deadline() const { return m_deadline; }
    double target() const { return m_target; }
    double travelSpeed() const { return m_travelSpeed; }
    double frontUntil() const { return m_frontUntil; }
    double nextReminder() const { return m_nextReminder; }
    double visibleAwakeTime() const { return m_visibleAwakeTime; }
    std::int64_t reminderIndex() const { return m_reminderIndex; }
    double calmStartedAt() const { return m_calmStartedAt; }
    std::string_view calmClosingMessage() const { return m_calmClosingMessage; }
    const TapList& recentTaps() const { return m_recentTaps; }
    std::uint64_t seed() const { return m_seed; }
    std::optional<double> homePosition() const { return m_homePosition; }
    double homeRadius() const { return m_homeRadius; }
    std::optional<double> autoNapAfter() const { return m_autoNapAfter; }
    double nextAutoNap() const { return m_nextAutoNap; }
    bool stationaryPlay() const { return m_stationaryPlay; }
    bool directPouncePlay() const { return m_directPouncePlay; }
    double turningUntil() const { return m_turningUntil; }

    // --- Simulation step ------------------------------------------------------------------------------

    // Advances the life by one frame of dt wall-clock seconds (negative or NaN counts as 0, more than
    // 0.5 as 0.5). canAutoRemind: the pet is visible where gentle reminders may be shown.
    void step(double dt, bool canAutoRemind);

    // --- Interactions ---------------------------------------------------------------------------------

    void pickUp();
    void carry(double x);
    // Makes x the centre of a wander range of `radius` and lets the pet nap after `autoNapAfter` s of
    // activity (at least 5).
    void settleNear(double x, double radius = defaultHomeRadius, double autoNapAfter = defaultAutoNapAfter);
    void putDown();
    void emerge();
    void play(bool inPlace = false, bool directPounce = false);
    void wake();
    void pet();
    // t: system uptime in seconds.
    void tap(double t);
    // x absent: the treat falls on the far side.
    void feed(std::optional<double> x = std::nullopt);
    void calm();
    void nap();

    // --- A chosen moment ------------------------------------------------------------------------------

    // This life at life time `time`, `poseTime` s into its current pose, with nothing else changed and
    // no rule run: the moment a picture, a preview, a benchmark or a test wants to show (choose the mood
    // first; setMood restarts the pose). The running program never poses a life: there both clocks move
    // only through step.
    [[nodiscard]] PetLife posedAt(double time, double poseTime) const;

    // --- Pose and animation queries -------------------------------------------------------------------

    std::string_view description() const;

    bool moving() const;
    bool turning() const;
    bool carrying() const { return m_mood == Mood::carried; }
    bool arriving() const { return m_mood == Mood::arriving; }
    bool attacking() const { return m_mood == Mood::attacking; }
    bool reactsToTap() const { return m_mood == Mood::startled || m_mood == Mood::annoyed; }
    bool sleeping() const { return m_mood == Mood::sleeping; }
    bool celebrates() const { return m_mood == Mood::happy; }
    bool calming() const { return m_mood == Mood::calming; }
    bool affectionate() const { return m_mood == Mood::petted; }
    bool playing() const;

    BoxReveal reveal() const { return BoxReveal{m_poseTime}; }
    PetAttack attack() const { return PetAttack{m_poseTime}; }

    double calmElapsed() const;
    std::string_view calmPrompt() const;
    std::string_view compactCalmPrompt() const;
    double breathExpansion() const; // 0 exhaled, 1 full breath
    std::optional<std::string_view> bubble() const;
    double playVisualScale() const;
    double toyLift() const; // drawing units
    double hop() const;     // drawing units
    double stretch() const; // vertical factor, 1 unchanged
    // The animation to show: the sprite sequence frames are chosen from.
    PetAnimation animationKey() const;
    // Time within the sequence of `duration` seconds at which to pick this frame.
    double spriteClock(double duration, double personality = 0,
                       double gaitCyclesPerUnit = gaitPhasePerUnit) const;

private:
    double nextRandom();
    void remind();
    void resetAutoNap();
    void clearPlay();
    void travel(double d);
    // Faces the pet towards x; turning round makes it stand still for turnPause. True when it turned.
    bool turnToFace(double x);
    void expireTimer();

    Mood m_mood = Mood::idle;
    double m_time = 0;
    double m_poseTime = 0;
    double m_pounceStart = 0;
    double m_deadline = 2;
    double m_target = 0.7;
    double m_travelSpeed = 0;
    double m_frontUntil = 0;
    double m_nextReminder = 900;
    double m_visibleAwakeTime = 0;
    std::int64_t m_reminderIndex = 0;
    double m_calmStartedAt = 0;
    std::string_view m_calmClosingMessage = "A bug isn’t your worth.";
    TapList m_recentTaps;
    std::uint64_t m_seed = 42;
    std::optional<double> m_homePosition;
    double m_homeRadius = 0;
    std::optional<double> m_autoNapAfter;
    double m_nextAutoNap = std::numeric_limits<double>::infinity();
    bool m_stationaryPlay = false;
    bool m_directPouncePlay = false;
    bool m_wanderingEnabled = true;
    double m_turningUntil = 0;
};
