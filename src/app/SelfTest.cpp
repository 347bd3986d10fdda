#include "SelfTest.h"

#include "Failure.h"
#include "GroomingArtwork.h"
#include "SpriteAtlas.h"

#include <expected>
#include <malloc.h>
#include <string>

namespace {

// Every sequence has one duration per frame and every frame is exactly canvas-sized; frames drawn as they
// are first shown are drawn here one at a time and not kept.
std::expected<void, Failure> validate(const SpriteAtlas& atlas)
{
    const Failure invalidFrame = Failure::frameRejected();
    const int width = int(atlas.size.width());
    const int height = int(atlas.size.height());
    for (const auto& [name, sequence] : atlas.sequences) {
        if (sequence.frameCount() != sequence.durations.size())
            return std::unexpected(invalidFrame);
        for (std::size_t k = 0; k < sequence.frameCount(); ++k) {
            const QImage frame = sequence.frameUnkept(k);
            if (frame.width() != width || frame.height() != height)
                return std::unexpected(invalidFrame);
        }
    }
    return {};
}

} // namespace

int runSelfTest(const std::optional<QString>& resources, std::FILE* out, std::FILE* err)
{
    const auto fail = [err](const Failure& failure) {
        std::fprintf(err, "Sprite validation failed: %s\n", failure.description().c_str());
        return 1;
    };
    if (!resources)
        return fail(Failure::resourcesMissing());

    // Each cat's atlas reuses the memory of the one before instead of the heap giving it back to the
    // system and faulting it in afresh (a few thousand page faults per cat).
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    const GroomingArtwork::SharedSheet groomingSheet; // one picture serves all seven cats
    for (Companion companion : Companion::allCases) {
        // Each atlas is dropped before the next cat is loaded.
        const auto atlas = SpriteAtlas::create(companion, *resources);
        if (!atlas)
            return fail(atlas.error());
        if (const auto valid = validate(*atlas); !valid)
            return fail(valid.error());
        const std::string name(companion.name());
        std::fprintf(out, "PASS %s: directional walk/idle + pet/eat/sleep/hug; fixed %d\u00d7%d canvas\n",
                     name.c_str(), int(atlas->size.width()), int(atlas->size.height()));
        std::fflush(out);
    }
    return 0;
}
