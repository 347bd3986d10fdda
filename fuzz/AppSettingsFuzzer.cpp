// Fuzzes the application controller's stored settings: a settings file's text as the controller reads it
// at construction and launch, followed by a short run that changes and saves every setting it owns.
// Everything outside the controller is a fake (one screen, a clock moved by hand, system events and a
// Touch Bar system that do nothing); the sprites are a valid folder painted in code.
#include "AppDelegate.h"
#include "AttachedTouchBars.h"
#include "Companion.h"
#include "CompanionDisplay.h"
#include "DesktopPetController.h"
#include "FakeScreens.h"
#include "FakeSystemEvents.h"
#include "FakeTouchBarSystem.h"
#include "FuzzResources.h"
#include "ManualClock.h"
#include "IniSettingsStore.h"
#include "QtDesktopSurface.h"
#include "SettingsKeys.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool knownCompanion(Companion companion)
{
    return std::ranges::find(Companion::allCases, companion) != Companion::allCases.end();
}

bool knownDisplay(CompanionDisplay display)
{
    return std::ranges::find(CompanionDisplay::allCases, display) != CompanionDisplay::allCases.end();
}

// What a fresh store over the same file reads back for the controller's keys (the cat only when it was
// chosen in this run: an unusable stored cat is left as it was).
void checkStored(const QString& path, const AppDelegate& app, bool catChosen)
{
    IniSettingsStore reread(path);
    if (catChosen)
        check(reread.readText(SettingsKeys::companion) == QString::fromUtf8(app.companion().rawValue()));
    check(reread.readText(SettingsKeys::companionDisplay) == QString::fromUtf8(app.displayMode().rawValue()));
    check(reread.readBool(SettingsKeys::economical) == app.economical());
    check(reread.readBool(SettingsKeys::gentleCheers) == app.life().gentleReminders);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    // Qt and fontconfig load fonts and build caches the first time each cat's text is laid out, and
    // keep them for the process: let that happen before the leak checks of the fuzzed runs.
    for (Companion companion : Companion::allCases) {
        const QByteArray settings =
            QByteArrayLiteral("[General]\ncompanionDisplay=both\ncompanion=") +
            QByteArray(companion.rawValue().data(), qsizetype(companion.rawValue().size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(settings.data()),
                               std::size_t(settings.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzResources::Folder resources;
    static QTemporaryDir dir;
    static int run = 0;
    // A new file each run: QSettings caches files by name.
    const QString path = dir.filePath(QStringLiteral("Tumblefur-%1.conf").arg(run++));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        FakeTouchBarSystem touchBarSystem;

        IniSettingsStore store(path);
        FakeScreens screens;
        screens.setSingleScreen(QRect(0, 0, 1280, 800));
        ManualClock clock{1000};
        FakeSystemEvents events;
        QtDesktopSurfaces surfaces;
        AttachedTouchBars attachedTouchBars;
        AppEnvironment environment{
            .settings = store,
            .screens = screens,
            .clock = clock,
            .systemEvents = events,
            .surfaces = surfaces,
            .touchBarSystem = touchBarSystem,
            .attachedTouchBars = attachedTouchBars,
            .resources = resources.root(),
            .diagnosticsPath = QString(),
            .version = QStringLiteral("1.0"),
            .askForNickname = [](const QString&, const QString&) { return std::optional<QString>(); },
            .terminate = [] {},
        };
        {
            AppDelegate app(environment);
            check(knownCompanion(app.companion()));
            check(knownDisplay(app.displayMode()));
            const bool storedEconomical = store.readBool(SettingsKeys::economical).value_or(false);
            check(app.economical() == storedEconomical);

            // Every cat's sprites are in the folder: whatever the file says, the launch succeeds.
            check(app.applicationDidFinishLaunching().has_value());
            check(app.life().gentleReminders == store.readBool(SettingsKeys::gentleCheers).value_or(true));
            check(!app.desktopLife().gentleReminders);
            const auto& desktop = app.desktopPet();
            check(desktop.size() >= DesktopPetMetrics::minimumSize &&
                  desktop.size() <= DesktopPetMetrics::maximumSize);
            check(app.frameInterval().has_value());

            // A few frames (each renders both pets): enough for the frame clock, short for the fuzzer.
            clock.advance(0.25);
            app.toggleEconomy();
            app.toggleReminders();
            const int next = (app.displayMode().index() + 1) % int(CompanionDisplay::allCases.size());
            app.selectDisplay(QString::fromUtf8(CompanionDisplay::allCases[std::size_t(next)].rawValue()));
            clock.advance(0.25);
            const bool catChosen = !app.selectionBlocked();
            app.nextPet();
            clock.advance(0.25);
            check(knownCompanion(app.companion()) && knownDisplay(app.displayMode()));
            checkStored(path, app, catChosen);
            app.applicationWillTerminate();
        }
    }
    QFile::remove(path);
    return 0;
}
