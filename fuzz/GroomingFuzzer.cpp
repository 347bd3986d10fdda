// Fuzzes the grooming loader with fuzzed grooming pictures.
#include "Companion.h"
#include "FuzzBytes.h"
#include "FuzzPicture.h"
#include "FuzzResources.h"
#include "GroomingArtwork.h"
#include "SpriteAtlas.h"

#include <cstdint>
#include <cstdlib>

// Input: which cat (one byte), then a picture description (FuzzPicture) of the grooming sheet.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzResources::Folder folder;
    static const QString name = QStringLiteral("groom-coats-v1.png");

    FuzzBytes input(data, size);
    const Companion companion = Companion::allCases[input.u8() % Companion::allCases.size()];
    folder.write(name, FuzzPicture::file(input));

    const auto groom = GroomingArtwork::loadGroom(companion, folder.sprites());
    if (groom) {
        if (groom->frames.size() != 8 || groom->durations.size() != 8)
            std::abort();
        for (const QImage& frame : groom->frames) {
            if (frame.width() != SpriteAtlas::canvasSide || frame.height() != SpriteAtlas::canvasSide)
                std::abort();
        }
    }
    folder.restore(name);
    return 0;
}
