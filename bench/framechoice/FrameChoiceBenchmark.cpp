// Cost of choosing a pet's frame and updating its cross-fade, once per view per tick, on the real cat
// artwork when the bundle has been built (a synthetic atlas of 96 × 96 frames otherwise).

#include "PetLife.h"
#include "Sprite.h"
#include "SpriteTransition.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QDir>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double frame = 1.0 / 60.0; // s
constexpr double gaitCycles = 12;    // cycles per unit of travel

Sprite syntheticSprite()
{
    Sprite sprite;
    sprite.personality = 0.23;
    for (PetAnimation key : PetAnimations::allCases) {
        const bool gait = key != PetAnimation::carry && PetAnimations::movesBodily(key);
        const int count = gait ? 64 : 6;
        SpriteSequence sequence;
        for (int i = 0; i < count; ++i) {
            QImage image(96, 96, QImage::Format_RGBA8888_Premultiplied);
            image.fill(QColor(40 + i, 80, 120));
            sequence.frames.push_back(image);
            sequence.durations.push_back(gait ? 1.0 / 64 : 0.12);
        }
        sprite.atlas.sequences[key] = sequence;
    }
    return sprite;
}

const Sprite& benchSprite()
{
    static const Sprite sprite = [] {
        if (QDir(QStringLiteral(TUMBLEFUR_BUNDLE_DIR "/CatSprites")).exists()) {
            auto loaded = Sprite::create(Companion::biscuit, QStringLiteral(TUMBLEFUR_BUNDLE_DIR));
            if (loaded) {
                std::fprintf(stderr, "frame choice on the generated artwork of biscuit\n");
                return *loaded;
            }
        }
        std::fprintf(stderr, "frame choice on a synthetic atlas\n");
        return syntheticSprite();
    }();
    return sprite;
}

// A minute of a lived life, one snapshot per frame: idling, wandering, a treat, play, taps, a calm pause.
std::vector<PetLife> recordedLife()
{
    std::vector<PetLife> frames;
    PetLife life;
    life.emerge();
    auto live = [&](double seconds) {
        for (double t = 0; t < seconds; t += frame) {
            life.step(frame, true);
            frames.push_back(life);
        }
    };
    live(8);
    life.feed();
    live(8);
    life.play();
    live(6);
    life.tap(100), life.tap(100.2);
    live(3);
    life.pet();
    live(6);
    life.calm();
    live(10);
    life.pickUp();
    live(2);
    life.putDown();
    live(15);
    return frames;
}

std::optional<double> gaitPhase(const PetLife& life)
{
    if (!life.moving())
        return std::nullopt;
    const double cycles = life.gaitPhase / 12 * gaitCycles;
    return cycles - std::floor(cycles);
}

void BM_SpriteImage(benchmark::State& state)
{
    const Sprite& sprite = benchSprite();
    const std::vector<PetLife> lives = recordedLife();
    std::size_t i = 0;
    for (auto _ : state) {
        const PetLife& life = lives[i];
        benchmark::DoNotOptimize(sprite.image(life, gaitCycles, gaitPhase(life)));
        if (++i == lives.size())
            i = 0;
    }
}
BENCHMARK(BM_SpriteImage);

// A view's tick over the recorded minute: frame choice, the transition update and, when
// `render` is set, the picture to draw.
void tick(benchmark::State& state, bool render)
{
    const Sprite& sprite = benchSprite();
    const std::vector<PetLife> lives = recordedLife();
    SpriteTransition transition;
    std::size_t i = 0;
    double time = 0;
    for (auto _ : state) {
        const PetLife& life = lives[i];
        const SpriteFrame image = sprite.image(life, gaitCycles, gaitPhase(life));
        transition.update(image, {Companion::biscuit, life.animationKey()}, time, true);
        if (render)
            benchmark::DoNotOptimize(transition.rendered(time));
        else
            benchmark::DoNotOptimize(transition);
        time += frame;
        if (++i == lives.size())
            i = 0;
    }
}

// The whole per-frame work of a view but drawing. Key changes (a dozen in the recorded minute) start a
// fade and pay for one mixed picture.
void BM_FrameChoiceAndTransition(benchmark::State& state)
{
    tick(state, false);
}
BENCHMARK(BM_FrameChoiceAndTransition);

// As a view ticks: the above, then the picture to draw. Fading frames (about 3 % of the recorded
// minute) pay for a mixed picture each.
void BM_FrameChoiceTransitionAndRendered(benchmark::State& state)
{
    tick(state, true);
}
BENCHMARK(BM_FrameChoiceTransitionAndRendered);

// Drawing during a fade: one mixed 96 × 96 picture per tick for 0.16 s after a key change.
void BM_TransitionRenderedWhileFading(benchmark::State& state)
{
    const Sprite& sprite = benchSprite();
    const QImage idle = sprite.atlas.sequence(PetAnimation::idleFront)->frames.front();
    const QImage eat = sprite.atlas.sequence(PetAnimation::eat)->frames.front();
    SpriteTransition transition;
    transition.update(idle, {Companion::biscuit, PetAnimation::idleFront}, 0, true);
    transition.update(eat, {Companion::biscuit, PetAnimation::eat}, 1, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(transition.rendered(1.08));
}
BENCHMARK(BM_TransitionRenderedWhileFading);

} // namespace

BENCHMARK_MAIN();
