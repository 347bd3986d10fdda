#pragma once

#include "Clock.h"
#include "Companion.h"
#include "CustomTouchBarItem.h"
#include "PetLife.h"
#include "TouchBarDelegate.h"
#include "TouchBarPresenter.h"
#include "TouchBarRecovery.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AttachedTouchBars;
class LivingPetView;
class TouchBar;
class TouchBarSystem;
struct Sprite;

// The pet on the Touch Bar: its life, the bar with the live scene and its buttons, the Control Strip
// launcher, and the recovery that brings the scene back when the system took it away. It is the bar's
// delegate. The application hears of what happens through the callbacks below and decides the rest.
class TouchBarPet : public QObject, public TouchBarDelegate {
    Q_OBJECT
public:
    // Touch Bar items.
    static const QString nextIdentifier;
    static const QString sceneIdentifier;
    static const QString playIdentifier;
    static const QString feedIdentifier;
    static const QString sleepIdentifier;
    static const QString calmIdentifier;

    static constexpr int ballIconCount = 12;
    static constexpr int sceneWidth = 260;                 // pt, the live view's widest
    static constexpr int sceneHeight = 30;                 // pt
    static constexpr double recoveryInterval = 1.0;        // s between visibility checks
    static constexpr double recoveryTolerance = 0.25;      // s
    static constexpr double showRecoveryDelay = 0.25;      // s after a show request
    static constexpr double frontmostRecoveryDelay = 0.4;  // s after another application comes forward
    static constexpr double visibilityRecoveryDelay = 0.6; // s after a visibility change or a wake

    // The system presents the bar; it and `attached` must outlive the pet.
    TouchBarPet(Clock& clock, TouchBarSystem& system, AttachedTouchBars& attached, QObject* parent = nullptr);
    ~TouchBarPet() override;

    // The launch: builds the bar (asking this object for its items) and starts the visibility checks.
    void start(bool gentleReminders, Companion companion);
    // Where the bar is attached when the system-wide presentation is not available.
    void setSettingsWindow(QWidget* window) { m_settingsWindow = window; }

    // --- Buttons and the scene's gestures -------------------------------------------------------------
    void feed();
    void playTouchBar();
    void calm();
    void toggleSleep();

    // --- Frames ----------------------------------------------------------------------------------------
    // One frame: the pet lives while its scene is on screen.
    void step(double elapsed);
    // The scene's frame, the nap and next-cat buttons and the launcher; the next-cat button is disabled
    // while `selectionBlocked`.
    void update(const Sprite& sprite, Companion companion, bool reduceMotion, bool selectionBlocked);
    void catChanged(Companion companion);

    // --- Showing and hiding ----------------------------------------------------------------------------
    void show();
    // Asked to go by the user: minimized, and no longer attached to our windows.
    void hide();
    // Out of the Control Strip: the system's own bar comes back.
    void leaveControlStrip();
    // Ctrl+Q or Quit: nothing is requested any more and the system's bar comes back.
    void quit();
    // The display or the session sleeps; resume() once both are awake.
    void suspend();
    void resume();
    void frontAppChanged();
    // The end of the program.
    void stop();
    bool touchBarSceneIsOnscreen() const;
    void scheduleRecovery(double delay);
    void checkVisibility();

    std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar& touchBar,
                                                              const QString& identifier) override;

    // --- State, read-only ----------------------------------------------------------------------------
    const PetLife& life() const { return m_life; }
    PetLife& life() { return m_life; }
    const TouchBarRecovery& recovery() const { return m_recovery; }
    const TouchBarPresenter& presenter() const { return m_presenter; }
    bool recoveryPending() const { return m_pendingRecovery.active(); }
    const QStringList& touchItemsCreated() const { return m_touchItemsCreated; }
    // The live strip view the scene item shows.
    LivingPetView& touchPreview() const { return *m_touchPreview; }
    TouchBar* petTouchBar() const { return m_petTouchBar.get(); }
    CustomTouchBarItem* sceneItem() const { return m_sceneItem; }
    QPushButton* napButton() const { return m_napButton; }
    std::vector<QPushButton*> ballButtons() const;
    // The Control Strip launcher ("tray" in the system's own terms).
    QPushButton* trayButton() const { return m_trayButton.get(); }
    // The next-cat button's images: image i shows the box opened i / 11 of the way.
    const std::vector<QIcon>& ballIcons();

    // An action that changes the pet: the event phrase to record, or none.
    std::function<void(const char* event)> onActed;
    // A gesture that only moves the pet.
    std::function<void()> onChanged;
    // Something worth noting in the event log, nothing more.
    std::function<void(const char* event)> onEvent;
    std::function<void()> onNextCat;
    std::function<void()> onShowRequested;
    // The user closed the scene.
    std::function<void()> onDismissed;
    // The bar was presented again.
    std::function<void()> onPresented;

private:
    void installViewCallbacks();
    QPushButton& ensureTrayButton();
    void detachFallbackTouchBars();

    Clock& m_clock;
    AttachedTouchBars& m_attached;
    TouchBarPresenter m_presenter; // first in, last out: its launcher item outlives the views
    PetLife m_life;
    Companion m_companion = Companion::allCases.front();
    std::unique_ptr<TouchBar> m_petTouchBar;
    std::unique_ptr<LivingPetView> m_touchPreview;
    QPointer<QPushButton> m_napButton;
    std::vector<QPointer<QPushButton>> m_ballButtons;
    std::vector<QIcon> m_ballIcons;
    int m_shownBallIcon = -1; // the box image the next-cat buttons show; -1 before the first frame
    std::unique_ptr<QPushButton> m_trayButton;
    std::optional<int> m_trayIconCompanion; // whose icon the launcher shows
    TouchBarRecovery m_recovery;
    QMetaObject::Connection m_visibilityObservation;
    Wakeup m_recoveryTimer;
    Wakeup m_pendingRecovery;
    QPointer<CustomTouchBarItem> m_sceneItem;
    QPointer<QWidget> m_settingsWindow;
    QStringList m_touchItemsCreated;
};
