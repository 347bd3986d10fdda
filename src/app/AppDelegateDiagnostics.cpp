// The diagnostics snapshot: collected from the controller's state at notable events, never per frame.
#include "AppDelegate.h"

#include "CustomTouchBarItem.h"
#include "DesktopPetController.h"
#include "DesktopPetPanel.h"
#include "LivingPetView.h"
#include "Screens.h"
#include "SettingsWindow.h"
#include "TouchBarPresenter.h"

#include <QApplication>
#include <QDateTime>

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// A view's frame in its superview, bottom-left origin.
QRectF frameInSuperview(const QWidget& view)
{
    const QRectF frame = view.geometry();
    const QWidget* superview = view.parentWidget();
    // With no superview there is no height to flip against, so the geometry is returned unchanged.
    if (!superview)
        return frame;
    // Qt counts y from the top. A view 30 high at y = 0 in a superview 40 high gets 40 - 0 - 30 =
    // 10.
    return QRectF(frame.x(), superview->height() - frame.y() - frame.height(), frame.width(), frame.height());
}

} // namespace

DiagnosticsReport AppDelegate::diagnosticsReport() const
{
    DiagnosticsReport report;
    report.version = m_environment.version.isEmpty() ? QStringLiteral("unknown") : m_environment.version;
    report.pid = QCoreApplication::applicationPid();
    const char* status = TFTouchBarDiagnostics();
    // The status may be null; the report then carries a fixed text instead.
    report.status = status ? QString::fromUtf8(status) : QStringLiteral("No status available");
    report.sceneFrame = frameInSuperview(*m_touchPreview);
    report.itemsCreated = m_touchItemsCreated;
    report.appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // No window yet counts as not visible.
    report.windowVisible = m_companionWindow && m_companionWindow->isVisible();
    report.desktopVisible = m_desktopPet->isVisible();
    report.desktopFrame = m_desktopPet->panelFrame();
    report.desktopPinned = m_desktopPet->pinned();
    report.desktopCatSize = m_desktopPet->size();
    report.propVisible = m_desktopPet->propPanel().isShown();
    report.displayMode = text(m_displayMode.rawValue());
    report.timestamp = QDateTime::currentDateTimeUtc();
    // This is what the item says of itself, while sceneOnscreen also requires the view to overlap
    // its superview. The two differ when the item counts as visible but its view lies out of
    // sight.
    report.sceneVisible = m_sceneItem && m_sceneItem->isVisible();
    report.sceneOnscreen = touchBarSceneIsOnscreen();
    const QWidget* superview = m_touchPreview->parentWidget();
    // Without a superview the container frame keeps its default value.
    report.sceneWindowAttached = superview != nullptr;
    if (superview)
        report.sceneContainerFrame = QRectF(QPointF(0, 0), QSizeF(superview->size()));
    report.requested = m_recovery.requested;
    report.suspended = m_recovery.suspended;
    report.recoveryAttempts = m_recovery.attempts;
    report.event = m_lastEvent;
    report.touchMood = text(PetLife::rawValue(m_life.mood()));
    report.desktopMood = text(PetLife::rawValue(m_desktopLife.mood()));
    report.touchPosition = m_life.position;
    report.desktopPosition = m_desktopLife.position;
    return report;
}

// Takes a fresh snapshot on each call, so callers set the last event and change the state first,
// as hideTouchBar does.
void AppDelegate::writeDiagnostics()
{
    // Failing to write changes nothing: the file is for people looking in, never read back.
    Diagnostics::write(m_environment.diagnosticsPath, diagnosticsReport().json());
}
