// Construction, the launch sequence, the frame clock, system events and termination.
#include "AppDelegate.h"

#include "DesktopPetController.h"
#include "DesktopPetView.h"
#include "EventPhrase.h"
#include "Screens.h"
#include "SettingsStore.h"
#include "SettingsWindow.h"
#include "SystemEvents.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

// Builds the application's parts, wires them together with callbacks, and turns frame ticks,
// system events, launch and quit into calls on them. Construction reads the settings and connects
// the parts; the launch then loads the cat's sprites, starts both pets and connects the system
// events, and only after a successful launch does termination save. Each frame tick takes the
// elapsed time, steps the pets and refreshes the views. Sleep and wake set two separate flags,
// which are handed to the frame clock whenever it is restarted.
AppDelegate::AppDelegate(AppEnvironment environment, QObject* parent)
    : AppDelegate(std::move(environment), AppSettings::read(environment.settings), parent)
{
}

// The public constructor's std::move only binds a reference; the move itself happens here, after
// the settings were read from the same environment. From then on the parameter is moved from, so
// the later initializers use m_environment, which is declared first. The parts handed to
// m_diagnostics are declared ahead of it and so already exist.
AppDelegate::AppDelegate(AppEnvironment&& environment, const AppSettings& stored, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_displayMode(stored.display),
      m_nickname(stored.nickname), m_economical(stored.economical), m_reminders(stored.reminders),
      m_reduceMotion(m_environment.systemEvents.reduceMotion()),
      m_cat(stored.companion, m_environment.resources), m_frameClock(m_environment.clock, [this] { tick(); }),
      m_touchBar(m_environment.clock, m_environment.touchBarSystem, m_environment.attachedTouchBars),
      m_desktop(m_environment.settings, m_environment.screens, m_environment.clock, m_environment.surfaces),
      m_diagnostics(m_environment.clock, m_environment.diagnosticsPath, m_environment.version,
                    {m_touchBar, m_desktop, m_settings, m_displayMode})
{
    connectParts();
}

// Defined here because the header only forward-declares QMenu, and destroying the unique_ptr to it
// needs the complete type.
AppDelegate::~AppDelegate() = default;

void AppDelegate::connectParts()
{
    // A null event means the Touch Bar pet acted with nothing to name: the action is still
    // finished, but with Report::no. The desktop pet's actions below are passed on with
    // Report::yes.
    m_touchBar.onActed = [this](const char* event) { finishAction(event, event ? Report::yes : Report::no); };
    m_touchBar.onChanged = [this] { refresh(); };
    m_touchBar.onEvent = [this](const char* event) { m_diagnostics.note(event); };
    m_touchBar.onNextCat = [this] { nextPet(); };
    m_touchBar.onShowRequested = [this] { showTouchBar(); };
    m_touchBar.onDismissed = [this] { hideTouchBar(); };
    m_touchBar.onPresented = [this] { m_diagnostics.writeNowAndSoon(); };
    m_desktop.onActed = [this](const char* event) { finishAction(event, Report::yes); };
    m_desktop.onChanged = [this] { refresh(); };
    m_desktop.onMenuRequested = [this](QPoint at) { showCatMenu(at); };
    // These callbacks are attached when the binder announces a window, since none needs to exist
    // at construction. The Touch Bar pet is told of the window at the same moment.
    m_settings.onCreated = [this](SettingsWindow& window) {
        window.onPickerChanged = [this](int index) { pickerChanged(index); };
        window.onLocationChanged = [this](int index) { locationChanged(index); };
        window.onDesktopSizeChanged = [this](std::optional<int> points) { desktopSizeChanged(points); };
        window.onRenameRequested = [this] { nameCat(); };
        window.onToggleReminders = [this] { toggleReminders(); };
        window.onToggleEconomy = [this] { toggleEconomy(); };
        window.onToggleVisibility = [this] { togglePetVisibility(); };
        window.onQuit = [this] { quit(); };
        window.onClosed = [this] { windowWillClose(); };
        m_touchBar.setSettingsWindow(&window);
    };
}

// The sprites are loaded before either pet starts and before system events are connected, so a
// failure returns with nothing to undo but the two shortcut actions, which this object owns.
std::expected<void, LaunchFailure> AppDelegate::applicationDidFinishLaunching()
{
    buildMainMenu();
    if (auto loaded = m_cat.load(); !loaded) {
        // The description first, as ever; then which file and what is wrong with it, so the resources
        // can be mended.
        QString informative = QString::fromStdString(loaded.error().description());
        if (!loaded.error().detail.empty())
            informative += QLatin1Char('\n') + QString::fromStdString(loaded.error().detail);
        return std::unexpected(LaunchFailure{QStringLiteral("Could not load companion"), informative});
    }
    m_desktop.start();
    connectSystemEvents();
    m_touchBar.start(m_reminders, m_cat.companion());
    m_launched = true;
    showSelectedDisplay();
    showCompanion();
    return {};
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

void AppDelegate::showCatMenu(QPoint at)
{
    // The settings and quit actions come from buildMainMenu, so the launch must have begun before
    // this is called. They belong to the controller and are shared with the menu, while "Hide Cat"
    // is the menu's own.
    if (!m_catMenu) {
        // A popup: it holds the keyboard only while it is open, and as the newest unmanaged window it
        // stays above the cat, which keeps below other programs' menus.
        m_catMenu = std::make_unique<QMenu>();
        m_catMenu->addAction(m_settingsAction);
        QAction* hide = m_catMenu->addAction(QStringLiteral("Hide Cat"));
        // The call is a toggle, so without the test "Hide Cat" could bring back a pet that was
        // hidden while the menu stood open.
        connect(hide, &QAction::triggered, this, [this] {
            if (petShown())
                togglePetVisibility();
        });
        m_catMenu->addSeparator();
        m_catMenu->addAction(m_quitAction);
    }
    // popup returns at once instead of waiting for a choice, so frames go on while the menu is
    // open.
    m_catMenu->popup(at);
}

// Called once, from the launch: a second call would connect each handler twice. With this object
// as the receiver, Qt drops the connections when it is destroyed.
void AppDelegate::connectSystemEvents()
{
    SystemEvents& events = m_environment.systemEvents;
    connect(&events, &SystemEvents::displaySleep, this, &AppDelegate::displaySleep);
    connect(&events, &SystemEvents::displayWake, this, &AppDelegate::displayWake);
    connect(&events, &SystemEvents::frontAppChanged, this, &AppDelegate::frontAppChanged);
    connect(&events, &SystemEvents::sessionSleep, this, &AppDelegate::sessionSleep);
    connect(&events, &SystemEvents::sessionWake, this, &AppDelegate::sessionWake);
    connect(&m_environment.screens, &Screens::changed, this, &AppDelegate::screensChanged);
    // The constructor read the starting value; this keeps it current.
    connect(&events, &SystemEvents::reduceMotionChanged, this, [this](bool reduce) {
        m_reduceMotion = reduce;
        refresh();
    });
}

// --- Frame clock ------------------------------------------------------------------------------------

void AppDelegate::restartTimer()
{
    m_frameClock.restart({
        .screenAsleep = m_screenAsleep,
        .sessionInactive = m_sessionInactive,
        .touchBarRequested = m_touchBar.recovery().requested,
        .desktopVisible = m_desktop.isVisible(),
        .economical = m_economical,
        .touchBarPetSleeping = m_touchBar.life().sleeping(),
    });
}

void AppDelegate::tick()
{
    // Read once, so the early exit and the desktop step below go by the same answer even if the
    // Touch Bar pet's step calls back in between.
    const bool desktopVisible = m_desktop.isVisible();
    if (!m_touchBar.recovery().requested && !desktopVisible) {
        restartTimer();
        return;
    }
    // Taken once and shared, so both pets advance by the same time. The Touch Bar pet is stepped
    // even when only the desktop pet is visible, but a hidden desktop pet is not stepped.
    const double elapsed = m_frameClock.takeElapsed();
    m_touchBar.step(elapsed);
    if (desktopVisible)
        m_desktop.step(elapsed);
    refresh();
}

// --- Sleep, wake and sessions -------------------------------------------------------------------------

void AppDelegate::sleepBegan(bool session)
{
    m_desktop.sleep();
    m_touchBar.suspend();
    (session ? m_sessionInactive : m_screenAsleep) = true;
    // restartTimer reads the sleep flags, so the flag has to be set before this call.
    restartTimer();
    m_diagnostics.note(session ? EventPhrase::sessionInactive : EventPhrase::screenSleep);
    writeDiagnostics();
}

// Clears only the flag of the source that woke. If the display and the session both sleep, a
// display wake leaves m_sessionInactive true: the frame clock is restarted with that flag and the
// Touch Bar pet stays suspended until the session wakes too.
void AppDelegate::wokeUp(bool session)
{
    (session ? m_sessionInactive : m_screenAsleep) = false;
    restartTimer();
    // Recovery resumes only once the display and the session are both awake.
    if (!m_screenAsleep && !m_sessionInactive)
        m_touchBar.resume();
    m_diagnostics.note(session ? EventPhrase::sessionActive : EventPhrase::screenWake);
    writeDiagnostics();
}

void AppDelegate::frontAppChanged()
{
    m_diagnostics.note(EventPhrase::frontmostChanged);
    m_touchBar.frontAppChanged();
}

void AppDelegate::screensChanged()
{
    // The controller takes in the new screens first, so that the refresh and the report work from
    // its updated state.
    m_desktop.controller().screensChanged();
    refresh();
    writeDiagnostics();
}

// --- Termination --------------------------------------------------------------------------------------

void AppDelegate::quit()
{
    m_touchBar.quit();
    // Calling an empty std::function would throw, so an environment without this callback just
    // skips the step.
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
    // The clock stops first, so no tick can step or refresh the pets while they are being stopped
    // and saved.
    m_frameClock.stop();
    m_touchBar.stop();
    m_desktop.save();
}
