#pragma once

// How long the life's moods, rests and speech bubbles last, in seconds of life time. Used only inside
// the life's implementation; the durations callers may rely on are in PetLife.h.
namespace PetLifeDurations {

constexpr double idleTimer = 2.0;     // an idle pet waits this long before it looks round again
constexpr double happyDuration = 2.0; // after eating
// Rests before the next idle timer: the first number, plus a random share of the spread
constexpr double restAfterWander = 2.0, restAfterWanderSpread = 4.0;
constexpr double restAfterGrooming = 3.0, restAfterGroomingSpread = 4.0;
constexpr double restAfterReaction = 2.0, restAfterReactionSpread = 3.0;
constexpr double restAfterArrival = 2.5;
constexpr double puffRecovery = 2.5; // the pet rests facing front after the playful puff
constexpr double treatReachedMessageTime = 1.8;
constexpr double outOfTheBoxMessageTime = 4.0;
constexpr double afterPuffMessageTime = 3.0;
constexpr double toyCaughtMessageTime = 1.0;
constexpr double reminderMessageTime = 10.0;
constexpr double frontAfterArrival = 2.5; // the pet keeps facing front once out of the box
constexpr double annoyedDuration = 1.4;
constexpr double startledDuration = 0.65;
constexpr double reactionMessageTime = 1.4; // startled or annoyed
constexpr double toyThrownMessageTime = 1.2;
constexpr double goodMorningMessageTime = 3.0;
constexpr double treatDroppedMessageTime = 3.0;
constexpr double restingMessageTime = 5.0;

} // namespace PetLifeDurations
