#include "DrawingSurface.h"
#include "PetScene.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "../AllocationCounter.h"

namespace {

QImage frame()
{
    QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(200, 120, 60));
    return image;
}

// An attacking pet just after the release: glow, burst, paw print, text and the fading frame.
PetLife busyLife()
{
    PetLife life;
    life.setMood(PetLife::Mood::attacking);
    life.treat = 0.7;
    return life.posedAt(life.time(), 1.2);
}

// Lays out and paints `life` again and again into a surface of a view's size; reports the heap
// allocations per frame.
void paintFrames(benchmark::State& state, bool compact, const PetLife& life)
{
    const PetSceneOptions options{.compact = compact, .reduceMotion = false};
    const QSizeF size = PetSceneLayout::metrics(compact).size;
    const PetSceneModel model{frame(), life, Companion::biscuit, std::nullopt};
    auto surface = DrawingSurface::create(int(size.width()), int(size.height()));
    const long before = allocations;
    for (auto _ : state) {
        surface->save();
        PetScene::drawScene(*surface, model, PetSceneLayout::of(size, model, options));
        surface->restore();
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(state.iterations());
}

// The same pet idling, with no text: what every ordinary tick paints.
PetLife idleLife()
{
    PetLife life;
    life.messageUntil = 0;
    return life;
}

void BM_PaintCompact(benchmark::State& state)
{
    paintFrames(state, true, busyLife());
}
void BM_PaintRegular(benchmark::State& state)
{
    paintFrames(state, false, busyLife());
}
void BM_PaintCompactIdle(benchmark::State& state)
{
    paintFrames(state, true, idleLife());
}
BENCHMARK(BM_PaintCompact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintRegular)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintCompactIdle)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
