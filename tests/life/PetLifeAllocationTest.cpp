// The life is stepped every frame for up to two pets: the step must never touch the heap. This program
// replaces the global allocation functions to count every allocation made while a step runs.

#include "LifeTestSupport.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
long allocations = 0;

void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Allocations made by `f`.
template <typename F> long allocationsIn(F&& f)
{
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations;
}

using Mood = PetLife::Mood;

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(PetLifeAllocation, TheCounterSeesAllocations)
{
    EXPECT_EQ(allocationsIn([] { delete new int(3); }), 1);
}

TEST(PetLifeAllocation, StepNeverAllocates)
{
    // Interactions between the steps take the pet through every mood and every branch of the step:
    // travel and arrival, every timer, the automatic nap, reminders.
    using Interaction = void (*)(PetLife&);
    const Interaction interactions[] = {
        [](PetLife&) {},
        [](PetLife& l) { l.emerge(); },
        [](PetLife& l) { l.feed(); },
        [](PetLife& l) { l.play(); },
        [](PetLife& l) { l.play(true, false); },
        [](PetLife& l) {
            for (int i = 0; i < 5; ++i)
                l.tap(l.time() + i * 0.1);
        },
        [](PetLife& l) { l.tap(l.time()); },
        [](PetLife& l) {
            for (int i = 0; i < 3; ++i)
                l.tap(l.time() + i * 0.1);
        },
        [](PetLife& l) { l.pet(); },
        [](PetLife& l) { l.calm(); },
        [](PetLife& l) { l.nap(); },
        [](PetLife& l) { l.pickUp(); },
        [](PetLife& l) { l.settleNear(0.3, 0.1, 5); },
        [](PetLife& l) { l.setWanderingEnabled(false); },
        [](PetLife& l) { l.setWanderingEnabled(true); },
    };
    PetLife life;
    int moodsSeen[PetLife::moodCount] = {};
    long stepAllocations = 0;
    for (int round = 0; round < 40; ++round) {
        for (const Interaction interact : interactions) {
            interact(life);
            stepAllocations += allocationsIn([&] {
                for (int i = 0; i < 600; ++i) {
                    life.step(i % 50 == 0 ? 0.5 : LifeTestSupport::frame, true);
                    ++moodsSeen[static_cast<int>(life.mood())];
                }
            });
        }
    }
    EXPECT_EQ(stepAllocations, 0);
    EXPECT_GT(life.reminderIndex(), 1); // reminders were handed out inside the counted steps
    for (int m = 0; m < PetLife::moodCount; ++m)
        EXPECT_GT(moodsSeen[m], 0) << PetLife::rawValue(static_cast<Mood>(m));
}

TEST(PetLifeAllocation, CopyingAndAskingTheLifeNeverAllocates)
{
    PetLife life;
    life.calm();
    LifeTestSupport::stepFor(life, 25);
    double sink = 0;
    EXPECT_EQ(allocationsIn([&] {
                  const PetLife copy = life;
                  sink += copy.spriteClock(0.72, 0.23, 12) + copy.stretch() + copy.hop() + copy.toyLift();
                  sink += copy.bubble()->size() + PetAnimations::name(copy.animationKey()).size() +
                          copy.description().size();
              }),
              0);
    EXPECT_GT(sink, 0);
}
