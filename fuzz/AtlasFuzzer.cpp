// Fuzzes the whole atlas load: one cat's main or hug sheet and its frame table are replaced by fuzzed
// ones in an otherwise valid resource folder.
#include "Companion.h"
#include "FuzzBytes.h"
#include "FuzzPicture.h"
#include "FuzzResources.h"
#include "SpriteAtlas.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What every atlas that loads must hold, whatever files it came from.
void checkAtlas(const SpriteAtlas& atlas)
{
    if (atlas.sequences.size() != 14)
        std::abort();
    // Frames drawn on demand are made here too, and not kept.
    for (const auto& [name, sequence] : atlas.sequences) {
        if (sequence.frameCount() == 0 || sequence.frameCount() != sequence.durations.size())
            std::abort();
        for (std::size_t i = 0; i < sequence.frameCount(); ++i) {
            const QImage frame = sequence.frameUnkept(i);
            if (frame.width() != SpriteAtlas::canvasSide || frame.height() != SpriteAtlas::canvasSide)
                std::abort();
        }
    }
}

} // namespace

// Input: a selector byte (bit 0: hug sheet instead of the main sheet; the rest: which cat), a picture
// description (FuzzPicture), then the frame table's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzResources::Folder folder;

    FuzzBytes input(data, size);
    const std::uint8_t selector = input.u8();
    const Companion companion = Companion::allCases[(selector >> 1) % Companion::allCases.size()];
    const QString stem = fromView((selector & 1) ? companion.hugStem() : companion.spriteStem());
    const QString sheet = stem + QStringLiteral(".png");
    const QString table = stem + QStringLiteral(".json");

    folder.write(sheet, FuzzPicture::file(input));
    const auto rest = input.rest();
    folder.write(table, QByteArray(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size())));

    const auto atlas = SpriteAtlas::create(companion, folder.root());
    if (atlas)
        checkAtlas(*atlas);

    folder.restore(sheet);
    folder.restore(table);
    return 0;
}
