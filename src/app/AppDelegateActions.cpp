// The common end of an action, choosing a cat, refresh, display selection, naming and the settings
// window's actions.
#include "AppDelegate.h"

#include "DesktopPetController.h"
#include "EventPhrase.h"
#include "Nickname.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SettingsWindow.h"

#include <QAction>

#include <algorithm>

namespace {

QString rawText(auto value)
{
    return displayText(value.rawValue());
}

} // namespace

// Brings the program in line with an action that has already changed the state: views first, then
// the timer, then the record. The event is noted before the file is written because the report
// carries the last phrase. A null event leaves the earlier phrase standing.
void AppDelegate::finishAction(const char* event, Report report)
{
    refresh();
    restartTimer();
    if (event)
        m_diagnostics.note(event);
    if (report == Report::yes)
        writeDiagnostics();
}

// --- Choosing a cat ----------------------------------------------------------------------------------------

void AppDelegate::nextPet()
{
    const auto& cats = Companion::allCases;
    const auto found = std::find(cats.begin(), cats.end(), m_cat.companion());
    if (found == cats.end())
        return;
    // Wraps round: from the last of n cats the sum is n, and n % n is 0, the first. Going through
    // selectPet() means a blocked or failed change is handled in one place.
    selectPet(rawText(cats[std::size_t(found - cats.begin() + 1) % cats.size()]));
}

// True while a cat is arriving where it can be seen. An arrival on a hidden display blocks
// nothing, and on the Touch Bar the scene must be both requested and on screen.
bool AppDelegate::selectionBlocked() const
{
    return (m_touchBar.life().arriving() && m_touchBar.recovery().requested &&
            m_touchBar.touchBarSceneIsOnscreen()) ||
           (m_desktop.life().arriving() && m_desktop.isVisible());
}

void AppDelegate::selectPet(const QVariant& request)
{
    if (selectionBlocked())
        return;
    if (request.typeId() != QMetaType::QString)
        return;
    const auto cat = Companion::fromRawValue(request.toString().toStdString());
    if (!cat)
        return;
    if (const auto selected = m_cat.select(*cat); !selected) {
        // Refused: the cat on show stays, and the log says why.
        const Failure& failure = selected.error();
        qWarning("Tumblefur: could not change to %s: %s%s%s", qPrintable(request.toString()),
                 failure.description().c_str(), failure.detail.empty() ? "" : " — ", failure.detail.c_str());
        return;
    }
    // Stored only after select() has succeeded, so a cat whose sprite could not be built is not
    // written as the choice to read at the next start.
    AppSettings::storeChoice(m_environment.settings, SettingsKeys::companion, request.toString());
    m_touchBar.catChanged(*cat);
    m_desktop.life().emerge();
    finishAction(EventPhrase::boxOpened, Report::yes);
}

// --- Refresh ----------------------------------------------------------------------------------------------

bool AppDelegate::petShown() const
{
    // The Touch Bar pet counts as shown once it is requested, even while its scene is off screen;
    // the desktop pet counts by its window. With both displays in use, either one is enough.
    return (m_displayMode.usesTouchBar() && m_touchBar.recovery().requested) ||
           (m_displayMode.usesDesktop() && m_desktop.isVisible());
}

void AppDelegate::refresh()
{
    // There is no sprite until CatChoice has built one; until then neither the pets nor the
    // settings window are updated.
    if (!m_cat.sprite())
        return;
    const Sprite& sprite = *m_cat.sprite();
    const Companion companion = m_cat.companion();
    m_desktop.update(sprite, companion, m_reduceMotion);
    const bool blocked = selectionBlocked();
    m_touchBar.update(sprite, companion, m_reduceMotion, blocked);
    m_settings.show({
        .petShown = petShown(),
        .cat = companion,
        .catChoosable = !blocked,
        .location = m_displayMode,
        .desktopSize = int(m_desktop.controller().size()),
        .economical = m_economical,
        .reminders = m_touchBar.life().gentleReminders,
        .saveProblem = m_environment.settings.saveProblem(),
        .missingExtension = m_environment.missingExtension ? m_environment.missingExtension() : QString(),
    });
}

// --- Display selection -------------------------------------------------------------------------------

void AppDelegate::showSelectedDisplay()
{
    if (m_displayMode.usesDesktop())
        m_desktop.controller().show();
    if (m_displayMode.usesTouchBar())
        showTouchBar();
    // The null event keeps the phrase showTouchBar() may just have noted, and this one write
    // covers both displays.
    finishAction(nullptr, Report::yes);
}

void AppDelegate::selectDisplay(const QVariant& request)
{
    if (request.typeId() != QMetaType::QString)
        return;
    const auto display = CompanionDisplay::fromRawValue(request.toString().toStdString());
    if (!display)
        return;
    // Set before the steps below, because showTouchBar(), petShown() and refresh() all read the
    // mode.
    m_displayMode = *display;
    AppSettings::storeChoice(m_environment.settings, SettingsKeys::companionDisplay, request.toString());
    if (!m_displayMode.usesDesktop())
        m_desktop.controller().hide();
    if (!m_displayMode.usesTouchBar()) {
        hideTouchBar();
        m_touchBar.leaveControlStrip();
    }
    showSelectedDisplay();
    // Noted last, over the phrases left by hiding and showing. Going from touchBar to desktop, the
    // file is first written with hiddenByUser, and this last write leaves displayModeChanged in
    // it.
    m_diagnostics.note(EventPhrase::displayModeChanged);
    writeDiagnostics();
}

void AppDelegate::showTouchBar()
{
    if (!m_displayMode.usesTouchBar())
        return;
    m_touchBar.show();
    finishAction(EventPhrase::showRequested, Report::no);
    m_touchBar.scheduleRecovery(TouchBarPet::showRecoveryDelay);
}

void AppDelegate::hideTouchBar()
{
    m_touchBar.hide();
    finishAction(EventPhrase::hiddenByUser, Report::yes);
}

// With both displays in use, one visible pet is enough for the toggle to hide the two together; it
// shows them only when neither is shown.
void AppDelegate::togglePetVisibility()
{
    if (!petShown()) {
        showSelectedDisplay();
        return;
    }
    const char* event = nullptr;
    if (m_displayMode.usesTouchBar()) {
        // Hidden directly rather than through hideTouchBar(), so that the refresh and the report
        // run once, after the desktop pet has been put away too.
        m_touchBar.hide();
        event = EventPhrase::hiddenByUser;
    }
    if (m_displayMode.usesDesktop())
        m_desktop.putAway();
    finishAction(event, Report::yes);
}

void AppDelegate::nameCat()
{
    if (!m_environment.askForNickname)
        return;
    const auto entered = m_environment.askForNickname(
        m_nickname, Nickname::placeholderFor(displayText(m_cat.companion().name())));
    // No answer keeps the current nickname; an empty text is still an answer and goes on to
    // fromEntry().
    if (!entered)
        return;
    m_nickname = Nickname::fromEntry(*entered);
    AppSettings::storeChoice(m_environment.settings, SettingsKeys::petNickname, m_nickname);
    refresh();
}

// --- Settings window ---------------------------------------------------------------------------------

void AppDelegate::showCompanion()
{
    m_settings.present({m_settingsAction, m_quitAction});
    finishAction(nullptr, Report::no);
}

void AppDelegate::pickerChanged(int index)
{
    if (index < 0 || index >= int(Companion::allCases.size()))
        return;
    selectPet(rawText(Companion::allCases[std::size_t(index)]));
    // A refused choice puts the pop-up back on the current cat.
    refresh();
}

void AppDelegate::locationChanged(int index)
{
    // Entries follow allCases: 1 is desktop, passed on as the text "desktop" and parsed back by
    // selectDisplay(). An index outside the list, such as -1, is ignored.
    if (index < 0 || index >= int(CompanionDisplay::allCases.size()))
        return;
    selectDisplay(rawText(CompanionDisplay::allCases[std::size_t(index)]));
}

void AppDelegate::desktopSizeChanged(std::optional<int> points)
{
    if (!points)
        return;
    m_environment.settings.userChangedASetting();
    m_desktop.controller().setSize(*points);
    refresh();
}

void AppDelegate::toggleReminders()
{
    PetLife& life = m_touchBar.life();
    life.gentleReminders = !life.gentleReminders;
    AppSettings::storeChoice(m_environment.settings, SettingsKeys::gentleCheers, life.gentleReminders);
    refresh();
}

void AppDelegate::toggleEconomy()
{
    m_economical = !m_economical;
    AppSettings::storeChoice(m_environment.settings, SettingsKeys::economical, m_economical);
    // Unlike toggleReminders(), this goes through finishAction(), so the timer is restarted as
    // well.
    finishAction(nullptr, Report::no);
}

void AppDelegate::windowWillClose()
{
    // After the window has gone: the clock may stop if nothing else is shown.
    m_afterWindowClosed = m_environment.clock.after(0, [this] { finishAction(nullptr, Report::no); });
}

bool AppDelegate::applicationShouldHandleReopen()
{
    showCompanion();
    return true;
}
