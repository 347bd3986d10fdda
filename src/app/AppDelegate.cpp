// Construction, the launch sequence, the frame clock, sleep and wake, and termination.
#include "AppDelegate.h"

#include "DesktopPetController.h"
#include "DesktopPetView.h"
#include "EventPhrase.h"
#include "FrameRate.h"
#include "LivingPetView.h"
#include "Screens.h"
#include "SettingsStore.h"
#include "SettingsWindow.h"
#include "SystemEvents.h"
#include "TouchBar.h"
#include "TouchBarPresenter.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>

namespace {

constexpr int touchPreviewWidth = 260; // pt
constexpr int touchPreviewHeight = 30; // pt

Companion storedCompanion(const SettingsStore& settings)
{
    const auto raw = settings.readText(AppDelegate::companionKey);
    if (raw) {
        if (auto companion = Companion::fromRawValue(raw->toStdString()))
            return *companion;
    }
    return Companion::allCases.front();
}

CompanionDisplay storedDisplay(const SettingsStore& settings)
{
    const auto raw = settings.readText(AppDelegate::displayKey);
    if (raw) {
        if (auto display = CompanionDisplay::fromRawValue(raw->toStdString()))
            return *display;
    }
    return CompanionDisplay::desktop;
}

} // namespace

AppDelegate::AppDelegate(AppEnvironment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
    SettingsStore& settings = m_environment.settings;
    m_companion = storedCompanion(settings);
    m_economical = settings.readBool(economicalKey).value_or(false);
    m_displayMode = storedDisplay(settings);
    m_nickname = settings.readText(nicknameKey).value_or(QString());
    m_desktopPet = std::make_unique<DesktopPetController>(settings, m_environment.screens,
                                                          m_environment.clock, m_environment.surfaces);
    m_touchPreview = std::make_unique<LivingPetView>(m_environment.clock);
    m_touchPreview->setGeometry(0, 0, touchPreviewWidth, touchPreviewHeight);
    m_lastEvent = QString::fromUtf8(EventPhrase::launch);
    m_lastTick = m_environment.clock.now();
    m_reduceMotion = m_environment.systemEvents.reduceMotion();
}

AppDelegate::~AppDelegate()
{
    // The bar asks its delegate for nothing more, and the views it showed go before the bar.
    if (m_petTouchBar)
        m_petTouchBar->setDelegate(nullptr);
    disconnect(m_visibilityObservation);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    buildMainMenu();

    auto sprite = Sprite::create(m_companion, m_environment.resources);
    if (!sprite) {
        if (m_environment.alert) {
            m_environment.alert(QStringLiteral("Could not load companion"),
                                QString::fromStdString(sprite.error().description()));
        }
        if (m_environment.terminate)
            m_environment.terminate();
        return false;
    }
    m_sprite = std::move(*sprite);

    m_life.gentleReminders = m_environment.settings.readBool(remindersKey).value_or(true);
    m_desktopLife.gentleReminders = false;
    m_desktopLife.settleNear(m_desktopPet->storedPosition(), settleRadius, autoNapAfter);

    connectSystemEvents();
    setUpTouchBar();
    m_touchPreview->setCompact(true);
    installViewCallbacks();
    m_life.emerge();
    m_launched = true;
    showSelectedDisplay();
    showCompanion();
    return true;
}

void AppDelegate::buildMainMenu()
{
    // No menu bar: the key equivalents are application-wide shortcuts, attached to our windows as they
    // are built (the settings window is the only one that ever takes the focus).
    m_settingsAction = new QAction(QStringLiteral("Settings…"), this);
    m_settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settingsAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_settingsAction, &QAction::triggered, this, &AppDelegate::showCompanion);
    m_quitAction = new QAction(QStringLiteral("Quit Tumblefur"), this);
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quitAction, &QAction::triggered, this, &AppDelegate::quit);
}

void AppDelegate::connectSystemEvents()
{
    SystemEvents& events = m_environment.systemEvents;
    connect(&events, &SystemEvents::displaySleep, this, &AppDelegate::displaySleep);
    connect(&events, &SystemEvents::displayWake, this, &AppDelegate::displayWake);
    connect(&events, &SystemEvents::frontAppChanged, this, &AppDelegate::frontAppChanged);
    connect(&events, &SystemEvents::sessionSleep, this, &AppDelegate::sessionSleep);
    connect(&events, &SystemEvents::sessionWake, this, &AppDelegate::sessionWake);
    connect(&m_environment.screens, &Screens::changed, this, &AppDelegate::screensChanged);
    connect(&events, &SystemEvents::reduceMotionChanged, this, [this](bool reduce) {
        m_reduceMotion = reduce;
        refresh();
    });
}

void AppDelegate::installViewCallbacks()
{
    // The views and their callbacks live inside the controller, so the callbacks never outlive it.
    LivingPetView& preview = *m_touchPreview;
    preview.onTapPet = [this] {
        m_life.tap(m_environment.clock.now());
        refresh();
        restartTimer();
        setLastEvent(m_life.attacking() ? EventPhrase::playfulPuff : EventPhrase::petTapped);
        writeDiagnostics();
    };
    preview.onPickUp = [this] {
        m_life.pickUp();
        refresh();
    };
    preview.onCarry = [this](double x) {
        m_life.carry(x);
        refresh();
    };
    preview.onPutDown = [this] {
        m_life.putDown();
        refresh();
    };
    preview.onStrokePet = [this] {
        m_life.pet();
        refresh();
        restartTimer();
        setLastEvent(EventPhrase::petStroked);
        writeDiagnostics();
    };
    preview.onDropTreat = [this](double x) {
        m_life.feed(x);
        refresh();
        restartTimer();
    };

    DesktopPetView& view = m_desktopPet->view();
    view.onTap = [this] { desktopStroked(); };
    view.onStroke = [this] { desktopStroked(); };
    view.onPickUp = [this] {
        m_desktopPet->beginDrag();
        m_desktopLife.pickUp();
        refresh();
    };
    view.onDrag = [this](QPointF point) {
        m_desktopLife.carry(m_desktopPet->drag(point));
        refresh();
    };
    view.onRelease = [this] {
        m_desktopLife.putDown();
        m_desktopLife.settleNear(m_desktopLife.position, settleRadius, autoNapAfter);
        m_desktopPet->save(m_desktopLife.position);
        refresh();
    };
}

void AppDelegate::desktopStroked()
{
    m_desktopLife.pet();
    refresh();
    restartTimer();
    setLastEvent(EventPhrase::desktopPetStroked);
    writeDiagnostics();
}

// --- Frame clock ------------------------------------------------------------------------------------

std::optional<double> AppDelegate::frameInterval() const
{
    if (!m_timer.active())
        return std::nullopt;
    return m_timerInterval;
}

void AppDelegate::restartTimer()
{
    m_timer.cancel();
    if (!FrameRate::shouldRun(m_screenAsleep, m_sessionInactive, m_recovery.requested,
                              m_desktopPet->isVisible()))
        return;
    const double interval = FrameRate::interval(m_economical, m_life.sleeping());
    m_lastTick = m_environment.clock.now();
    m_timerInterval = interval;
    m_timer = m_environment.clock.every(interval, FrameRate::toleranceShare * interval, [this] { tick(); });
}

void AppDelegate::tick()
{
    const bool desktopVisible = m_desktopPet->isVisible();
    if (!m_recovery.requested && !desktopVisible) {
        restartTimer();
        return;
    }
    // Monotonic time: a change of the wall clock neither freezes nor fast-forwards the pets.
    const double now = m_environment.clock.now();
    const double elapsed = now - m_lastTick;
    m_lastTick = now;

    if (m_recovery.requested && touchBarSceneIsOnscreen())
        m_life.step(elapsed, true);
    if (desktopVisible) {
        if (!m_desktopPet->view().interacting() || m_desktopLife.carrying())
            m_desktopLife.step(elapsed, false);
    }
    refresh();
}

// --- Sleep, wake and sessions -------------------------------------------------------------------------

void AppDelegate::sleepBegan(bool session)
{
    m_desktopPet->view().cancelInteraction();
    m_life.putDown();
    m_desktopLife.putDown();
    if (session)
        m_sessionInactive = true;
    else
        m_screenAsleep = true;
    m_recovery.suspend();
    m_pendingRecovery.cancel();
    restartTimer();
    setLastEvent(session ? EventPhrase::sessionInactive : EventPhrase::screenSleep);
    writeDiagnostics();
}

void AppDelegate::displaySleep()
{
    sleepBegan(false);
}

void AppDelegate::sessionSleep()
{
    sleepBegan(true);
}

void AppDelegate::displayWake()
{
    m_screenAsleep = false;
    restartTimer();
    if (!m_sessionInactive) {
        m_recovery.resume();
        scheduleRecovery(visibilityRecoveryDelay);
    }
    setLastEvent(EventPhrase::screenWake);
    writeDiagnostics();
}

void AppDelegate::sessionWake()
{
    m_sessionInactive = false;
    restartTimer();
    if (!m_screenAsleep) {
        m_recovery.resume();
        scheduleRecovery(visibilityRecoveryDelay);
    }
    setLastEvent(EventPhrase::sessionActive);
    writeDiagnostics();
}

void AppDelegate::frontAppChanged()
{
    m_recovery.contextChanged();
    setLastEvent(EventPhrase::frontmostChanged);
    scheduleRecovery(frontmostRecoveryDelay);
}

// --- Termination --------------------------------------------------------------------------------------

void AppDelegate::quit()
{
    m_recovery.hide();
    m_pendingRecovery.cancel();
    TFHideTouchBar(TFTouchBarHandle(m_petTouchBar.get()));
    if (m_environment.terminate)
        m_environment.terminate();
}

void AppDelegate::applicationWillTerminate()
{
    // A launch that failed never placed the desktop pet: its default position must not overwrite the
    // stored one.
    if (!m_launched)
        return;
    m_launched = false; // once, however many ways the end is announced
    m_timer.cancel();
    m_recoveryTimer.cancel();
    m_pendingRecovery.cancel();
    m_desktopPet->save(m_desktopLife.position);
    if (m_petTouchBar)
        TFHideTouchBar(TFTouchBarHandle(m_petTouchBar.get()));
}

// --- Stored settings ------------------------------------------------------------------------------------

void AppDelegate::storeText(const char* key, const QString& value)
{
    // A store that cannot be written keeps the value for this run; there is nobody to tell.
    (void)m_environment.settings.writeText(key, value);
}

void AppDelegate::storeBool(const char* key, bool value)
{
    (void)m_environment.settings.writeBool(key, value);
}
