// Cost of one simulation step over a realistic mix of moods: walking, running and playing pets, timed
// poses, calm pauses, sleeping and carried pets, as the frame clock sees them for two lives per tick.

#include "PetLife.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr double frame = 1.0 / 60.0; // s

// A life `warmUp` seconds after `start` was applied to it.
template <typename F> PetLife prepared(F start, double warmUp, double position = 0.45)
{
    PetLife life;
    life.position = position;
    life.emerge();
    for (double t = 0; t < 2; t += frame)
        life.step(frame, true);
    start(life);
    for (double t = 0; t < warmUp; t += frame)
        life.step(frame, true);
    return life;
}

std::vector<PetLife> moodMix()
{
    std::vector<PetLife> lives;
    for (int i = 0; i < 4; ++i) {
        const double at = 0.2 + 0.15 * i;
        lives.push_back(prepared([](PetLife&) {}, 1 + i * 3.1, at));                     // idle, wandering
        lives.push_back(prepared([](PetLife& l) { l.feed(); }, 0.3 + i * 0.4, at));      // chasing
        lives.push_back(prepared([](PetLife& l) { l.play(); }, 0.9 + i * 0.2, at));      // playChasing
        lives.push_back(prepared([](PetLife& l) { l.play(true, false); }, 1.0 + i, at)); // pounce, bat
        lives.push_back(prepared([](PetLife& l) { l.calm(); }, 5.0 * i, at));            // calming
        lives.push_back(prepared([](PetLife& l) { l.nap(); }, 1, at));                   // sleeping
        lives.push_back(prepared([](PetLife& l) { l.pet(); }, 0.5 * i, at));             // petted
        lives.push_back(prepared(
            [](PetLife& l) {
                l.settleNear(0.5, 0.045, 90);
                l.setMood(PetLife::Mood::grooming);
            },
            i * 0.7, at));
    }
    return lives;
}

// One step per iteration, taking the lives in turn as the frame clock does.
void BM_PetLifeStep(benchmark::State& state)
{
    const std::vector<PetLife> mix = moodMix();
    std::vector<PetLife> lives = mix;
    std::size_t next = 0;
    int ticks = 0;
    for (auto _ : state) {
        PetLife& life = lives[next];
        life.step(frame, true);
        benchmark::DoNotOptimize(life);
        if (++next == lives.size()) {
            next = 0;
            if (++ticks == 240) { // keep the mix from drifting toward idle pets
                ticks = 0;
                std::copy(mix.begin(), mix.end(), lives.begin());
            }
        }
    }
}
BENCHMARK(BM_PetLifeStep);

// The queries a view and the painter ask every frame.
void BM_PetLifeFrameQueries(benchmark::State& state)
{
    const std::vector<PetLife> lives = moodMix();
    std::size_t i = 0;
    for (auto _ : state) {
        const PetLife& life = lives[i++ % lives.size()];
        benchmark::DoNotOptimize(life.animationKey());
        benchmark::DoNotOptimize(life.spriteClock(0.72, 0.23, 12));
        benchmark::DoNotOptimize(life.stretch());
        benchmark::DoNotOptimize(life.hop());
        benchmark::DoNotOptimize(life.bubble());
    }
}
BENCHMARK(BM_PetLifeFrameQueries);

} // namespace

BENCHMARK_MAIN();
