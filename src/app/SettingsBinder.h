#pragma once

#include "Companion.h"
#include "CompanionDisplay.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class SettingsWindow;

// What the settings window shows of the program's state.
struct SettingsShown {
    bool petShown = false;
    Companion cat = Companion::allCases.front();
    bool catChoosable = true;
    CompanionDisplay location = CompanionDisplay::desktop;
    int desktopSize = 0; // pt
    bool economical = false;
    bool reminders = true;
    QString saveProblem = {};      // why the latest save failed; empty when it succeeded
    QString missingExtension = {}; // GNOME Shell's extension the session lacks (its uuid); empty: none

    bool operator==(const SettingsShown&) const = default;
};

// Owns the settings window (built the first time it is shown, then kept) and keeps its controls in line
// with the program: show() may be called on every frame but touches the window only when something it
// shows changed, or after the user moved a control.
class SettingsBinder {
public:
    SettingsBinder();
    ~SettingsBinder();

    // Builds the window the first time, with `shortcuts` attached, and brings it to the front.
    void present(const QList<QAction*>& shortcuts);
    void show(const SettingsShown& shown);

    SettingsWindow* window() const { return m_window.get(); }

    // The window was just built: the owner installs its callbacks here.
    std::function<void(SettingsWindow&)> onCreated;

private:
    template <typename... Args> void forgetShownFirst(std::function<void(Args...)>& callback);

    std::unique_ptr<SettingsWindow> m_window;
    // What the window was last told; none when a control may have moved since.
    std::optional<SettingsShown> m_shown;
};
