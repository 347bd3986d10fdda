/*
 * Builds the settings window on the first present() and copies the program's state into it through
 * show(). Both share m_shown, the state last written to the controls, which lets show() skip equal
 * states. User actions clear it before reaching the owner's callbacks, so the next show() writes
 * everything again.
 */
#include "SettingsBinder.h"

#include "AppSettings.h"
#include "SettingsWindow.h"
#include "StartAtLogin.h"

#include <QAction>

SettingsBinder::SettingsBinder() = default;

// Defined here, where SettingsWindow is a complete type, as the unique_ptr needs to delete it.
SettingsBinder::~SettingsBinder() = default;

template <typename... Args> void SettingsBinder::forgetShownFirst(std::function<void(Args...)>& callback)
{
    // A control the user moved may no longer show the program's state (a refused choice): the next
    // show() sets every control again.
    callback = [this, inner = std::move(callback)](Args... args) {
        // Cleared before the inner call, which may itself call show(). If cat B is picked but A
        // stays, the state still equals m_shown, and without this the picker would keep B.
        m_shown.reset();
        if (inner)
            inner(args...);
    };
}

void SettingsBinder::present(const QList<QAction*>& shortcuts)
{
    if (!m_window) {
        QStringList catNames;
        for (Companion cat : Companion::allCases)
            catNames.append(displayText(cat.name()));
        QStringList locationTitles;
        for (CompanionDisplay display : CompanionDisplay::allCases)
            locationTitles.append(displayText(display.title()));
        m_window = std::make_unique<SettingsWindow>(catNames, locationTitles);
        m_shown.reset();
        SettingsWindow& window = *m_window;
        if (onCreated)
            onCreated(window);
        // Wrapping must follow onCreated: a callback assigned later would replace the wrapper.
        forgetShownFirst(window.onPickerChanged);
        forgetShownFirst(window.onLocationChanged);
        forgetShownFirst(window.onDesktopSizeChanged);
        forgetShownFirst(window.onToggleReminders);
        forgetShownFirst(window.onToggleEconomy);
        forgetShownFirst(window.onToggleVisibility);
        connectStartAtLogin(window);
        for (QAction* shortcut : shortcuts) {
            if (shortcut)
                window.addAction(shortcut);
        }
    }
    m_window->present();
}

void SettingsBinder::show(const SettingsShown& shown)
{
    if (!m_window || m_shown == shown)
        return;
    SettingsWindow& window = *m_window;
    window.setPetShown(shown.petShown);
    window.setSelectedPet(displayText(shown.cat.name()), shown.catChoosable);
    window.setSelectedLocation(displayText(shown.location.title()));
    window.setSelectedSize(shown.desktopSize);
    window.setEconomical(shown.economical);
    window.setGentleReminders(shown.reminders);
    window.setSaveProblem(shown.saveProblem);
    window.setMissingExtension(shown.missingExtension);
    m_shown = shown;
}
