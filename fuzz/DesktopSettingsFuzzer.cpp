// Fuzzes the desktop pet's stored settings: a settings file's text as the desktop pet controller reads
// it at start-up, followed by a short use of what it read (show, one frame, a drag, a save).
#include "Companion.h"
#include "DesktopPetController.h"
#include "FakeScreens.h"
#include "ManualClock.h"
#include "PetLife.h"
#include "IniSettingsStore.h"
#include "QtDesktopSurface.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Each run writes the input to a fresh settings file, builds a desktop pet controller over it with
// two fake screens side by side, and aborts as soon as a value leaves its range or stops being
// finite. The position, size and travel checks come before the pet is shown, so they judge what
// was read from the file, not what later steps made of it. The store, screens, clock and surfaces
// are declared ahead of the controller, so they outlive it.
bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    static int run = 0;
    // A new file each run: QSettings caches files by name.
    const QString path = dir.filePath(QStringLiteral("Tumblefur-%1.conf").arg(run++));
    {
        // The inner block closes the file, and so flushes it, before the store opens the same
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        IniSettingsStore store(path);
        FakeScreens screens;
        screens.setScreens(
            {{1, QStringLiteral("LEFT"), QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 770)},
             {2, QStringLiteral("RIGHT"), QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1080)}});
        ManualClock clock;
        QtDesktopSurfaces surfaces;
        DesktopPetController controller(store, screens, clock, surfaces);

        const double position = controller.storedPosition();
        check(position >= DesktopPetMetrics::minimumPosition &&
              position <= DesktopPetMetrics::maximumPosition);
        check(controller.size() >= DesktopPetMetrics::minimumSize &&
              controller.size() <= DesktopPetMetrics::maximumSize);
        check(std::isfinite(controller.baseY()) && finite(controller.travelFrame()));
        check(controller.travelWidth() >= 1);

        PetLife life;
        life.settleNear(position);
        controller.show();
        controller.update(life, QImage(), Companion::biscuit, false);
        check(finite(controller.panelFrame()));
        controller.beginDrag();
        const double dragged = controller.drag(QPointF(1500, 400));
        check(std::isfinite(dragged));
        // The drag result has only been checked to be finite, so it is clamped before it is saved.
        controller.save(PetLife::clampPosition(dragged));
        controller.hide();
    }
    QFile::remove(path);
    return 0;
}
