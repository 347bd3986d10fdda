#pragma once

#include "AppSettings.h"
#include "CatChoice.h"
#include "DesktopPet.h"
#include "DiagnosticsRecorder.h"
#include "FrameClock.h"
#include "LaunchFailure.h"
#include "SettingsBinder.h"
#include "TouchBarPet.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AttachedTouchBars;
class DesktopPetController;
class DesktopSurfaces;
class QAction;
class QMenu;
class Screens;
class SettingsStore;
class SystemEvents;
class TouchBarSystem;

// Everything the controller needs from the world, so tests can hand it fakes.
struct AppEnvironment {
    SettingsStore& settings;
    Screens& screens;
    Clock& clock;
    SystemEvents& systemEvents;
    // Makes the floating desktop windows' surfaces.
    DesktopSurfaces& surfaces;
    // Presents the pet's bar over every application, with its launcher in the Control Strip.
    TouchBarSystem& touchBarSystem;
    // Where the pet's bar is attached to our windows when the Control Strip is not available.
    AttachedTouchBars& attachedTouchBars;
    // Folder holding the cats' sprite folder; absent when it cannot be found.
    std::optional<QString> resources;
    // Where the diagnostics file goes; empty for none.
    QString diagnosticsPath;
    // The program's version; "unknown" when empty.
    QString version;
    // The naming dialog: shown with the current nickname and the placeholder, it returns the text on
    // Save and nothing on Cancel.
    std::function<std::optional<QString>(const QString& nickname, const QString& placeholder)> askForNickname;
    // Asks the application to end (its termination callback then runs).
    std::function<void()> terminate;
    // The GNOME Shell extension (its uuid) this Wayland session needs for fullscreen windows to hide the
    // cat and does not run; empty, or none given, when nothing is missing.
    std::function<QString()> missingExtension = {};
};

// The application controller: builds the parts (the chosen cat, the frame clock, the Touch Bar pet, the
// desktop pet, the settings window, the diagnostics file), connects the system's events to them and
// decides what every setting and system event does. Parts report up through callbacks; after each
// action it brings the views in line (refresh) and sets the frame clock again. One per run, main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Reads the stored settings and builds the parts, nothing visible.
    explicit AppDelegate(AppEnvironment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence, which main runs once the event loop's application exists: everything visible
    // is created here. Fails when the selected cat's sprites cannot be loaded; nothing is shown then.
    [[nodiscard]] std::expected<void, LaunchFailure> applicationDidFinishLaunching();

    // --- Frame clock, system events and termination -----------------------------------------------------
    void restartTimer();
    void tick();
    void displaySleep() { sleepBegan(false); }
    void displayWake() { wokeUp(false); }
    void sessionSleep() { sleepBegan(true); }
    void sessionWake() { wokeUp(true); }
    void frontAppChanged();
    void screensChanged();
    void quit();
    // The end of the run (Quit, Ctrl+Q, logout, a termination signal): stores and restores what it must.
    void applicationWillTerminate();

    // --- Actions --------------------------------------------------------------------------------------
    void nextPet();
    // A selection request: a Companion raw value as text; anything else is ignored.
    void selectPet(const QVariant& request);
    void refresh();
    void showSelectedDisplay();
    // A display-mode request: a CompanionDisplay raw value as text; anything else is ignored.
    void selectDisplay(const QVariant& request);
    void nameCat();
    void showTouchBar();
    void hideTouchBar();
    void togglePetVisibility();
    // The desktop cat's own menu, opened at `at` (Qt's global logical coordinates): "Settings…",
    // "Hide Cat" and "Quit Tumblefur".
    void showCatMenu(QPoint at);
    QMenu* catMenu() const { return m_catMenu.get(); }
    void writeDiagnostics() { m_diagnostics.write(); }

    // --- Settings window ---------------------------------------------------------------------------
    // Opens the settings window (the design's name for it).
    void showCompanion();
    void pickerChanged(int index);
    void locationChanged(int index);
    void desktopSizeChanged(std::optional<int> points);
    void toggleReminders();
    void toggleEconomy();
    // The settings window was closed: it only hides.
    void windowWillClose();
    // Another start of the program reached this one (SingleInstance): the settings window comes back.
    bool applicationShouldHandleReopen();

    // --- State, read-only ----------------------------------------------------------------------------
    TouchBarPet& touchBarPet() { return m_touchBar; }
    const DiagnosticsRecorder& diagnostics() const { return m_diagnostics; }
    const std::optional<Sprite>& sprite() const { return m_cat.sprite(); }
    Companion companion() const { return m_cat.companion(); }
    // The Touch Bar pet's life and the desktop pet's.
    const PetLife& life() const { return m_touchBar.life(); }
    const PetLife& desktopLife() const { return m_desktop.life(); }
    // The desktop pet's controller, with its panels and views.
    DesktopPetController& desktopPet() const { return m_desktop.controller(); }
    // Whether the low-power mode ("Low power" in the settings window) is on.
    bool economical() const { return m_economical; }
    CompanionDisplay displayMode() const { return m_displayMode; }
    const QString& nickname() const { return m_nickname; }
    const QString& lastEvent() const { return m_diagnostics.lastEvent(); }
    // The running frame clock's interval; none while it is stopped.
    std::optional<double> frameInterval() const { return m_frameClock.frameInterval(); }
    // A new cat is on its way: a shown pet is still coming out of its box. A pet that is not shown does
    // not live on, so its box would never open; it holds nothing up.
    bool selectionBlocked() const;
    SettingsWindow* companionWindow() const { return m_settings.window(); }
    // Ctrl+, and Ctrl+Q, once launched.
    QAction* settingsAction() const { return m_settingsAction; }
    QAction* quitAction() const { return m_quitAction; }

private:
    enum class Report { no, yes };

    AppDelegate(AppEnvironment&& environment, const AppSettings& stored, QObject* parent);
    void buildMainMenu();
    void connectParts();
    void connectSystemEvents();
    void sleepBegan(bool session);
    void wokeUp(bool session);
    bool petShown() const;
    // The common end of an action: views in line, frame clock set again, the event noted, the report
    // written.
    void finishAction(const char* event, Report report);

    AppEnvironment m_environment;
    CompanionDisplay m_displayMode;
    QString m_nickname;
    bool m_economical;
    bool m_reminders; // the stored choice, until the Touch Bar pet starts with it
    bool m_screenAsleep = false;
    bool m_sessionInactive = false;
    bool m_reduceMotion = false;
    bool m_launched = false;

    CatChoice m_cat;
    FrameClock m_frameClock;
    TouchBarPet m_touchBar;
    DesktopPet m_desktop;
    SettingsBinder m_settings;
    DiagnosticsRecorder m_diagnostics;
    Wakeup m_afterWindowClosed;
    QAction* m_settingsAction = nullptr;
    QAction* m_quitAction = nullptr;
    std::unique_ptr<QMenu> m_catMenu; // made when first asked for
};
