// Pet actions, choosing a cat, refresh, display selection, naming and the settings window's actions.
#include "AppDelegate.h"

#include "BoxReveal.h"
#include "DesktopPetController.h"
#include "DesktopPetView.h"
#include "EventPhrase.h"
#include "FrameRate.h"
#include "LivingPetView.h"
#include "Nickname.h"
#include "SettingsStore.h"
#include "SettingsWindow.h"
#include "StartAtLogin.h"
#include "TouchBarPresenter.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double desktopStrideShare = 0.35;     // of the cat's size, per step of travel
constexpr double desktopReferenceSpeed = 0.055; // the travel speed the pet's own speeds assume

QString catName(Companion companion)
{
    return QString::fromUtf8(companion.name().data(), qsizetype(companion.name().size()));
}

} // namespace

// --- Touch Bar buttons ----------------------------------------------------------------------------------

void AppDelegate::feed()
{
    m_life.feed();
    refresh();
    restartTimer();
    setLastEvent(EventPhrase::treatGiven);
    writeDiagnostics();
}

void AppDelegate::playTouchBar()
{
    m_life.play(false, true);
    refresh();
    restartTimer();
    setLastEvent(EventPhrase::toyPlayStarted);
    writeDiagnostics();
}

void AppDelegate::calm()
{
    m_life.calm();
    refresh();
    restartTimer();
    setLastEvent(EventPhrase::calmRequested);
    writeDiagnostics();
}

void AppDelegate::toggleSleep()
{
    if (m_life.sleeping())
        m_life.wake();
    else
        m_life.nap();
    refresh();
    restartTimer();
}

void AppDelegate::nextPet()
{
    const auto& cats = Companion::allCases;
    const auto found = std::find(cats.begin(), cats.end(), m_companion);
    if (found == cats.end())
        return;
    const Companion next = cats[std::size_t(found - cats.begin() + 1) % cats.size()];
    selectPet(QString::fromUtf8(next.rawValue().data(), qsizetype(next.rawValue().size())));
}

bool AppDelegate::selectionBlocked() const
{
    return (m_life.arriving() && m_recovery.requested && touchBarSceneIsOnscreen()) ||
           (m_desktopLife.arriving() && m_desktopPet->isVisible());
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
    // Everything that can fail happens here, before the cat is shown; its gait frames are drawn while
    // its box opens, so the frame clock does not stall.
    auto sprite = Sprite::createDeferred(*cat, m_environment.resources);
    if (!sprite)
        return;
    m_companion = *cat;
    m_sprite = std::move(sprite->sprite);
    m_pendingFrames = std::move(sprite->pending);
    m_pendingFrames->start();
    if (m_trayButton)
        m_trayButton->setText(QStringLiteral("🐾 ") + catName(m_companion));
    storeText(companionKey, request.toString());
    m_life.emerge();
    m_desktopLife.emerge();
    refresh();
    restartTimer();
    setLastEvent(EventPhrase::boxOpened);
    writeDiagnostics();
}

// --- Refresh ----------------------------------------------------------------------------------------------

bool AppDelegate::petShown() const
{
    return (m_displayMode.usesTouchBar() && m_recovery.requested) ||
           (m_displayMode.usesDesktop() && m_desktopPet->isVisible());
}

void AppDelegate::collectPendingFrames(bool wait)
{
    if (!m_pendingFrames || !m_sprite)
        return;
    if (wait)
        m_pendingFrames->finish(m_sprite->atlas);
    else if (!m_pendingFrames->collect(m_sprite->atlas))
        return;
    m_pendingFrames.reset();
}

void AppDelegate::refresh()
{
    if (!m_sprite)
        return;
    // Only a pet in its box can do without the gait frames.
    collectPendingFrames(!(m_life.arriving() && m_desktopLife.arriving()));
    const Sprite& sprite = *m_sprite;
    DesktopPetView& desktopView = m_desktopPet->view();

    m_desktopLife.setWanderingEnabled(true);
    m_desktopLife.movementScale =
        std::min(1.0, (desktopView.catSize * desktopStrideShare / m_desktopPet->travelWidth()) /
                          desktopReferenceSpeed);

    LivingPetView& preview = *m_touchPreview;
    preview.updateFrame(sprite.frame(m_life, preview.gaitCyclesPerUnit(), preview.gaitClock), m_life,
                        m_companion, m_reduceMotion);
    m_desktopPet->update(m_desktopLife,
                         sprite.frame(m_desktopLife, m_desktopPet->gaitCycles(), desktopView.gaitClock),
                         m_companion, m_reduceMotion);

    if (m_napButton)
        m_napButton->setText(m_life.sleeping() ? QStringLiteral("Wake") : QStringLiteral("Sleep"));

    const bool arriving = m_life.arriving();
    const bool blocked = selectionBlocked();
    int iconIndex = 0;
    if (arriving) {
        const double opening = m_life.reveal().opening() * (ballIconCount - 1);
        iconIndex = std::clamp(int(opening), 0, ballIconCount - 1);
    }
    if (!m_ballButtons.empty()) {
        const QIcon& icon = ballIcons()[std::size_t(iconIndex)];
        for (const QPointer<QPushButton>& button : m_ballButtons) {
            if (!button)
                continue;
            // Setting an icon repaints the button; only do it when the box really changed.
            if (button->property("ballIcon").toInt() != iconIndex || button->icon().isNull()) {
                button->setIcon(icon);
                button->setProperty("ballIcon", iconIndex);
            }
            button->setEnabled(!blocked);
        }
    }

    QPushButton& tray = ensureTrayButton();
    if (tray.property("iconCompanion").toInt() != m_companion.index() || tray.icon().isNull()) {
        QPixmap icon = QPixmap::fromImage(sprite.icon);
        icon.setDevicePixelRatio(2);
        tray.setIcon(QIcon(icon));
        tray.setProperty("iconCompanion", m_companion.index());
    }
    static const QString trayToolTip = QStringLiteral("Choose another cat");
    if (tray.toolTip() != trayToolTip)
        tray.setToolTip(trayToolTip);

    if (SettingsWindow* window = m_companionWindow.get()) {
        window->setPetShown(petShown());
        window->setSelectedPet(catName(m_companion), !blocked);
        window->setSelectedLocation(
            QString::fromUtf8(m_displayMode.title().data(), qsizetype(m_displayMode.title().size())));
        window->setSelectedSize(int(m_desktopPet->size()));
        window->setEconomical(m_economical);
        window->setGentleReminders(m_life.gentleReminders);
    }
}

// --- Display selection -------------------------------------------------------------------------------

void AppDelegate::showSelectedDisplay()
{
    if (m_displayMode.usesDesktop())
        m_desktopPet->show();
    if (m_displayMode.usesTouchBar())
        showTouchBar();
    refresh();
    restartTimer();
    writeDiagnostics();
}

void AppDelegate::selectDisplay(const QVariant& request)
{
    if (request.typeId() != QMetaType::QString)
        return;
    const auto display = CompanionDisplay::fromRawValue(request.toString().toStdString());
    if (!display)
        return;
    m_displayMode = *display;
    storeText(displayKey, request.toString());
    if (!m_displayMode.usesDesktop())
        m_desktopPet->hide();
    if (!m_displayMode.usesTouchBar()) {
        hideTouchBar();
        TFHideTouchBar(TFTouchBarHandle(m_petTouchBar.get()));
    }
    showSelectedDisplay();
    setLastEvent(EventPhrase::displayModeChanged);
    writeDiagnostics();
}

void AppDelegate::nameCat()
{
    if (!m_environment.askForNickname)
        return;
    const auto entered =
        m_environment.askForNickname(m_nickname, Nickname::placeholderFor(catName(m_companion)));
    if (!entered)
        return;
    m_nickname = Nickname::fromEntry(*entered);
    storeText(nicknameKey, m_nickname);
    refresh();
}

void AppDelegate::screensChanged()
{
    m_desktopPet->screensChanged();
    refresh();
    writeDiagnostics();
}

// --- Settings window ---------------------------------------------------------------------------------

void AppDelegate::showCompanion()
{
    if (!m_companionWindow) {
        QStringList catNames;
        for (Companion cat : Companion::allCases)
            catNames.append(catName(cat));
        QStringList locationTitles;
        for (CompanionDisplay display : CompanionDisplay::allCases)
            locationTitles.append(
                QString::fromUtf8(display.title().data(), qsizetype(display.title().size())));
        m_companionWindow = std::make_unique<SettingsWindow>(catNames, locationTitles);
        SettingsWindow& window = *m_companionWindow;
        window.onPickerChanged = [this](int index) { pickerChanged(index); };
        window.onLocationChanged = [this](int index) { locationChanged(index); };
        window.onDesktopSizeChanged = [this](std::optional<int> points) { desktopSizeChanged(points); };
        window.onRenameRequested = [this] { nameCat(); };
        window.onToggleReminders = [this] { toggleReminders(); };
        window.onToggleEconomy = [this] { toggleEconomy(); };
        window.onToggleVisibility = [this] { togglePetVisibility(); };
        window.onQuit = [this] { quit(); };
        window.onClosed = [this] { windowWillClose(); };
        connectStartAtLogin(window);
        if (m_settingsAction)
            window.addAction(m_settingsAction);
        if (m_quitAction)
            window.addAction(m_quitAction);
    }
    m_companionWindow->present();
    refresh();
    restartTimer();
}

void AppDelegate::pickerChanged(int index)
{
    if (index < 0 || index >= int(Companion::allCases.size()))
        return;
    const Companion cat = Companion::allCases[std::size_t(index)];
    selectPet(QString::fromUtf8(cat.rawValue().data(), qsizetype(cat.rawValue().size())));
    // A refused choice puts the pop-up back on the current cat.
    refresh();
}

void AppDelegate::locationChanged(int index)
{
    if (index < 0 || index >= int(CompanionDisplay::allCases.size()))
        return;
    const CompanionDisplay display = CompanionDisplay::allCases[std::size_t(index)];
    selectDisplay(QString::fromUtf8(display.rawValue().data(), qsizetype(display.rawValue().size())));
}

void AppDelegate::desktopSizeChanged(std::optional<int> points)
{
    if (!points)
        return;
    m_environment.settings.userChangedASetting();
    m_desktopPet->setSize(*points);
    refresh();
}

void AppDelegate::toggleReminders()
{
    m_life.gentleReminders = !m_life.gentleReminders;
    storeBool(remindersKey, m_life.gentleReminders);
    refresh();
}

void AppDelegate::toggleEconomy()
{
    m_economical = !m_economical;
    storeBool(economicalKey, m_economical);
    refresh();
    restartTimer();
}

void AppDelegate::windowWillClose()
{
    // After the window has gone: the clock may stop if nothing else is shown.
    m_afterWindowClosed = m_environment.clock.after(0, [this] {
        refresh();
        restartTimer();
    });
}

bool AppDelegate::applicationShouldHandleReopen()
{
    showCompanion();
    return true;
}
