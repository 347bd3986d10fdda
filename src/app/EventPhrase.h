/*
 * A table of compile-time text constants, with no code or state of its own. Each points to a
 * string literal, which lives as long as the program, so a holder can keep the bare pointer and
 * never has to copy or free it.
 */
#pragma once

// The controller's one-line event log: the fixed phrase of the most recent notable event, read only by
// the diagnostics file.
namespace EventPhrase {

// To tell which phrase is held, compare the text: an equal literal written elsewhere need not have
// the same address.
inline constexpr const char* launch = "launch";
inline constexpr const char* itemVisibilityChanged = "item visibility changed";
inline constexpr const char* showRequested = "show requested";
inline constexpr const char* hiddenByUser = "hidden by user";
inline constexpr const char* screenSleep = "screen/system sleep";
inline constexpr const char* screenWake = "screen/system wake";
inline constexpr const char* sessionInactive = "session inactive";
inline constexpr const char* sessionActive = "session active";
inline constexpr const char* frontmostChanged = "frontmost application changed";
inline constexpr const char* displayModeChanged = "display mode changed";
inline constexpr const char* boxOpened = "cardboard box opened";
inline constexpr const char* treatGiven = "treat given";
inline constexpr const char* toyPlayStarted = "Touch Bar toy play started";
inline constexpr const char* calmRequested = "calm pause requested";
inline constexpr const char* petTapped = "pet tapped";
inline constexpr const char* playfulPuff = "playful puff triggered";
inline constexpr const char* petStroked = "pet stroked";
inline constexpr const char* desktopPetStroked = "desktop pet stroked";

} // namespace EventPhrase
