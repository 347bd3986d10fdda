// One frame of the running program: both pets stepped, their frames chosen and both views updated, the
// buttons and launcher refreshed. Goal: at most 20 µs of our own code per tick. The CPU time is the
// whole process's, so work Qt hands to its painting threads counts too.
#include "AppDelegate.h"
#include "CustomTouchBarItem.h"
#include "DesktopPetController.h"
#include "FakeScreens.h"
#include "FakeSystemEvents.h"
#include "FakeTouchBarSystem.h"
#include "LivingPetView.h"
#include "ManualClock.h"
#include "MemorySettingsStore.h"
#include "TouchBarPresenter.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_TickBothPetsShown(benchmark::State& state)
{
    MemorySettingsStore settings;
    settings.values = {{"companionDisplay", "both"}};
    FakeScreens screens;
    screens.setSingleScreen(QRect(0, 0, 1280, 800));
    ManualClock clock(1000);
    FakeSystemEvents events;
    FakeTouchBarSystem touchBarSystem;
    TouchBarSystem::setCurrent(&touchBarSystem);
    AppDelegate app(AppEnvironment{
        .settings = settings,
        .screens = screens,
        .clock = clock,
        .systemEvents = events,
        .resources = QStringLiteral(TUMBLEFUR_BUNDLE_DIR),
        .diagnosticsPath = {},
        .version = {},
        .askForNickname = {},
        .alert = {},
        .terminate = {},
    });
    if (!app.applicationDidFinishLaunching()) {
        state.SkipWithError("the bundle's sprites did not load");
        return;
    }
    // The scene shown in a strip, as the virtual Touch Bar would show it.
    QWidget strip;
    app.touchPreview().setParent(&strip);
    app.touchPreview().setGeometry(0, 0, 260, 30);
    app.sceneItem()->setVisible(true);
    for (int i = 0; i < 200; ++i) // out of the box, living on
        clock.advance(1.0 / 60);

    double now = clock.now();
    for (auto _ : state) {
        now += 1.0 / 60;
        clock.setNow(now);
        app.tick();
    }
    app.sceneItem()->setVisible(false);
    app.touchPreview().setParent(nullptr);
    TouchBarSystem::setCurrent(nullptr);
    TFResetTouchBarPresenter();
}
BENCHMARK(BM_TickBothPetsShown)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
