#include "AppDelegate.h"
#include "AttachedTouchBars.h"
#include "DesktopSurfaces.h"
#include "DesktopSystemEvents.h"
#include "Diagnostics.h"
#include "DisplayCheck.h"
#include "GnomeFullscreenWatcher.h"
#include "IniSettingsStore.h"
#include "KWinFullscreenWatcher.h"
#include "KeptClearWindow.h"
#include "NamingDialog.h"
#include "QtScreens.h"
#include "ResourceRoot.h"
#include "SelfTest.h"
#include "SingleInstance.h"
#include "SystemClock.h"
#include "TerminationSignals.h"
#include "TouchBar.h"
#include "VirtualTouchBar.h"
#include "X11Connection.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

void showAlert(const QString& message, const QString& informative)
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tumblefur"), message, QMessageBox::Ok);
    alert.setInformativeText(informative);
    alert.exec();
}

int run(int argc, char** argv)
{
    const DisplayCheck::Result display = DisplayCheck::prepare(argc, argv);
    if (display.outcome == DisplayCheck::Outcome::noDisplay) {
        std::fprintf(stderr,
                     "Tumblefur: %s; it needs %s "
                     "(tumblefur --self-test checks the cat artwork without a display).\n",
                     qPrintable(display.problem), qPrintable(display.needs));
        return 1;
    }

    QtScreens::configureEnvironment();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setOrganizationName(QStringLiteral("Tumblefur"));
    QApplication::setApplicationName(QStringLiteral("Tumblefur"));
    QApplication::setApplicationVersion(QStringLiteral(TUMBLEFUR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tumblefur"));

    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::primary:
        break;
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::unresponsive:
        std::fprintf(stderr, "Tumblefur: %s.\n", qPrintable(instance.problem()));
        return 1;
    case SingleInstance::Claim::unavailable:
        std::fprintf(stderr, "Tumblefur: running without the check for another running copy: %s.\n",
                     qPrintable(instance.problem()));
        break;
    }

    // The one X11 connection every X11 helper shares (none off X11); it outlives them all.
    const std::unique_ptr<X11Connection> x11 = X11Connection::create();
    // The floating desktop windows' link to the window system; it outlives every one of them.
    const std::unique_ptr<DesktopSurfaces> surfaces = DesktopSurfaces::create(x11.get());
    // X11 sees no Wayland-native window: in a Plasma session KWin tells of a fullscreen one, in a GNOME
    // session our extension of GNOME Shell does. Each stays silent without its compositor.
    std::optional<KWinFullscreenWatcher> kwinFullscreen;
    std::optional<GnomeFullscreenWatcher> gnomeFullscreen;
    if (x11) {
        kwinFullscreen.emplace(QDBusConnection::sessionBus());
        gnomeFullscreen.emplace(QDBusConnection::sessionBus());
        const auto feedSurfaces = [&surfaces](CompositorFullscreen& compositor) {
            compositor.onFullscreenChanged = [&surfaces](std::optional<QRect> frame) {
                surfaces->setForeignFullscreen(frame);
            };
        };
        feedSurfaces(*kwinFullscreen);
        feedSurfaces(*gnomeFullscreen);
    }
    // The bars our windows carry, and the stand-in for the Touch Bar hardware that shows them; both
    // outlive the controller, whose views the strip may host.
    AttachedTouchBars attachedTouchBars;
    VirtualTouchBar virtualTouchBar(attachedTouchBars, surfaces.get());

    IniSettingsStore settings;
    QtScreens screens(x11.get());
    // The desktop cat walks above the strip, as it does above a panel, so neither hides the other.
    const KeptClearWindow strip(virtualTouchBar.window(),
                                [&screens](std::optional<QRect> window) { screens.keepClearOf(window); });
    SystemClock clock;
    DesktopSystemEvents systemEvents(x11.get());
    const std::optional<QString> bundle = bundleResourceRoot();
    AppEnvironment environment{
        .settings = settings,
        .screens = screens,
        .clock = clock,
        .systemEvents = systemEvents,
        .surfaces = *surfaces,
        .touchBarSystem = virtualTouchBar,
        .attachedTouchBars = attachedTouchBars,
        .resources = bundle,
        .diagnosticsPath = Diagnostics::location(bundle),
        .version = QStringLiteral(TUMBLEFUR_VERSION),
        .askForNickname = [](const QString& nickname,
                             const QString& placeholder) { return askForNickname(nickname, placeholder); },
        .terminate =
            [] {
                // Before the main loop runs, quitting does nothing: a signal that comes while the launch
                // alert is up closes it, and the failed launch then ends the program.
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
                QCoreApplication::quit();
            },
        // A GNOME session on X11 shows X11 every window; only under XWayland is the extension needed.
        .missingExtension =
            [&gnomeFullscreen, xwayland = x11 && x11->xwayland()] {
                return xwayland && gnomeFullscreen && gnomeFullscreen->extensionMissing()
                           ? GnomeFullscreenWatcher::extensionUuid
                           : QString();
            },
    };
    AppDelegate delegate(environment);
    instance.onReopen = [&delegate] { delegate.applicationShouldHandleReopen(); };
    // Logout, kill, Ctrl+C and a closed terminal end the program the way Quit does.
    TerminationSignals terminationSignals([&delegate](int) { delegate.quit(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    if (const auto launched = delegate.applicationDidFinishLaunching(); !launched) {
        showAlert(launched.error().message, launched.error().informative);
        return 1;
    }
    application.exec();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TerminationSignals::ignoreBrokenPipes();
    // The program path counts too: any whole argument equal to the flag selects the self-test.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--self-test") == 0)
            return runSelfTest(bundleResourceRoot(), stdout, stderr);
    }
    return run(argc, argv);
}
