#pragma once

#include "Clock.h"
#include "Companion.h"
#include "CompanionDisplay.h"
#include "CustomTouchBarItem.h"
#include "Diagnostics.h"
#include "PetLife.h"
#include "Sprite.h"
#include "TouchBarDelegate.h"
#include "TouchBarRecovery.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DesktopPetController;
class LivingPetView;
class QAction;
class Screens;
class DesktopSurfaces;
class SettingsStore;
class SettingsWindow;
class SystemEvents;
class TouchBar;

// Everything the controller needs from the world, so tests can hand it fakes.
struct AppEnvironment {
    SettingsStore& settings;
    Screens& screens;
    Clock& clock;
    SystemEvents& systemEvents;
    // Makes the floating desktop windows' surfaces.
    DesktopSurfaces& surfaces;
    // Folder holding the cats' sprite folder; absent when it cannot be found.
    std::optional<QString> resources;
    // Where the diagnostics file goes; empty for none.
    QString diagnosticsPath;
    // The program's version; "unknown" when empty.
    QString version;
    // The naming dialog: shown with the current nickname and the placeholder, it returns the text on
    // Save and nothing on Cancel.
    std::function<std::optional<QString>(const QString& nickname, const QString& placeholder)> askForNickname;
    // A modal alert with one button; returns when it is dismissed.
    std::function<void(const QString& message, const QString& informative)> alert;
    // Asks the application to end (its termination callback then runs).
    std::function<void()> terminate;
};

// The application controller: owns both pets, the selected cat and its sprites, the frame clock, the
// pet's Touch Bar and its recovery, the settings window and the diagnostics file, and decides what every
// button, gesture, setting and system event does. One per run, main thread only. Views report through
// callbacks it installs; it changes the lives and pushes them back into the views (refresh).
class AppDelegate : public QObject, public TouchBarDelegate {
    Q_OBJECT
public:
    // Stored settings of the controller (the desktop pet keeps its own keys in the same store).
    static constexpr const char* companionKey = "companion";
    static constexpr const char* displayKey = "companionDisplay";
    static constexpr const char* nicknameKey = "petNickname";
    static constexpr const char* economicalKey = "economical";
    static constexpr const char* remindersKey = "gentleCheers";

    // Touch Bar items.
    static const QString nextIdentifier;
    static const QString sceneIdentifier;
    static const QString playIdentifier;
    static const QString feedIdentifier;
    static const QString sleepIdentifier;
    static const QString calmIdentifier;

    static constexpr int ballIconCount = 12;
    static constexpr double settleRadius = 0.045;          // width fraction around the place the cat is left
    static constexpr double autoNapAfter = 90;             // s of activity before the desktop pet naps
    static constexpr double recoveryInterval = 1.0;        // s between visibility checks
    static constexpr double recoveryTolerance = 0.25;      // s
    static constexpr double showRecoveryDelay = 0.25;      // s after a show request
    static constexpr double frontmostRecoveryDelay = 0.4;  // s after another application comes forward
    static constexpr double visibilityRecoveryDelay = 0.6; // s after a visibility change or a wake
    static constexpr double secondDiagnosticsDelay = 0.3;  // s after a presentation

    // Reads the stored settings; creates the lives, the desktop pet and the Touch Bar pet view, nothing
    // visible.
    explicit AppDelegate(AppEnvironment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence: everything visible is created here. False when the selected cat's sprites
    // cannot be loaded: the alert has been shown and the application asked to end.
    [[nodiscard]] bool applicationDidFinishLaunching();

    // --- Frame clock, sleep and termination -------------------------------------------------------
    void restartTimer();
    void tick();
    void displaySleep();
    void displayWake();
    void sessionSleep();
    void sessionWake();
    void frontAppChanged();
    void quit();
    void applicationWillTerminate();

    // --- Pet actions ---------------------------------------------------------------------------------
    void feed();
    void playTouchBar();
    void calm();
    void toggleSleep();
    void nextPet();
    // A selection request: a Companion raw value as text; anything else is ignored.
    void selectPet(const QVariant& request);

    // --- Refresh and display selection -------------------------------------------------------------
    void refresh();
    void showSelectedDisplay();
    // A display-mode request: a CompanionDisplay raw value as text; anything else is ignored.
    void selectDisplay(const QVariant& request);
    void nameCat();
    void screensChanged();

    // --- Touch Bar scene ---------------------------------------------------------------------------
    std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar& touchBar,
                                                              const QString& identifier) override;
    void showTouchBar();
    void hideTouchBar();
    void togglePetVisibility();
    bool touchBarSceneIsOnscreen() const;
    void scheduleRecovery(double delay);
    void checkVisibility();

    // --- Diagnostics --------------------------------------------------------------------------------
    DiagnosticsReport diagnosticsReport() const;
    void writeDiagnostics();

    // --- Settings window -----------------------------------------------------------------------------
    void showCompanion();
    void pickerChanged(int index);
    void locationChanged(int index);
    void desktopSizeChanged(std::optional<int> points);
    void toggleReminders();
    void toggleEconomy();
    void windowWillClose();
    bool applicationShouldHandleReopen();

    // --- State, read-only ----------------------------------------------------------------------------
    const std::optional<Sprite>& sprite() const { return m_sprite; }
    Companion companion() const { return m_companion; }
    const PetLife& life() const { return m_life; }
    const PetLife& desktopLife() const { return m_desktopLife; }
    bool screenAsleep() const { return m_screenAsleep; }
    bool sessionInactive() const { return m_sessionInactive; }
    bool economical() const { return m_economical; }
    CompanionDisplay displayMode() const { return m_displayMode; }
    const QString& nickname() const { return m_nickname; }
    const QString& lastEvent() const { return m_lastEvent; }
    const TouchBarRecovery& recovery() const { return m_recovery; }
    const QStringList& touchItemsCreated() const { return m_touchItemsCreated; }
    // The running frame clock's interval; none while it is stopped.
    std::optional<double> frameInterval() const;
    bool recoveryPending() const { return m_pendingRecovery.active(); }
    bool reduceMotion() const { return m_reduceMotion; }
    // A new cat is on its way: a shown pet is still coming out of its box. A pet that is not shown does
    // not live on, so its box would never open; it holds nothing up.
    bool selectionBlocked() const;

    DesktopPetController& desktopPet() const { return *m_desktopPet; }
    LivingPetView& touchPreview() const { return *m_touchPreview; }
    TouchBar* petTouchBar() const { return m_petTouchBar.get(); }
    CustomTouchBarItem* sceneItem() const { return m_sceneItem; }
    QPushButton* napButton() const { return m_napButton; }
    std::vector<QPushButton*> ballButtons() const;
    QPushButton* trayButton() const { return m_trayButton.get(); }
    SettingsWindow* companionWindow() const { return m_companionWindow.get(); }
    // Ctrl+, and Ctrl+Q, once launched.
    QAction* settingsAction() const { return m_settingsAction; }
    QAction* quitAction() const { return m_quitAction; }
    // Image i shows the box opened i / 11 of the way.
    const std::vector<QIcon>& ballIcons();

private:
    void buildMainMenu();
    void setUpTouchBar();
    void installViewCallbacks();
    void connectSystemEvents();
    QPushButton& ensureTrayButton();
    void sleepBegan(bool session);
    void setLastEvent(const char* phrase) { m_lastEvent = QString::fromUtf8(phrase); }
    void detachFallbackTouchBars();
    void desktopStroked();
    bool petShown() const;
    void collectPendingFrames(bool wait);
    void storeText(const char* key, const QString& value);
    void storeBool(const char* key, bool value);

    AppEnvironment m_environment;

    // Declaration order follows the design's field table where it matters for reading.
    std::optional<Sprite> m_sprite;
    // The gait frames m_sprite still lacks after a change of cat, drawn on their own thread while the box
    // opens; waited for only if a pet leaves its box before they are done.
    std::optional<PendingRigFrames> m_pendingFrames;
    Companion m_companion = Companion::biscuit;
    Wakeup m_timer;
    double m_timerInterval = 0; // s, while m_timer runs
    PetLife m_life;
    PetLife m_desktopLife;
    bool m_screenAsleep = false;
    bool m_economical = false;
    CompanionDisplay m_displayMode = CompanionDisplay::desktop;
    std::unique_ptr<SettingsWindow> m_companionWindow;
    std::unique_ptr<DesktopPetController> m_desktopPet;
    QString m_nickname;
    std::unique_ptr<TouchBar> m_petTouchBar;
    std::unique_ptr<LivingPetView> m_touchPreview;
    QPointer<QPushButton> m_napButton;
    std::vector<QPointer<QPushButton>> m_ballButtons;
    std::vector<QIcon> m_ballIcons;
    std::unique_ptr<QPushButton> m_trayButton;
    TouchBarRecovery m_recovery;
    QMetaObject::Connection m_visibilityObservation;
    Wakeup m_recoveryTimer;
    Wakeup m_pendingRecovery;
    Wakeup m_secondDiagnostics;
    Wakeup m_afterWindowClosed;
    QPointer<CustomTouchBarItem> m_sceneItem;
    QString m_lastEvent;
    bool m_sessionInactive = false;
    double m_lastTick = 0; // s on the monotonic clock
    QStringList m_touchItemsCreated;

    bool m_reduceMotion = false;
    bool m_launched = false;
    QAction* m_settingsAction = nullptr;
    QAction* m_quitAction = nullptr;
};
