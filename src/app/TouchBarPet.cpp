// The pet's Touch Bar: its items, the launcher, showing and hiding, and bringing the scene back when the
// system took it away.
#include "TouchBarPet.h"

#include "AppSettings.h"
#include "AttachedTouchBars.h"
#include "BoxArt.h"
#include "DrawingSurface.h"
#include "EventPhrase.h"
#include "LivingPetView.h"
#include "Sprite.h"
#include "TouchBar.h"

#include <algorithm>

const QString TouchBarPet::nextIdentifier = QStringLiteral("local.tumblefur.next");
const QString TouchBarPet::sceneIdentifier = QStringLiteral("local.tumblefur.scene");
const QString TouchBarPet::playIdentifier = QStringLiteral("local.tumblefur.play");
const QString TouchBarPet::feedIdentifier = QStringLiteral("local.tumblefur.feed");
const QString TouchBarPet::sleepIdentifier = QStringLiteral("local.tumblefur.sleep");
const QString TouchBarPet::calmIdentifier = QStringLiteral("local.tumblefur.calm");

namespace {

constexpr int ballIconPixels = 48;     // px, drawn at twice the shown size
constexpr double ballIconScale = 2;    // pixels per point: shown at 24 × 24
constexpr QPointF ballCenter{25, 20};  // px
constexpr double ballRadius = 13.5;    // px
constexpr int sceneMinimumWidth = 200; // pt

// The caller owns the button until it moves it into an item. Without focus, neither a click nor
// the Tab key takes the keyboard away from the widget that has it.
std::unique_ptr<QPushButton> makeButton(const QString& title)
{
    auto button = std::make_unique<QPushButton>(title);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QString trayTitle(Companion companion)
{
    return QStringLiteral("🐾 ") + displayText(companion.name());
}

} // namespace

// The live view exists from construction on, so touchPreview() can return a reference at any time.
// The bar, its items and the recurring check come only with start(), so petTouchBar() and
// sceneItem() are null until then.
TouchBarPet::TouchBarPet(Clock& clock, TouchBarSystem& system, AttachedTouchBars& attached, QObject* parent)
    : QObject(parent), m_clock(clock), m_attached(attached), m_presenter(system),
      m_touchPreview(std::make_unique<LivingPetView>(clock))
{
    m_touchPreview->setGeometry(0, 0, sceneWidth, sceneHeight);
}

TouchBarPet::~TouchBarPet()
{
    // The bar asks its delegate for nothing more, and the views it showed go before the bar.
    if (m_petTouchBar)
        m_petTouchBar->setDelegate(nullptr);
    // Members are destroyed after this body, and QObject drops its own connections only after
    // that. A visibility change reported while the bar is torn down would otherwise run the lambda
    // on an object that is half gone.
    disconnect(m_visibilityObservation);
}

void TouchBarPet::start(bool gentleReminders, Companion companion)
{
    m_life.gentleReminders = gentleReminders;
    m_companion = companion;

    // Built only now that this object is whole: the bar asks its delegate for items at once.
    m_petTouchBar = std::make_unique<TouchBar>();
    m_petTouchBar->setDelegate(this);
    // The delegate must be set before this call, because the items named here are made by
    // makeItemForIdentifier(). The scene item looked up below is one of them.
    m_petTouchBar->setDefaultItemIdentifiers(
        {nextIdentifier, sceneIdentifier, playIdentifier, feedIdentifier, sleepIdentifier});
    m_petTouchBar->setPrincipalItemIdentifier(sceneIdentifier);
    m_sceneItem = m_petTouchBar->itemForIdentifier(sceneIdentifier);
    if (m_sceneItem) {
        // Visibility may be reported from deep inside whatever shows the bar: act on it from the event loop.
        m_visibilityObservation =
            connect(m_sceneItem, &CustomTouchBarItem::visibilityChanged, this, [this](bool) {
                // The queued call is posted to this object, so Qt discards it if the object is
                // destroyed first. It ignores the reported flag and measures the scene when it
                // runs, so after several quick changes it acts on the latest state.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        onEvent(EventPhrase::itemVisibilityChanged);
                        m_recovery.visibilityChanged(touchBarSceneIsOnscreen(), m_clock.now());
                        scheduleRecovery(visibilityRecoveryDelay);
                    },
                    Qt::QueuedConnection);
            });
    }
    // This recurring check runs beside the delayed ones from scheduleRecovery() and catches a lost
    // scene that no visibility signal or application switch announced. It keeps running through
    // hide(), quit() and suspend(); only stop() cancels it, so in those states m_recovery has to
    // hold the bar back.
    m_recoveryTimer = m_clock.every(recoveryInterval, recoveryTolerance, [this] { checkVisibility(); });

    m_touchPreview->setCompact(true);
    installViewCallbacks();
    m_life.emerge();
}

// Each callback changes m_life before it reports, so the application sees the new state. Taps,
// strokes and treats go to onActed; picking up, carrying and putting down only move the pet and go
// to onChanged.
void TouchBarPet::installViewCallbacks()
{
    // The view and its callbacks live inside this object, so the callbacks never outlive it.
    LivingPetView& preview = *m_touchPreview;
    preview.onTapPet = [this] {
        m_life.tap(m_clock.now());
        // Asked after tap(), so the phrase tells what this tap led to, not the mood before it.
        onActed(m_life.attacking() ? EventPhrase::playfulPuff : EventPhrase::petTapped);
    };
    preview.onPickUp = [this] {
        m_life.pickUp();
        onChanged();
    };
    preview.onCarry = [this](double x) {
        m_life.carry(x);
        onChanged();
    };
    preview.onPutDown = [this] {
        m_life.putDown();
        onChanged();
    };
    preview.onStrokePet = [this] {
        m_life.pet();
        onActed(EventPhrase::petStroked);
    };
    preview.onDropTreat = [this](double x) {
        m_life.feed(x);
        // A null phrase still reports the action but gives the application nothing to record. The
        // Treat button, by contrast, passes a phrase and no position.
        onActed(nullptr);
    };
}

// --- Buttons -------------------------------------------------------------------------------------------

void TouchBarPet::feed()
{
    m_life.feed();
    onActed(EventPhrase::treatGiven);
}

void TouchBarPet::playTouchBar()
{
    m_life.play(false, true);
    onActed(EventPhrase::toyPlayStarted);
}

void TouchBarPet::calm()
{
    m_life.calm();
    onActed(EventPhrase::calmRequested);
}

void TouchBarPet::toggleSleep()
{
    if (m_life.sleeping())
        m_life.wake();
    else
        m_life.nap();
    // The button's title is not touched here; the next update() reads sleeping() and sets it.
    onActed(nullptr);
}

// The caller owns the returned item. The identifier is noted before it is checked, so
// touchItemsCreated() also lists requests that end in a null result.
std::unique_ptr<CustomTouchBarItem> TouchBarPet::makeItemForIdentifier(TouchBar&, const QString& identifier)
{
    m_touchItemsCreated.append(identifier);
    auto item = std::make_unique<CustomTouchBarItem>(identifier);
    if (identifier == sceneIdentifier) {
        // The width may shrink from 260 to 200 points when the bar is crowded, while the height is
        // fixed at 30 because both limits are the same.
        m_touchPreview->setMinimumSize(sceneMinimumWidth, sceneHeight);
        m_touchPreview->setMaximumSize(sceneWidth, sceneHeight);
        // Passed as a plain pointer, unlike the buttons, which are moved in: m_touchPreview keeps
        // the view, since update() draws into it whether or not an item shows it.
        item->setView(m_touchPreview.get());
        item->setVisibilityPriority(CustomTouchBarItem::priorityHigh);
    } else if (identifier == nextIdentifier) {
        auto button = makeButton(QString());
        button->setIcon(ballIcons().front());
        button->setIconSize(QSize(24, 24));
        button->setProperty("ballIcon", 0);
        m_shownBallIcon = -1; // the next frame brings every button to the box's state
        button->setToolTip(QStringLiteral("Open a box to meet the next cat"));
        button->setAccessibleName(QStringLiteral("Meet next cat"));
        connect(button.get(), &QPushButton::clicked, this, [this] { onNextCat(); });
        // Each next-cat item made adds an entry. The guarded pointer turns null when its button is
        // destroyed, so every loop over this list has to skip null entries.
        m_ballButtons.emplace_back(button.get());
        item->setView(std::move(button));
    } else if (identifier == feedIdentifier) {
        auto button = makeButton(QStringLiteral("Treat"));
        connect(button.get(), &QPushButton::clicked, this, &TouchBarPet::feed);
        item->setView(std::move(button));
    } else if (identifier == playIdentifier) {
        auto button = makeButton(QStringLiteral("Play"));
        connect(button.get(), &QPushButton::clicked, this, &TouchBarPet::playTouchBar);
        item->setView(std::move(button));
    } else if (identifier == calmIdentifier) {
        auto button = makeButton(QStringLiteral("Calm"));
        button->setToolTip(QStringLiteral("Take a quiet 30-second pause with your companion"));
        connect(button.get(), &QPushButton::clicked, this, &TouchBarPet::calm);
        item->setView(std::move(button));
    } else if (identifier == sleepIdentifier) {
        auto button = makeButton(m_life.sleeping() ? QStringLiteral("Wake") : QStringLiteral("Sleep"));
        connect(button.get(), &QPushButton::clicked, this, &TouchBarPet::toggleSleep);
        // Only the latest nap button is remembered, so that is the one update() retitles.
        m_napButton = button.get();
        item->setView(std::move(button));
    } else {
        return nullptr;
    }
    return item;
}

std::vector<QPushButton*> TouchBarPet::ballButtons() const
{
    std::vector<QPushButton*> buttons;
    for (const QPointer<QPushButton>& button : m_ballButtons) {
        if (button)
            buttons.push_back(button);
    }
    return buttons;
}

// All images are drawn on the first call and kept, so later calls return the same vector.
const std::vector<QIcon>& TouchBarPet::ballIcons()
{
    if (!m_ballIcons.empty())
        return m_ballIcons;
    m_ballIcons.reserve(ballIconCount);
    for (int i = 0; i < ballIconCount; ++i) {
        QPixmap pixmap;
        if (auto surface = DrawingSurface::create(ballIconPixels, ballIconPixels)) {
            // The cast to double matters: image 5 is opened 5 / 11, about 0.45, whereas integer
            // division would give 0 for every image but the last.
            BoxArt::draw(*surface, ballCenter, ballRadius, double(i) / (ballIconCount - 1), 1, 0);
            pixmap = QPixmap::fromImage(surface->takeImage());
            pixmap.setDevicePixelRatio(ballIconScale);
        }
        // Added even when no surface could be made, as an empty icon, so the vector has all 12
        // entries and any index update() computes stays valid.
        m_ballIcons.emplace_back(pixmap);
    }
    return m_ballIcons;
}

// Made on first use, by update() or checkVisibility(), whichever comes first. The title comes from
// m_companion; the picture is set only in update().
QPushButton& TouchBarPet::ensureTrayButton()
{
    if (!m_trayButton) {
        m_trayButton = std::make_unique<QPushButton>(trayTitle(m_companion));
        m_trayButton->setFocusPolicy(Qt::NoFocus);
        m_trayButton->setIconSize(QSize(32, 22));
        m_trayButton->setAccessibleName(QStringLiteral("Open Tumblefur"));
        m_trayButton->setToolTip(QStringLiteral("Choose another cat"));
        connect(m_trayButton.get(), &QPushButton::clicked, this, [this] { onShowRequested(); });
    }
    return *m_trayButton;
}

// --- Frames ----------------------------------------------------------------------------------------------

void TouchBarPet::step(double elapsed)
{
    // Time that passes while the scene is hidden or not requested is dropped, not saved up, so the
    // pet does not leap ahead when it returns.
    if (m_recovery.requested && touchBarSceneIsOnscreen())
        m_life.step(elapsed, true);
}

void TouchBarPet::catChanged(Companion companion)
{
    // Stored first, so a launcher that does not exist yet gets the right title when it is made.
    // Its picture follows in the next update().
    m_companion = companion;
    if (m_trayButton)
        m_trayButton->setText(trayTitle(companion));
    m_life.emerge();
}

void TouchBarPet::update(const Sprite& sprite, Companion companion, bool reduceMotion, bool selectionBlocked)
{
    LivingPetView& preview = *m_touchPreview;
    preview.updateFrame(sprite.frame(m_life, preview.gaitCyclesPerUnit(), preview.gaitClock), m_life,
                        companion, reduceMotion);

    if (m_napButton)
        m_napButton->setText(m_life.sleeping() ? QStringLiteral("Wake") : QStringLiteral("Sleep"));

    int iconIndex = 0;
    if (m_life.arriving()) {
        const double opening = m_life.reveal().opening() * (ballIconCount - 1);
        // Truncation picks the image: an opening of 0.5 gives 5.5 and so image 5, and only a full
        // 1.0 reaches image 11. The clamp keeps the index inside the vector.
        iconIndex = std::clamp(int(opening), 0, ballIconCount - 1);
    }
    // Setting an icon repaints a button: only when the box really changed.
    const bool boxChanged = iconIndex != m_shownBallIcon;
    m_shownBallIcon = iconIndex;
    for (const QPointer<QPushButton>& button : m_ballButtons) {
        if (!button)
            continue;
        if (boxChanged) {
            button->setIcon(ballIcons()[std::size_t(iconIndex)]);
            button->setProperty("ballIcon", iconIndex);
        }
        // Outside the check above, because selection can be blocked or freed while the box image
        // stays the same.
        button->setEnabled(!selectionBlocked);
    }

    QPushButton& tray = ensureTrayButton();
    // The optional starts empty and so differs from any index, which makes the first frame set the
    // picture.
    if (m_trayIconCompanion != companion.index()) {
        QPixmap icon = QPixmap::fromImage(sprite.icon);
        icon.setDevicePixelRatio(2);
        tray.setIcon(QIcon(icon));
        m_trayIconCompanion = companion.index();
    }
}

// --- Showing and hiding -----------------------------------------------------------------------------------

void TouchBarPet::show()
{
    // Only records the wish; presenting happens in checkVisibility().
    m_recovery.show();
}

void TouchBarPet::detachFallbackTouchBars()
{
    if (m_settingsWindow)
        m_attached.setWindowTouchBar(m_settingsWindow, nullptr);
    m_attached.setApplicationTouchBar(nullptr);
}

void TouchBarPet::hide()
{
    // Ends a carry in progress, since the scene may vanish under the finger before the view
    // reports a release.
    m_life.putDown();
    m_recovery.hide();
    m_pendingRecovery.cancel();
    m_presenter.minimize(m_petTouchBar.get());
    detachFallbackTouchBars();
}

void TouchBarPet::leaveControlStrip()
{
    m_presenter.hide(m_petTouchBar.get());
}

void TouchBarPet::quit()
{
    m_recovery.hide();
    m_pendingRecovery.cancel();
    leaveControlStrip();
}

void TouchBarPet::suspend()
{
    // Unlike hide(), this leaves the bar presented or attached as it is.
    m_life.putDown();
    m_recovery.suspend();
    m_pendingRecovery.cancel();
}

void TouchBarPet::resume()
{
    m_recovery.resume();
    scheduleRecovery(visibilityRecoveryDelay);
}

void TouchBarPet::frontAppChanged()
{
    // Must precede scheduling, which captures the recovery generation: a change of generation
    // afterwards would void the new check.
    m_recovery.contextChanged();
    scheduleRecovery(frontmostRecoveryDelay);
}

void TouchBarPet::stop()
{
    // Both wake-ups go first, so no later check can present the bar again after it is hidden.
    m_recoveryTimer.cancel();
    m_pendingRecovery.cancel();
    if (m_petTouchBar)
        m_presenter.hide(m_petTouchBar.get());
}

bool TouchBarPet::touchBarSceneIsOnscreen() const
{
    if (!m_sceneItem || !m_sceneItem->isVisible())
        return false;
    const QWidget* view = m_touchPreview.get();
    const QWidget* superview = view->parentWidget();
    if (!superview)
        return false;
    // Both rectangles are in the parent's coordinates. In a parent 200 wide, a view starting at
    // 190 still shows 10 and counts as on screen; one starting at 200 shows nothing.
    const QRect shown = view->geometry().intersected(superview->rect());
    return shown.width() >= 1 && shown.height() >= 1;
}

void TouchBarPet::scheduleRecovery(double delay)
{
    // At most one delayed check is pending, so a burst of events leads to a single check after the
    // last one. If the generation was 4 when scheduled and is 5 when it fires, the check is
    // skipped.
    m_pendingRecovery.cancel();
    const int generation = m_recovery.generation;
    // The wake-up belongs to this object, so it cannot fire once it is gone.
    m_pendingRecovery = m_clock.after(delay, [this, generation] {
        if (m_recovery.generation == generation)
            checkVisibility();
    });
}

void TouchBarPet::checkVisibility()
{
    const bool onscreen = touchBarSceneIsOnscreen();
    // Read before shouldPresent(), which may withdraw the request; the comparison at the end
    // depends on the old value.
    const bool wasRequested = m_recovery.requested;
    if (m_recovery.shouldPresent(onscreen, m_clock.now())) {
        // Clears what an earlier failed attempt attached, so the bar is not offered in two places
        // once the system shows it.
        detachFallbackTouchBars();
        bool presented = false;
        if (m_presenter.install(ensureTrayButton())) {
            // The item claims to be visible although the view is not on screen, so the stale
            // presentation is minimized before a new one is shown.
            if (m_sceneItem && m_sceneItem->isVisible() && !onscreen)
                m_presenter.minimize(m_petTouchBar.get());
            presented = m_presenter.show(*m_petTouchBar);
        }
        if (!presented) {
            // Without the system-wide presentation the bar shows at least while we are in front.
            if (m_settingsWindow)
                m_attached.setWindowTouchBar(m_settingsWindow, m_petTouchBar.get());
            m_attached.setApplicationTouchBar(m_petTouchBar.get());
        }
        // Also called when only the fallback was attached.
        onPresented();
        return;
    }
    // The request was withdrawn during this check, which is reported as the user closing the
    // scene. The next check starts without a request, so it is not reported again.
    if (wasRequested && !m_recovery.requested)
        onDismissed();
}
