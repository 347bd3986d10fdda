#include "DesktopPetView.h"
#include "DrawingSurface.h"
#include "FakeScreens.h"
#include "ManualClock.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <array>

#include "../AllocationCounter.h"

namespace {

// Four walk-like frames: a body whose legs move.
std::array<QImage, 4> walkFrames()
{
    std::array<QImage, 4> frames;
    for (int i = 0; i < 4; ++i) {
        QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 40; y < 70; ++y)
            for (int x = 20; x < 76; ++x)
                image.setPixelColor(x, y, QColor(200, 120, 60));
        // Neighbouring legs shift by 3 pixels in turn: frame 0 has them at x = 24, 41, 52 and 69,
        // frame 1 at 27, 38, 55 and 66. Frames 2 and 3 repeat those pixels in images of their own.
        for (int leg = 0; leg < 4; ++leg)
            for (int y = 70; y < 86; ++y)
                image.setPixelColor(24 + 14 * leg + ((i + leg) % 2) * 3, y, QColor(90, 50, 30));
        frames[std::size_t(i)] = image;
    }
    return frames;
}

PetLife walkingLife()
{
    PetLife life;
    life.setMood(PetLife::Mood::wandering);
    life.messageUntil = 0;
    return life;
}

// The view is built from the clock and the screens, so it must stay declared after them.
struct Fixture {
    ManualClock clock;
    FakeScreens screens;
    DesktopPetView view{clock, screens};
};

// A walking cat: a new gait frame every fourth frame, as at 60 frames a second with 15 gait frames.
void walk(benchmark::State& state, PetLife life)
{
    Fixture f;
    const auto frames = walkFrames();
    long frame = 0;
    f.view.updateFrame(frames[0], life, Companion::biscuit, false);
    const long before = allocations;
    for (auto _ : state) {
        life = life.posedAt(life.time() + 1.0 / 60, life.poseTime() + 1.0 / 60);
        f.view.updateFrame(frames[std::size_t(frame / 4 % 4)], life, Companion::biscuit, false);
        ++frame;
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}

void BM_ViewFrameWalking(benchmark::State& state)
{
    walk(state, walkingLife());
}
BENCHMARK(BM_ViewFrameWalking);

// The walking cat with its greeting in a bubble above it, as in the first seconds after launch.
void BM_ViewFrameTalking(benchmark::State& state)
{
    PetLife life = walkingLife();
    life.messageUntil = 1e9;
    if (!life.bubble())
        state.SkipWithError("no bubble shows");
    walk(state, life);
}
BENCHMARK(BM_ViewFrameTalking);

// A sleeping cat at 8 frames a second: the same picture, breathing, with its letters drifting up.
void BM_ViewFrameSleeping(benchmark::State& state)
{
    Fixture f;
    const auto frames = walkFrames();
    PetLife life;
    life.setMood(PetLife::Mood::sleeping);
    life.messageUntil = 0;
    f.view.updateFrame(frames[0], life, Companion::biscuit, false);
    const long before = allocations;
    for (auto _ : state) {
        life = life.posedAt(life.time() + 1.0 / 8, life.poseTime() + 1.0 / 8);
        f.view.updateFrame(frames[0], life, Companion::biscuit, false);
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_ViewFrameSleeping);

// A cat whose picture does not change: nothing to repaint.
void BM_ViewFrameUnchanged(benchmark::State& state)
{
    Fixture f;
    const auto frames = walkFrames();
    PetLife life;
    life.messageUntil = 0;
    f.view.updateFrame(frames[0], life, Companion::biscuit, false);
    const long before = allocations;
    for (auto _ : state)
        f.view.updateFrame(frames[0], life, Companion::biscuit, false);
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_ViewFrameUnchanged);

// The whole view drawn into a surface, as draw() does for a paint.
void BM_ViewDraw(benchmark::State& state)
{
    Fixture f;
    const auto frames = walkFrames();
    f.view.updateFrame(frames[0], walkingLife(), Companion::biscuit, false);
    auto surface = DrawingSurface::create(DesktopPetMetrics::panelWidth, DesktopPetMetrics::panelHeight);
    const long before = allocations;
    for (auto _ : state)
        f.view.draw(*surface);
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_ViewDraw);

// The hit test on a cached frame, at points spread over the cat's rect.
void BM_ContainsPetCached(benchmark::State& state)
{
    Fixture f;
    const auto frames = walkFrames();
    f.view.updateFrame(frames[0], walkingLife(), Companion::biscuit, false);
    const QRectF r = f.view.petRect();
    std::array<QPointF, 64> points;
    // An 8 × 8 grid: point 10 is column 2, row 1, a quarter across and an eighth down. The last
    // point lies at 7/8 both ways.
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] =
            QPointF(r.left() + r.width() * double(i % 8) / 8, r.top() + r.height() * double(i / 8) / 8);
    // One test before the count, so first-time work for this frame is not charged to the loop.
    f.view.containsPet(points[0]);
    std::size_t i = 0;
    const long before = allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.view.containsPet(points[i++ % points.size()]));
    }
    state.counters["allocs/test"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(BM_ContainsPetCached);

} // namespace

int main(int argc, char** argv)
{
    // QApplication reads this variable when it is made, so the default has to be set first; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
