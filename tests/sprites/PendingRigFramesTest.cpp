/*
 * Checks the two-step making of a sprite, where six moving sequences are left out at first and put
 * into the atlas later, against Sprite::create(), which makes the whole sprite at once.
 * createDeferred() gives a sprite together with its pending frames: start() begins the drawing,
 * collect() polls for the result, and finish() returns with the sequences added to the atlas it is
 * given. The pending frames are not tied to one atlas, so the caller must pass that of the
 * matching cat. The tests cover equal output, polling, dropping or replacing unfinished work, and
 * equal failures.
 */
#include "PendingRigFrames.h"
#include "Sprite.h"
#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The sequences a deferred sprite starts without. The first test checks this both ways, these
// absent and the others present, so the list must change along with the set that is deferred.
constexpr PetAnimation rigAnimations[] = {PetAnimation::walkRight, PetAnimation::walkLeft,
                                          PetAnimation::runRight,  PetAnimation::runLeft,
                                          PetAnimation::playRight, PetAnimation::playLeft};

bool drawnByTheRig(PetAnimation animation)
{
    return std::ranges::find(rigAnimations, animation) != std::end(rigAnimations);
}

// Every sequence of `atlas` is the same as in `expected`, frame for frame and pixel for pixel.
void expectSameAtlas(const SpriteAtlas& atlas, const SpriteAtlas& expected)
{
    // Equal counts, together with the lookup of each expected animation below, also rule out extra
    // sequences in `atlas`.
    ASSERT_EQ(atlas.sequences.size(), expected.sequences.size());
    for (const auto& [animation, sequence] : expected.sequences) {
        SCOPED_TRACE(std::string(PetAnimations::name(animation)));
        const SpriteSequence* made = atlas.sequence(animation);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->durations, sequence.durations);
        // Checked before the loop so that k is a valid index on both sides.
        ASSERT_EQ(made->frameCount(), sequence.frameCount());
        for (std::size_t k = 0; k < sequence.frameCount(); ++k)
            ASSERT_EQ(made->frame(k), sequence.frame(k)) << "frame " << k;
    }
}

// A deferred sprite holds everything but the rig's six sequences; once its frames are drawn, whether on
// their own thread or on the caller's, it is the sprite create() makes.
TEST(PendingRigFrames, FinishedDeferredSpriteIsTheFullSprite)
{
    SpriteFixture fixture;
    for (Companion companion : {Companion::biscuit, Companion::dumpling}) {
        SCOPED_TRACE(std::string(companion.rawValue()));
        const auto full = Sprite::create(companion, fixture.root());
        ASSERT_TRUE(full) << full.error().description();
        for (const bool onItsThread : {true, false}) {
            auto deferred = Sprite::createDeferred(companion, fixture.root());
            ASSERT_TRUE(deferred) << deferred.error().description();
            Sprite& sprite = deferred->sprite;
            EXPECT_EQ(sprite.personality, full->personality);
            EXPECT_EQ(sprite.icon, full->icon);
            // Goes through the full sprite's sequences, since the deferred atlas cannot tell which
            // ones it lacks.
            for (const auto& [animation, sequence] : full->atlas.sequences)
                EXPECT_EQ(sprite.atlas.sequence(animation) != nullptr, !drawnByTheRig(animation))
                    << PetAnimations::name(animation);
            // With start() skipped, finish() must still deliver all six sequences.
            if (onItsThread)
                deferred->pending.start();
            deferred->pending.finish(sprite.atlas);
            expectSameAtlas(sprite.atlas, full->atlas);
        }
    }
}

TEST(PendingRigFrames, CollectNeverWaitsAndAddsTheFramesOnce)
{
    SpriteFixture fixture;
    auto deferred = Sprite::createDeferred(Companion::snow, fixture.root());
    ASSERT_TRUE(deferred);
    SpriteAtlas& atlas = deferred->sprite.atlas;
    EXPECT_FALSE(deferred->pending.collect(atlas)) << "not started: nothing drawn";
    EXPECT_FALSE(atlas.sequence(PetAnimation::walkRight));
    deferred->pending.start();
    // Bounds the polling: if the frames never come, the loop ends after a minute and the assertion
    // below it fails, instead of the test hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!deferred->pending.collect(atlas) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(atlas.sequence(PetAnimation::playLeft));
    // A copy, so it keeps the pixels first collected even if a later call were to replace the
    // atlas's frame.
    const QImage first = atlas.sequence(PetAnimation::walkRight)->frames.front();
    // Once the frames are in, collect() goes on answering true, so it can be polled again without
    // harm.
    EXPECT_TRUE(deferred->pending.collect(atlas));
    deferred->pending.finish(atlas); // nothing more to add
    EXPECT_EQ(atlas.sequence(PetAnimation::walkRight)->frames.front(), first);
    EXPECT_FALSE(first.isNull());
}

// Dropping frames still being drawn, or drawing over them with another cat's, stops the drawing safely.
TEST(PendingRigFrames, DroppingOrReplacingDrawingFramesIsSafe)
{
    SpriteFixture fixture;
    auto first = Sprite::createDeferred(Companion::biscuit, fixture.root());
    auto second = Sprite::createDeferred(Companion::mist, fixture.root());
    ASSERT_TRUE(first && second);
    {
        auto dropped = Sprite::createDeferred(Companion::sunny, fixture.root());
        ASSERT_TRUE(dropped);
        // The scope ends here, so the pending frames are destroyed while their drawing may still
        // be under way.
        dropped->pending.start();
    }
    first->pending.start();
    second->pending.start();
    // Biscuit's frames may still be in the making when mist's take their place.
    first->pending = std::move(second->pending);
    // first->pending now holds mist's frames, so they belong in the second sprite's atlas. The
    // comparison with a full mist sprite would show any of biscuit's that got through.
    first->pending.finish(second->sprite.atlas);
    const auto mist = Sprite::create(Companion::mist, fixture.root());
    ASSERT_TRUE(mist);
    expectSameAtlas(second->sprite.atlas, mist->atlas);
}

// Whatever makes create() refuse a cat makes createDeferred() refuse it, with the same failure.
TEST(PendingRigFrames, DeferredSpriteFailsExactlyWhenTheFullOneDoes)
{
    const Companion cat = Companion::biscuit;
    // Built from pointer and length, so the stem need not end in a null character.
    const QString sheet = QString::fromUtf8(cat.spriteStem().data(), qsizetype(cat.spriteStem().size()));
    const QString hug = QString::fromUtf8(cat.hugStem().data(), qsizetype(cat.hugStem().size()));
    const std::pair<const char*, QString> broken[] = {
        {"no sheet", sheet + ".png"},
        {"no frame table", sheet + ".json"},
        {"no hug sheet", hug + ".png"},
    };
    for (const auto& [name, file] : broken) {
        SCOPED_TRACE(name);
        // A new folder for each case, so that exactly one file is absent at a time.
        SpriteFixture fixture;
        fixture.remove(file);
        const auto full = Sprite::create(cat, fixture.root());
        const auto deferred = Sprite::createDeferred(cat, fixture.root());
        ASSERT_FALSE(full);
        ASSERT_FALSE(deferred);
        EXPECT_EQ(deferred.error(), full.error());
    }
    // Having no resource folder at all is a failure of its own, reported before any particular
    // file matters.
    const auto noRoot = Sprite::createDeferred(Companion::biscuit, std::nullopt);
    ASSERT_FALSE(noRoot);
    EXPECT_EQ(noRoot.error(), Failure::resourcesMissing());
}

} // namespace
