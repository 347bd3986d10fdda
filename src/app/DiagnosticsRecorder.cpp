/*
 * Gathers the state of both pets, the Touch Bar presentation and the settings window into one
 * report and writes it to the diagnostics file. The recorder holds references to what it reports
 * on and reads them afresh for each report, so the only state it keeps between writes is the last
 * event's phrase. Callers therefore note an event before they write.
 */
#include "DiagnosticsRecorder.h"

#include "AppSettings.h"
#include "BottomLeft.h"
#include "CustomTouchBarItem.h"
#include "DesktopPet.h"
#include "DesktopPetController.h"
#include "DesktopPetPanel.h"
#include "EventPhrase.h"
#include "LivingPetView.h"
#include "SettingsBinder.h"
#include "SettingsWindow.h"
#include "TouchBarPet.h"

#include <QApplication>
#include <QDateTime>

namespace {

// A view's frame in its superview, bottom-left origin.
QRectF frameInSuperview(const QWidget& view)
{
    const QRectF frame = view.geometry();
    const QWidget* superview = view.parentWidget();
    // Without a superview there is no height to flip against, so the geometry is returned as it
    // is. Otherwise, in a superview 30 high, a view at top 2 with height 20 ends up at y = 30 - 2
    // - 20 = 8.
    if (!superview)
        return frame;
    return BottomLeft::fromTopLeft(frame, superview->height());
}

} // namespace

// The last event starts as the launch phrase, so a report made before the first note() still
// carries one.
DiagnosticsRecorder::DiagnosticsRecorder(Clock& clock, QString path, QString version, Sources sources)
    : m_clock(clock), m_path(std::move(path)), m_version(std::move(version)), m_sources(sources),
      m_lastEvent(QString::fromUtf8(EventPhrase::launch))
{
}

DiagnosticsReport DiagnosticsRecorder::report() const
{
    const TouchBarPet& touchBar = m_sources.touchBar;
    const DesktopPetController& desktop = m_sources.desktop.controller();
    const SettingsWindow* window = m_sources.settings.window();
    const QWidget& scene = touchBar.touchPreview();

    DiagnosticsReport report;
    report.version = m_version.isEmpty() ? QStringLiteral("unknown") : m_version;
    report.pid = QCoreApplication::applicationPid();
    report.status = touchBar.presenter().status().value_or(QStringLiteral("No status available"));
    report.sceneFrame = frameInSuperview(scene);
    report.itemsCreated = touchBar.touchItemsCreated();
    report.appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // The window pointer may be null, which counts as not visible; the scene item below is treated
    // the same way.
    report.windowVisible = window && window->isVisible();
    report.desktopVisible = desktop.isVisible();
    report.desktopFrame = desktop.panelFrame();
    report.desktopPinned = desktop.pinned();
    report.desktopCatSize = desktop.size();
    report.propVisible = desktop.propPanel().isShown();
    report.displayMode = displayText(m_sources.displayMode.rawValue());
    report.timestamp = QDateTime::currentDateTimeUtc();
    report.sceneVisible = touchBar.sceneItem() && touchBar.sceneItem()->isVisible();
    report.sceneOnscreen = touchBar.touchBarSceneIsOnscreen();
    const QWidget* superview = scene.parentWidget();
    // Attached means only that the scene has a parent widget; whether it is on screen is reported
    // separately.
    report.sceneWindowAttached = superview != nullptr;
    // The container is given in its own coordinates, with its origin at 0, 0, the space that
    // sceneFrame is measured in.
    if (superview)
        report.sceneContainerFrame = QRectF(QPointF(0, 0), QSizeF(superview->size()));
    const TouchBarRecovery& recovery = touchBar.recovery();
    report.requested = recovery.requested;
    report.suspended = recovery.suspended;
    report.recoveryAttempts = recovery.attempts;
    report.event = m_lastEvent;
    report.touchMood = displayText(PetLife::rawValue(touchBar.life().mood()));
    report.desktopMood = displayText(PetLife::rawValue(m_sources.desktop.life().mood()));
    report.touchPosition = touchBar.life().position;
    report.desktopPosition = m_sources.desktop.life().position;
    return report;
}

void DiagnosticsRecorder::write()
{
    // Failing to write changes nothing: the file is for people looking in, never read back.
    (void)Diagnostics::write(m_path, report().json());
}

void DiagnosticsRecorder::writeNowAndSoon()
{
    write();
    // The later write builds a new report, so it also picks up state and events that changed
    // during the delay.
    m_secondWrite = m_clock.after(secondWriteDelay, [this] { write(); });
}
