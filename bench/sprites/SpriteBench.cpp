/*
 * Times the building of cat atlases from the bundle's generated artwork and the drawing of single
 * rig frames, and reports the memory one atlas's frames take. Each benchmark asks haveArt first
 * and returns if the artwork folder is absent, before it creates an atlas. The two build
 * benchmarks create atlases inside the timed loop; the other two create theirs beforehand, so
 * loading stays out of their times.
 */
#include "CatRig.h"
#include "SpriteAtlas.h"

#include <benchmark/benchmark.h>

#include <QDir>

namespace {

const QString resources = QStringLiteral(TUMBLEFUR_BUNDLE_DIR);

bool haveArt(benchmark::State& state)
{
    if (QDir(resources + "/CatSprites").exists())
        return true;
    state.SkipWithError("no generated CatSprites folder in the bundle; build the project first");
    return false;
}

// Decode, normalise, groom, 192 rig frames and the mirrors, for one cat.
void BM_BuildAtlas(benchmark::State& state)
{
    if (!haveArt(state))
        return;
    // The argument indexes allCases, so the DenseRange below must stay within its size: 0 to 6 for
    // seven cats.
    const Companion companion = Companion::allCases[std::size_t(state.range(0))];
    for (auto _ : state) {
        auto atlas = SpriteAtlas::create(companion, resources);
        if (!atlas) {
            state.SkipWithError(atlas.error().description().c_str());
            // SkipWithError does not leave the loop by itself, hence the return.
            return;
        }
        benchmark::DoNotOptimize(atlas);
    }
}
BENCHMARK(BM_BuildAtlas)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything the self-test builds: all seven atlases, one after another.
void BM_AllSevenAtlases(benchmark::State& state)
{
    if (!haveArt(state))
        return;
    for (auto _ : state) {
        // Each result is a temporary, destroyed before the next atlas is built.
        for (Companion companion : Companion::allCases)
            benchmark::DoNotOptimize(SpriteAtlas::create(companion, resources));
    }
}
BENCHMARK(BM_AllSevenAtlases)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RigFrame(benchmark::State& state)
{
    if (!haveArt(state))
        return;
    const auto atlas = SpriteAtlas::create(Companion::biscuit, resources);
    const auto rig = CatRig::create(atlas->originalSide.frames.front(), Companion::biscuit);
    double phase = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig->frame(phase, CatGait::Kind::run));
        // 1/64 is exact in binary, so no rounding error builds up. The phase is not wrapped here:
        // the 65th call passes 1.0.
        phase += 1.0 / 64;
    }
}
BENCHMARK(BM_RigFrame)->Unit(benchmark::kMicrosecond);

void BM_AtlasBytes(benchmark::State& state)
{
    if (!haveArt(state))
        return;
    const auto atlas = SpriteAtlas::create(Companion::biscuit, resources);
    for (auto _ : state) {
        // Frames shared between sequences (originalSide, and every left-facing sequence, which shows the
        // right-facing pictures mirrored) count once; frames drawn on demand count only once made.
        std::size_t bytes = 0;
        int frames = 0;
        for (const auto& [name, sequence] : atlas->sequences) {
            if (sequence.mirrored)
                continue;
            if (sequence.madeOnDemand()) {
                frames += int(sequence.framesMade());
                // Counts four bytes a pixel: 36,864 bytes a frame, so 64 made frames add
                // 2,359,296.
                bytes += sequence.framesMade() * 96 * 96 * 4;
                continue;
            }
            for (const QImage& frame : sequence.frames) {
                bytes += std::size_t(frame.sizeInBytes());
                ++frames;
            }
        }
        state.counters["frames"] = frames;
        state.counters["MB"] = double(bytes) / 1e6;
    }
}
BENCHMARK(BM_AtlasBytes)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
