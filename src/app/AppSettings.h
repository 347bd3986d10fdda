#pragma once

#include "Companion.h"
#include "CompanionDisplay.h"

#include <QString>

class SettingsStore;

// The application's stored choices as read at start; anything missing or unusable reads as its default
// and is not rewritten.
struct AppSettings {
    Companion companion = Companion::allCases.front();
    CompanionDisplay display = CompanionDisplay::desktop;
    QString nickname;
    bool economical = false;
    bool reminders = true; // the Touch Bar pet's gentle reminders

    static AppSettings read(const SettingsStore& store);
    // Stores a choice the user just made. A store that cannot be written keeps the value for this run;
    // there is nobody to tell.
    static void storeChoice(SettingsStore& store, const char* key, const QString& value);
    static void storeChoice(SettingsStore& store, const char* key, bool value);
};

// Names and titles as the windows show them.
inline QString displayText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
