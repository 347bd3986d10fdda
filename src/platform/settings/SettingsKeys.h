#pragma once

// Every key the program stores in the settings (SettingsStore), in one place: the file's names are the
// contract with earlier runs, so none of them may change.
namespace SettingsKeys {

// The application's choices.
inline constexpr char companion[] = "companion";               // the chosen cat's raw value
inline constexpr char companionDisplay[] = "companionDisplay"; // a display mode's raw value
inline constexpr char petNickname[] = "petNickname";           // the name the user gave the cat
inline constexpr char economical[] = "economical";             // low power
inline constexpr char gentleCheers[] = "gentleCheers";         // the Touch Bar pet's reminders

// The desktop pet's place and size.
inline constexpr char desktopPetPosition[] = "desktopPetPosition"; // fraction of the travel width
inline constexpr char desktopPetY[] = "desktopPetY";               // the base's height, pt
inline constexpr char desktopPetScreen[] = "desktopPetScreen";     // the screen's name ("HDMI-1")
inline constexpr char desktopPetSize[] = "desktopPetSize";         // the cat's size, pt
inline constexpr char desktopPetPinned[] = "desktopPetPinned";
inline constexpr char compactDesktopSizeV2[] = "compactDesktopSizeV2"; // the one-time size migration ran

} // namespace SettingsKeys
