#include "StartAtLogin.h"

#include "SettingsWindow.h"

#include <QtGlobal>

void connectStartAtLogin(SettingsWindow& window, AutostartEntry entry)
{
    // The window owns both callbacks, so they never outlive the pointer they hold.
    SettingsWindow* const shown = &window;
    window.onShown = [shown, entry] { shown->setStartsAtLogin(entry.isEnabled()); };
    window.onStartAtLoginChanged = [shown, entry](bool on) {
        if (const auto changed = entry.setEnabled(on); !changed)
            qWarning("Tumblefur: start at login: %s", changed.error().description().c_str());
        shown->setStartsAtLogin(entry.isEnabled());
    };
    window.setStartsAtLogin(entry.isEnabled());
}
