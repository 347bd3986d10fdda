#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Every text the life puts into its speech bubble. Static storage, so the life can point at them.
namespace PetLifeTexts {

inline constexpr std::string_view greeting = "Hi! I'm on your team.";
inline constexpr std::string_view goodMorning = "Good morning!";
inline constexpr std::string_view outOfTheBox = "Hi! I’m here with you.";
inline constexpr std::string_view petted = "That feels nice! ♡";
inline constexpr std::string_view putDown = "Again, please! ♡";
inline constexpr std::string_view pickedUp = "Wheee! ♡";
inline constexpr std::string_view treatDropped = "A treat for me?";
inline constexpr std::string_view treatReached = "Nom nom. Thank you!";
inline constexpr std::string_view toyThrown = "What's that?";
inline constexpr std::string_view toyCaught = "Caught it!";
inline constexpr std::string_view tickles = "Hey! That tickles!";
inline constexpr std::string_view beGentle = "Hey! Be gentle!";
inline constexpr std::string_view puff = "Puff! Gentle pats, please.";
inline constexpr std::string_view afterPuff = "Gentle pats, please. ♡";
inline constexpr std::string_view resting = "Resting. I’m still here.";

// Gentle reminders and calm-pause closing texts, handed out in turn.
inline constexpr std::array<std::string_view, 6> reminders = {
    "A bug isn’t your worth.",      "One small step is enough.",  "It’s okay to take a break.",
    "Pause before the next reply.", "Get some water. I’ll wait.", "We can try again, slowly.",
};
inline constexpr std::int64_t reminderCount = std::int64_t(reminders.size());

} // namespace PetLifeTexts
