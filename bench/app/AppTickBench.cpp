// One frame of the running program: both pets stepped, their frames chosen and both views updated, the
// buttons and launcher refreshed. Goal: at most 20 µs of our own code per tick. The CPU time is the
// whole process's, so work Qt hands to its painting threads counts too. And one low-power frame of the
// desktop cat alone, warm and after other work has emptied the caches, as it has between two frames.
#include "AppDelegate.h"
#include "AttachedTouchBars.h"
#include "CustomTouchBarItem.h"
#include "DesktopPetController.h"
#include "DesktopSurfaces.h"
#include "FakeScreens.h"
#include "FakeSystemEvents.h"
#include "FakeTouchBarSystem.h"
#include "LivingPetView.h"
#include "ManualClock.h"
#include "MemorySettingsStore.h"
#include "X11Connection.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The program launched with both pets shown (the scene in a strip, as the virtual Touch Bar shows it), or
// with the given settings.
struct BothPetsShown {
    QHash<QString, QVariant> values;
    MemorySettingsStore settings;
    FakeScreens screens;
    ManualClock clock{1000};
    FakeSystemEvents events;
    std::unique_ptr<X11Connection> x11 = X11Connection::create();
    std::unique_ptr<DesktopSurfaces> surfaces = DesktopSurfaces::create(x11.get());
    AttachedTouchBars attachedTouchBars;
    FakeTouchBarSystem touchBarSystem;
    bool prepared = prepare(); // before the controller, which reads the settings as it is made
    AppDelegate app;
    QWidget strip;
    bool launched = false;

    explicit BothPetsShown(QHash<QString, QVariant> chosen = {{QStringLiteral("companionDisplay"),
                                                               QStringLiteral("both")}})
        : values(std::move(chosen)), app(AppEnvironment{
                                         .settings = settings,
                                         .screens = screens,
                                         .clock = clock,
                                         .systemEvents = events,
                                         .surfaces = *surfaces,
                                         .touchBarSystem = touchBarSystem,
                                         .attachedTouchBars = attachedTouchBars,
                                         .resources = QStringLiteral(TUMBLEFUR_BUNDLE_DIR),
                                         .diagnosticsPath = {},
                                         .version = {},
                                         .askForNickname = {},
                                         .terminate = {},
                                     })
    {
        launched = app.applicationDidFinishLaunching().has_value();
        if (!launched)
            return;
        app.touchBarPet().touchPreview().setParent(&strip);
        app.touchBarPet().touchPreview().setGeometry(0, 0, 260, 30);
        app.touchBarPet().sceneItem()->setVisible(true);
    }

    bool prepare()
    {
        settings.values = values;
        screens.setSingleScreen(QRect(0, 0, 1280, 800));
        return true;
    }

    ~BothPetsShown()
    {
        if (launched) {
            app.touchBarPet().sceneItem()->setVisible(false);
            app.touchBarPet().touchPreview().setParent(nullptr);
        }
    }
};

void BM_TickBothPetsShown(benchmark::State& state)
{
    BothPetsShown shown;
    if (!shown.launched) {
        state.SkipWithError("the bundle's sprites did not load");
        return;
    }
    AppDelegate& app = shown.app;
    ManualClock& clock = shown.clock;
    for (int i = 0; i < 200; ++i) // out of the box, living on
        clock.advance(1.0 / 60);

    double now = clock.now();
    for (auto _ : state) {
        now += 1.0 / 60;
        clock.setNow(now);
        app.tick();
    }
}
BENCHMARK(BM_TickBothPetsShown)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->MeasureProcessCPUTime();

// The desktop cat alone in low power, a frame each 1/8 s; before each, the argument's MB of other memory
// are walked, untimed (0: the caches stay warm). In the running program other processes run in those
// 125 ms, so its frames cost what the emptied case shows.
void BM_TickLowPowerAfterOtherWork(benchmark::State& state)
{
    BothPetsShown shown({{QStringLiteral("companionDisplay"), QStringLiteral("desktop")},
                         {QStringLiteral("economical"), true}});
    if (!shown.launched) {
        state.SkipWithError("the bundle's sprites did not load");
        return;
    }
    AppDelegate& app = shown.app;
    ManualClock& clock = shown.clock;
    double now = clock.now();
    for (int i = 0; i < 50; ++i) { // out of the box, living on
        now += 1.0 / 8;
        clock.setNow(now);
        app.tick();
    }
    std::vector<std::uint64_t> other(std::size_t(state.range(0)) << 17);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < other.size(); i += 8) // a word of each 64-byte line
            sum += ++other[i];
        state.ResumeTiming();
        now += 1.0 / 8;
        clock.setNow(now);
        app.tick();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TickLowPowerAfterOtherWork)->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Choosing another cat while both pets are shown: the time selectPet holds up the frames (goal: at most
// 50 ms), and the longest tick in the two seconds after (the box opens; gait frames still being made).
void BM_ChooseAnotherCat(benchmark::State& state)
{
    BothPetsShown shown;
    if (!shown.launched) {
        state.SkipWithError("the bundle's sprites did not load");
        return;
    }
    AppDelegate& app = shown.app;
    ManualClock& clock = shown.clock;
    // Ticks at the frame clock's pace in real time, so the frames drawn on their own thread have the
    // time they would have in the running program.
    const auto liveFor = [&](double seconds, double& worstTick) {
        using Clock = std::chrono::steady_clock;
        const auto frame = std::chrono::microseconds(16667);
        auto due = Clock::now();
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            std::this_thread::sleep_until(due);
            due += frame;
            const auto start = Clock::now();
            clock.advance(1.0 / 60);
            worstTick = std::max(worstTick, std::chrono::duration<double>(Clock::now() - start).count());
        }
    };
    double ignored = 0;
    liveFor(3, ignored); // out of the box, living on

    const QString cats[] = {QStringLiteral("midnight"), QStringLiteral("biscuit")};
    std::size_t next = 0;
    double worstTick = 0;
    for (auto _ : state) {
        app.selectPet(cats[next]);
        state.PauseTiming();
        if (app.companion().rawValue() != cats[next].toStdString())
            state.SkipWithError("the choice was refused");
        next = 1 - next;
        liveFor(2, worstTick); // the box opens and the cat lives a little
        state.ResumeTiming();
    }
    state.counters["worstTickMs"] = worstTick * 1000;
}
BENCHMARK(BM_ChooseAnotherCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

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
