/*
 * Turns the stored settings into an AppSettings, falling back to defaults for what is missing or
 * unknown, and writes single choices back after telling the store that the user changed something.
 */
#include "AppSettings.h"

#include "SettingsKeys.h"
#include "SettingsStore.h"

AppSettings AppSettings::read(const SettingsStore& store)
{
    AppSettings settings;
    if (const auto raw = store.readText(SettingsKeys::companion)) {
        // Text that matches no raw value is passed over, so the field keeps its default.
        if (const auto companion = Companion::fromRawValue(raw->toStdString()))
            settings.companion = *companion;
    }
    if (const auto raw = store.readText(SettingsKeys::companionDisplay)) {
        if (const auto display = CompanionDisplay::fromRawValue(raw->toStdString()))
            settings.display = *display;
    }
    // An absent nickname becomes an empty string.
    settings.nickname = store.readText(SettingsKeys::petNickname).value_or(QString());
    settings.economical = store.readBool(SettingsKeys::economical).value_or(false);
    settings.reminders = store.readBool(SettingsKeys::gentleCheers).value_or(true);
    return settings;
}

void AppSettings::storeChoice(SettingsStore& store, const char* key, const QString& value)
{
    store.userChangedASetting();
    (void)store.writeText(key, value);
}

void AppSettings::storeChoice(SettingsStore& store, const char* key, bool value)
{
    store.userChangedASetting();
    (void)store.writeBool(key, value);
}
