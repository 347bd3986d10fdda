#include "StartAtLogin.h"

#include "SettingsWindow.h"

#include <QtGlobal>

namespace {

// The box shows what the entry says; the note under it says why a file that is not ours is left alone.
void showEntry(SettingsWindow& window, const AutostartEntry& entry)
{
    window.setStartsAtLogin(entry.isEnabled());
    window.setStartAtLoginNote(entry.whyNotOurs());
}

} // namespace

void connectStartAtLogin(SettingsWindow& window, AutostartEntry entry)
{
    // The window owns both callbacks, so they never outlive the pointer they hold.
    SettingsWindow* const shown = &window;
    window.onShown = [shown, entry] { showEntry(*shown, entry); };
    window.onStartAtLoginChanged = [shown, entry](bool on) {
        const auto changed = entry.setEnabled(on);
        showEntry(*shown, entry);
        if (!changed) {
            qWarning("Tumblefur: start at login: %s", changed.error().description().c_str());
            // A refusal that is not about the file (the program's own path) is said here too.
            if (!QString::fromStdString(changed.error().message).isEmpty())
                shown->setStartAtLoginNote(QString::fromStdString(changed.error().message));
        }
    };
    showEntry(window, entry);
}
