#pragma once

#include "AutostartEntry.h"

class SettingsWindow;

// Keeps the settings window's "Start at login" box and the user's autostart entry in step: the box shows
// what the entry says each time the window is shown, and a click writes or removes the entry. A change
// that fails (a folder that cannot be written, an entry that is not ours, a program path no entry can
// hold) is said under the box and logged, and the box goes back to what the file says; the program
// carries on. An entry that is not ours is explained under the box whenever the window is shown. The choice
// lives only in that file, never in the settings.
void connectStartAtLogin(SettingsWindow& window, AutostartEntry entry = AutostartEntry());
