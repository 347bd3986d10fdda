// The pet's Touch Bar: its items, the launcher, showing and hiding, and bringing the scene back when the
// system took it away.
#include "AppDelegate.h"

#include "AttachedTouchBars.h"
#include "BoxArt.h"
#include "CustomTouchBarItem.h"
#include "DesktopPetController.h"
#include "DrawingSurface.h"
#include "EventPhrase.h"
#include "LivingPetView.h"
#include "SettingsWindow.h"
#include "TouchBar.h"
#include "TouchBarPresenter.h"

#include <QPushButton>

// makeItemForIdentifier compares against these to choose what to build, so an identifier added to
// the bar needs a branch there too; without one it gets no item.
const QString AppDelegate::nextIdentifier = QStringLiteral("local.tumblefur.next");
const QString AppDelegate::sceneIdentifier = QStringLiteral("local.tumblefur.scene");
const QString AppDelegate::playIdentifier = QStringLiteral("local.tumblefur.play");
const QString AppDelegate::feedIdentifier = QStringLiteral("local.tumblefur.feed");
const QString AppDelegate::sleepIdentifier = QStringLiteral("local.tumblefur.sleep");
const QString AppDelegate::calmIdentifier = QStringLiteral("local.tumblefur.calm");

namespace {

constexpr int ballIconPixels = 48;     // px, drawn at twice the shown size
constexpr double ballIconScale = 2;    // pixels per point: shown at 24 × 24
// With the radius below, the ball covers 11.5 to 38.5 across and 6.5 to 33.5 down, which fits
// inside the 48 px icon.
constexpr QPointF ballCenter{25, 20};  // px
constexpr double ballRadius = 13.5;    // px
constexpr int sceneMinimumWidth = 200; // pt
constexpr int sceneMaximumWidth = 260; // pt
constexpr int sceneHeight = 30;        // pt

std::unique_ptr<QPushButton> makeButton(const QString& title)
{
    // Without a focus policy, pressing the button leaves the keyboard focus where it was.
    auto button = std::make_unique<QPushButton>(title);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

void AppDelegate::setUpTouchBar()
{
    m_petTouchBar = std::make_unique<TouchBar>();
    // The delegate comes first because the items are made by makeItemForIdentifier, which the bar
    // reaches through it.
    m_petTouchBar->setDelegate(this);
    m_petTouchBar->setDefaultItemIdentifiers(
        {nextIdentifier, sceneIdentifier, playIdentifier, feedIdentifier, sleepIdentifier});
    m_petTouchBar->setPrincipalItemIdentifier(sceneIdentifier);
    // Fetched right away because the visibility connection below and touchBarSceneIsOnscreen both
    // work on this item.
    m_sceneItem = m_petTouchBar->itemForIdentifier(sceneIdentifier);

    if (m_sceneItem) {
        // Visibility may be reported from deep inside whatever shows the bar: act on it from the event loop.
        m_visibilityObservation =
            connect(m_sceneItem, &CustomTouchBarItem::visibilityChanged, this, [this](bool) {
                // Passing the controller as context means a queued call is dropped if the
                // controller is destroyed before it runs.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        setLastEvent(EventPhrase::itemVisibilityChanged);
                        // The state is read when the queued call runs, not taken from the signal's
                        // argument, so after several quick changes the current one counts.
                        m_recovery.visibilityChanged(touchBarSceneIsOnscreen(), m_environment.clock.now());
                        scheduleRecovery(visibilityRecoveryDelay);
                    },
                    Qt::QueuedConnection);
            });
    }
    // A regular check is needed besides the signal, because being on screen also depends on the
    // view's geometry, not just on the item's visibility.
    m_recoveryTimer =
        m_environment.clock.every(recoveryInterval, recoveryTolerance, [this] { checkVisibility(); });
}

std::unique_ptr<CustomTouchBarItem> AppDelegate::makeItemForIdentifier(TouchBar&, const QString& identifier)
{
    // Noted before the identifier is examined, so the list holds what was asked for, including
    // repeats and identifiers that get no item.
    m_touchItemsCreated.append(identifier);
    auto item = std::make_unique<CustomTouchBarItem>(identifier);
    if (identifier == sceneIdentifier) {
        // The height is the same in both limits, so only the width can give, between 200 and 260.
        m_touchPreview->setMinimumSize(sceneMinimumWidth, sceneHeight);
        m_touchPreview->setMaximumSize(sceneMaximumWidth, sceneHeight);
        // The scene view stays in m_touchPreview, which other methods go on using; the buttons
        // below are moved into their items instead.
        item->setView(m_touchPreview.get());
        item->setVisibilityPriority(CustomTouchBarItem::priorityHigh);
    } else if (identifier == nextIdentifier) {
        auto button = makeButton(QString());
        button->setIcon(ballIcons().front());
        button->setIconSize(QSize(24, 24));
        // Holds the index of the icon on show, so it starts at 0 to match front() above.
        button->setProperty("ballIcon", 0);
        button->setToolTip(QStringLiteral("Open a box to meet the next cat"));
        button->setAccessibleName(QStringLiteral("Meet next cat"));
        connect(button.get(), &QPushButton::clicked, this, &AppDelegate::nextPet);
        // Recorded before the move below, after which button.get() would be null. The QPointer
        // turns null by itself when the button is deleted.
        m_ballButtons.emplace_back(button.get());
        item->setView(std::move(button));
    } else if (identifier == feedIdentifier) {
        auto button = makeButton(QStringLiteral("Treat"));
        connect(button.get(), &QPushButton::clicked, this, &AppDelegate::feed);
        item->setView(std::move(button));
    } else if (identifier == playIdentifier) {
        auto button = makeButton(QStringLiteral("Play"));
        connect(button.get(), &QPushButton::clicked, this, &AppDelegate::playTouchBar);
        item->setView(std::move(button));
    } else if (identifier == calmIdentifier) {
        auto button = makeButton(QStringLiteral("Calm"));
        button->setToolTip(QStringLiteral("Take a quiet 30-second pause with your companion"));
        connect(button.get(), &QPushButton::clicked, this, &AppDelegate::calm);
        item->setView(std::move(button));
    } else if (identifier == sleepIdentifier) {
        // The title follows the pet's state at creation, as the item may be made while the pet is
        // already asleep.
        auto button = makeButton(m_life.sleeping() ? QStringLiteral("Wake") : QStringLiteral("Sleep"));
        connect(button.get(), &QPushButton::clicked, this, &AppDelegate::toggleSleep);
        m_napButton = button.get();
        item->setView(std::move(button));
    } else {
        return nullptr;
    }
    return item;
}

std::vector<QPushButton*> AppDelegate::ballButtons() const
{
    std::vector<QPushButton*> buttons;
    for (const QPointer<QPushButton>& button : m_ballButtons) {
        // Entries of deleted buttons stay in m_ballButtons as null and are skipped here. The
        // pointers returned do not own the buttons.
        if (button)
            buttons.push_back(button);
    }
    return buttons;
}

const std::vector<QIcon>& AppDelegate::ballIcons()
{
    if (!m_ballIcons.empty())
        return m_ballIcons;
    m_ballIcons.reserve(ballIconCount);
    for (int i = 0; i < ballIconCount; ++i) {
        QPixmap pixmap;
        if (auto surface = DrawingSurface::create(ballIconPixels, ballIconPixels)) {
            // The fourth argument runs evenly from 0 to 1: 5 icons would get 0, 0.25, 0.5, 0.75
            // and 1. ballIconCount must be at least 2, or the divisor is 0.
            BoxArt::draw(*surface, ballCenter, ballRadius, double(i) / (ballIconCount - 1), 1, 0);
            pixmap = QPixmap::fromImage(surface->takeImage());
            pixmap.setDevicePixelRatio(ballIconScale);
        }
        // Added even when no surface could be made, so each index has an entry, if an empty one,
        // and front() is valid.
        m_ballIcons.emplace_back(pixmap);
    }
    return m_ballIcons;
}

QPushButton& AppDelegate::ensureTrayButton()
{
    // Made on first use and kept, so each later call hands out the same button. The cat's name is
    // put in only at creation.
    if (!m_trayButton) {
        m_trayButton = std::make_unique<QPushButton>(
            QStringLiteral("🐾 ") +
            QString::fromUtf8(m_companion.name().data(), qsizetype(m_companion.name().size())));
        m_trayButton->setFocusPolicy(Qt::NoFocus);
        m_trayButton->setIconSize(QSize(32, 22));
        m_trayButton->setAccessibleName(QStringLiteral("Open Tumblefur"));
        connect(m_trayButton.get(), &QPushButton::clicked, this, &AppDelegate::showTouchBar);
    }
    return *m_trayButton;
}

void AppDelegate::showTouchBar()
{
    if (!m_displayMode.usesTouchBar())
        return;
    // Nothing is presented here directly. The request goes to m_recovery, and the check scheduled
    // below lets checkVisibility present the bar.
    m_recovery.show();
    refresh();
    restartTimer();
    setLastEvent(EventPhrase::showRequested);
    scheduleRecovery(showRecoveryDelay);
}

void AppDelegate::detachFallbackTouchBars()
{
    AttachedTouchBars& attached = AttachedTouchBars::instance();
    // The window may not have been created yet; the application's bar is cleared either way.
    if (m_companionWindow)
        attached.setWindowTouchBar(m_companionWindow.get(), nullptr);
    attached.setApplicationTouchBar(nullptr);
}

void AppDelegate::hideTouchBar()
{
    m_life.putDown();
    m_recovery.hide();
    // Otherwise a check scheduled by an earlier show could still run after the bar was hidden.
    m_pendingRecovery.cancel();
    setLastEvent(EventPhrase::hiddenByUser);
    TFMinimizeTouchBar(TFTouchBarHandle(m_petTouchBar.get()));
    detachFallbackTouchBars();
    refresh();
    restartTimer();
    writeDiagnostics();
}

void AppDelegate::togglePetVisibility()
{
    if (petShown()) {
        if (m_displayMode.usesTouchBar())
            hideTouchBar();
        if (m_displayMode.usesDesktop()) {
            // The position is saved before the panel is hidden.
            m_desktopPet->save(m_desktopLife.position);
            m_desktopPet->hide();
            refresh();
            restartTimer();
            writeDiagnostics();
        }
    } else {
        showSelectedDisplay();
    }
    refresh();
    restartTimer();
}

bool AppDelegate::touchBarSceneIsOnscreen() const
{
    if (!m_sceneItem || !m_sceneItem->isVisible())
        return false;
    const QWidget* view = m_touchPreview.get();
    const QWidget* superview = view->parentWidget();
    if (!superview)
        return false;
    // Both rectangles are in the superview's coordinates. In a superview 200 wide, a view at x =
    // 190 still shows 10 pixels and counts; at x = 200 nothing is left and it does not.
    const QRect shown = view->geometry().intersected(superview->rect());
    return shown.width() >= 1 && shown.height() >= 1;
}

void AppDelegate::scheduleRecovery(double delay)
{
    m_pendingRecovery.cancel();
    // Captured by value: if the generation has moved on when the delay ends, the check belongs to
    // an older state and does nothing.
    const int generation = m_recovery.generation;
    // The wake-up belongs to the controller, so it cannot fire once the controller is gone.
    m_pendingRecovery = m_environment.clock.after(delay, [this, generation] {
        if (m_recovery.generation == generation)
            checkVisibility();
    });
}

void AppDelegate::checkVisibility()
{
    const bool onscreen = touchBarSceneIsOnscreen();
    // Remembered before shouldPresent, so that the end of this method can tell whether the request
    // was dropped during the call.
    const bool wasRequested = m_recovery.requested;
    if (m_recovery.shouldPresent(onscreen, m_environment.clock.now())) {
        detachFallbackTouchBars();
        bool presented = false;
        if (TFInstallTouchBar(TFViewHandle(&ensureTrayButton()))) {
            // The item claims to be visible although its view is off screen, so the bar is
            // minimized before it is shown again.
            if (m_sceneItem && m_sceneItem->isVisible() && !onscreen)
                TFMinimizeTouchBar(TFTouchBarHandle(m_petTouchBar.get()));
            presented = TFShowTouchBar(TFTouchBarHandle(m_petTouchBar.get()));
        }
        if (!presented) {
            // Without the system-wide presentation the bar shows at least while we are in front.
            AttachedTouchBars& attached = AttachedTouchBars::instance();
            if (m_companionWindow)
                attached.setWindowTouchBar(m_companionWindow.get(), m_petTouchBar.get());
            attached.setApplicationTouchBar(m_petTouchBar.get());
        }
        writeDiagnostics();
        // The first report shows the state right after presenting; this one shows what has become
        // of it after a delay.
        m_secondDiagnostics =
            m_environment.clock.after(secondDiagnosticsDelay, [this] { writeDiagnostics(); });
        return;
    }
    // The request was there on entry and is gone now, so the bar is taken down fully, including
    // the fallback attachments and any pending check.
    if (wasRequested && !m_recovery.requested)
        hideTouchBar();
}
