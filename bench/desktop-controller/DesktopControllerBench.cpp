#include "DesktopPetController.h"
#include "DesktopPetPanel.h"
#include "DesktopPetView.h"
#include "DesktopSurfaces.h"
#include "FakeScreens.h"
#include "ManualClock.h"
#include "MemorySettingsStore.h"
#include "PetLife.h"
#include "QtScreens.h"
#include "X11Connection.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>

#include "../AllocationCounter.h"

namespace {

// Two walking frames: a body and legs that swap, so the picture changes like a walk cycle's.
std::array<QImage, 2> walkFrames()
{
    std::array<QImage, 2> frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(24, 40, 48, 28, QColor(200, 120, 60));
        painter.fillRect(i == 0 ? 28 : 34, 68, 6, 16, QColor(160, 90, 40));
        painter.fillRect(i == 0 ? 62 : 56, 68, 6, 16, QColor(160, 90, 40));
        painter.fillRect(64, 28, 20, 20, QColor(200, 120, 60));
        frames[i] = image;
    }
    return frames;
}

struct Desk {
    Desk()
    {
        screens.setSingleScreen(QRect(0, 0, 1920, 1080));
        screens.pointer = QPointF(5, 5); // far from the cat
        controller.show();
    }
    MemorySettingsStore settings;
    FakeScreens screens;
    ManualClock clock;
    std::unique_ptr<X11Connection> x11 = X11Connection::create();
    std::unique_ptr<DesktopSurfaces> surfaces = DesktopSurfaces::create(x11.get());
    DesktopPetController controller{settings, screens, clock, *surfaces};
};

PetLife idle()
{
    PetLife life;
    life.setMood(PetLife::Mood::idle);
    life.message = {};
    life.messageUntil = 0;
    return life;
}

// The same picture at the same place every frame: what a resting cat costs.
void BM_UpdateUnchanged(benchmark::State& state)
{
    Desk desk;
    const QImage frame = walkFrames()[0];
    const PetLife life = idle();
    desk.controller.update(life, frame, Companion::biscuit, false);
    const long before = allocations;
    for (auto _ : state)
        desk.controller.update(life, frame, Companion::biscuit, false);
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_UpdateUnchanged);

// A walking cat: it moves a little every frame and its picture changes every sixth frame.
void BM_UpdateWalking(benchmark::State& state)
{
    Desk desk;
    const std::array<QImage, 2> frames = walkFrames();
    PetLife life = idle();
    life.setMood(PetLife::Mood::wandering);
    long frameNumber = 0;
    const long before = allocations;
    for (auto _ : state) {
        ++frameNumber;
        life = life.posedAt(life.time() + 1.0 / 60, life.poseTime() + 1.0 / 60);
        life.position = 0.2 + 0.6 * double(frameNumber % 600) / 600;
        desk.controller.update(life, frames[std::size_t(frameNumber / 6 % 2)], Companion::biscuit, false);
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_UpdateWalking);

// What each part of a walking frame costs: only the place changes, or only the picture.
void BM_UpdateMovingOnly(benchmark::State& state)
{
    Desk desk;
    const QImage frame = walkFrames()[0];
    PetLife life = idle();
    long frameNumber = 0;
    const long before = allocations;
    for (auto _ : state) {
        ++frameNumber;
        life.position = 0.2 + 0.6 * double(frameNumber % 600) / 600;
        desk.controller.update(life, frame, Companion::biscuit, false);
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_UpdateMovingOnly);

void BM_UpdatePictureOnly(benchmark::State& state)
{
    Desk desk;
    const std::array<QImage, 2> frames = walkFrames();
    PetLife life = idle();
    long frameNumber = 0;
    const long before = allocations;
    for (auto _ : state) {
        ++frameNumber;
        desk.controller.update(life, frames[std::size_t(frameNumber % 2)], Companion::biscuit, false);
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_UpdatePictureOnly);

// The same, with the posted repaint delivered each frame, as the event loop would.
void BM_UpdateWalkingAndPaint(benchmark::State& state)
{
    Desk desk;
    const std::array<QImage, 2> frames = walkFrames();
    PetLife life = idle();
    life.setMood(PetLife::Mood::wandering);
    long frameNumber = 0;
    const long before = allocations;
    for (auto _ : state) {
        ++frameNumber;
        life = life.posedAt(life.time() + 1.0 / 60, life.poseTime() + 1.0 / 60);
        life.position = 0.2 + 0.6 * double(frameNumber % 600) / 600;
        desk.controller.update(life, frames[std::size_t(frameNumber / 6 % 2)], Companion::biscuit, false);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_UpdateWalkingAndPaint);

// The pointer poll behind the per-frame click-through rule, on the real platform (a round trip to the
// X server under xcb).
void BM_QtPointerLocation(benchmark::State& state)
{
    const std::unique_ptr<X11Connection> x11 = X11Connection::create();
    QtScreens screens(x11.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(screens.pointerLocation());
}
BENCHMARK(BM_QtPointerLocation);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
