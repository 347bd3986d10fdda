// Writes the fuzzers' starting corpora: a few valid inputs and a few typical broken ones, so no binary
// seed is ever committed. Usage: tumblefur-fuzz-seeds CORPUS_ROOT (one sub-folder per fuzzer).
#include "FuzzPicture.h"
#include "FuzzResources.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using Seeds = std::vector<std::pair<const char*, QByteArray>>;

// CRC-32 as PNG chunks use it.
std::uint32_t crc32(const QByteArray& bytes)
{
    // The register starts as all ones and is inverted at the end, as the PNG standard requires.
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        // Bits go through lowest first, hence the reflected polynomial. 0u - (crc & 1u) is all
        // ones when the low bit is set and zero otherwise, so the polynomial is applied without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Highest byte first, as PNG stores numbers and unlike the u16 fields of a picture description: 13
// becomes 00 00 00 0d.
void putU32(QByteArray& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

// A PNG whose header, checksum included, claims `width` × `height` RGBA pixels, followed by no pixels.
QByteArray claimedPng(std::uint32_t width, std::uint32_t height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk begins with its type because the checksum covers type and data, but not the length
    // in front of them.
    QByteArray chunk("IHDR");
    putU32(chunk, width);
    putU32(chunk, height);
    // The length is given because the literal contains zero bytes, which would otherwise end it
    // after two.
    chunk.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    // The data length alone: 4 for the width, 4 for the height and the 5 bytes above. The whole
    // file comes to 33 bytes.
    putU32(png, 13);
    png.append(chunk);
    putU32(png, crc32(chunk));
    return png;
}

// Gives the encoded file itself, for seeds that cut it short.
QByteArray pngOf(const QByteArray& description)
{
    FuzzBytes bytes(reinterpret_cast<const std::uint8_t*>(description.constData()),
                    std::size_t(description.size()));
    return FuzzPicture::file(bytes);
}

// Built with a count and a character, so a selector of 0 is still one byte.
QByteArray withSelector(std::uint8_t selector, const QByteArray& rest)
{
    return QByteArray(1, char(selector)) + rest;
}

// Each seed is a complete table without a selector, since the frame table fuzzer writes its input
// to the file unchanged. The number seeds include fractions, exponents and both ends of the 64-bit
// range.
Seeds frameTableSeeds()
{
    return {
        {"main", FuzzResources::mainTable()},
        {"hug", FuzzResources::hugTable()},
        {"empty-object", "{}"},
        {"array", "[]"},
        {"extra-member", R"({"idleFront":[{"x":0,"y":0,"width":4,"height":4,"note":"a"}],"other":7})"},
        {"numbers",
         R"({"a":[{"x":1e300,"y":-0.5,"width":9223372036854775807,"height":-9223372036854775808}]})"},
        {"nested", R"({"a":[[{"x":1}]],"b":{"c":[]}})"},
    };
}

// Seeds follow the order the atlas fuzzer reads: selector, picture description, then the table as
// the rest. Bit 0 of the selector picks the hug sheet and the other bits the cat: 3 is the hug
// sheet of index 1, 6 the main sheet of index 3 and 8 that of index 4.
Seeds atlasSeeds()
{
    using FuzzPicture::Encoding;
    const QByteArray mainSheet = FuzzResources::mainSheetDescription();
    const QByteArray hugSheet = FuzzResources::hugSheetDescription();
    // 60000 × 60000 pixels at 4 bytes each would need 14.4 GB, claimed by a 33-byte file. The
    // truncated seed keeps the first 200 bytes of a real PNG, and the last hug rectangle is far
    // wider than its 160 px sheet.
    return {
        {"main-biscuit", withSelector(0, mainSheet + FuzzResources::mainTable())},
        {"hug-sunny", withSelector(3, hugSheet + FuzzResources::hugTable())},
        {"main-palette", withSelector(6,
                                      [&] {
                                          QByteArray palette = mainSheet;
                                          // Byte 0 of a description is its encoding. The lambda
                                          // changes a copy, because the other seeds still need the
                                          // sheet as it was.
                                          palette[0] = char(Encoding::palette);
                                          return palette;
                                      }() +
                                          FuzzResources::mainTable())},
        {"main-gray", withSelector(8,
                                   [&] {
                                       QByteArray gray = mainSheet;
                                       gray[0] = char(Encoding::gray);
                                       return gray;
                                   }() +
                                       FuzzResources::mainTable())},
        {"main-claims-huge",
         withSelector(0, FuzzPicture::describeRaw(claimedPng(60000, 60000)) + FuzzResources::mainTable())},
        {"main-claims-tall",
         withSelector(0, FuzzPicture::describeRaw(claimedPng(1, 0x7fffffff)) + FuzzResources::mainTable())},
        {"main-truncated",
         withSelector(0, FuzzPicture::describeRaw(pngOf(mainSheet).left(200)) + FuzzResources::mainTable())},
        {"hug-huge-rect",
         withSelector(1, hugSheet + R"({"biscuit":[{"x":0,"y":0,"width":40,"height":40},)"
                                    R"({"x":40,"y":0,"width":40,"height":40},)"
                                    R"({"x":80,"y":0,"width":40,"height":40},)"
                                    R"({"x":0,"y":0,"width":9007199254740992,"height":1}]})")},
    };
}

// Here the whole first byte picks the cat, with no hug bit, and the fuzzer takes it modulo the
// number of cats.
Seeds groomingSeeds()
{
    using FuzzPicture::Encoding;
    QByteArray palette = FuzzResources::groomSheetDescription();
    palette[0] = char(Encoding::palette);
    // Three poses make the sheet 3 × 78 + 8 = 242 px wide instead of 320; gaps of 3 make it 295 ×
    // 486. The huge claim stands for 6.4 GB of pixels.
    return {
        {"biscuit", QByteArray(1, char(0)) + FuzzResources::groomSheetDescription()},
        {"dumpling", QByteArray(1, char(6)) + FuzzResources::groomSheetDescription()},
        {"midnight-palette", QByteArray(1, char(3)) + palette},
        {"three-poses", QByteArray(1, char(2)) + FuzzResources::groomSheetDescription(7, 3)},
        {"narrow-gaps", QByteArray(1, char(4)) + FuzzResources::groomSheetDescription(7, 4, 3)},
        {"claims-huge", QByteArray(1, char(1)) + FuzzPicture::describeRaw(claimedPng(40000, 40000))},
    };
}

// Each seed is the text of a settings file. The not-a-number and infinite values aim at the
// finiteness and range checks of the desktop settings fuzzer.
Seeds desktopSettingsSeeds()
{
    // Doubled backslashes put the escapes into the file as text for QSettings to decode. The last
    // seed has its length spelled out because it starts with a zero byte.
    return {
        {"empty", ""},
        {"typical", "[General]\ncompactDesktopSizeV2=true\ndesktopPetPinned=true\ndesktopPetPosition=0.62\n"
                    "desktopPetScreen=RIGHT\ndesktopPetSize=80\ndesktopPetY=312.5\n"},
        {"not-numbers", "[General]\ndesktopPetPosition=nan\ndesktopPetY=inf\ndesktopPetSize=-inf\n"
                        "desktopPetScreen=\"LEFT, but quoted\"\ndesktopPetPinned=yes\n"},
        {"extremes", "[General]\ndesktopPetPosition=-1e308\ndesktopPetY=1e308\ndesktopPetSize=96\n"
                     "compactDesktopSizeV2=0\ndesktopPetScreen=@Variant(\\0\\0\\0\\x7f)\n"},
        {"not-ini", QByteArray("\0\xff\xfe=\n[", 6)},
    };
}

// Also whole settings files: switches in several spellings, values of other types, a list where
// one name is expected, and a key repeated under a second group.
Seeds appSettingsSeeds()
{
    return {
        {"empty", ""},
        {"typical", "[General]\ncompanion=sunny\ncompanionDisplay=both\npetNickname=Mochi\neconomical=true\n"
                    "gentleCheers=false\ndesktopPetPosition=0.3\ndesktopPetSize=80\n"},
        {"unusable", "[General]\ncompanion=Garfield\ncompanionDisplay=Desktop\neconomical=perhaps\n"
                     "gentleCheers=2\npetNickname=@ByteArray(\\0\\x1)\n"},
        {"typed", "[General]\ncompanion=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\ncompanionDisplay=1\n"
                  "economical=1\ngentleCheers=TRUE\npetNickname=\"  a, b \"\n"},
        {"lists", "[General]\ncompanion=snow, sunny\ncompanionDisplay=touchBar\neconomical=0\n"
                  "gentleCheers=@Invalid()\n[Other]\ncompanion=dumpling\n"},
        {"not-ini", QByteArray("\0\xff\xfe=\n[", 6)},
    };
}

// Stops at the first failure and leaves earlier files in place. Seeds of the same name are
// overwritten and other files in the folder stay, so it can run again over a corpus that has
// grown.
bool writeAll(const QString& folder, const Seeds& seeds)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& [name, bytes] : seeds) {
        QFile file(folder + QLatin1String("/seed-") + QLatin1String(name));
        // A short write counts as a failure, so a full disk cannot pass off a cut seed as written.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, a failed write with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // The chain stops at the first folder that fails, so later ones are not attempted.
    const bool written = writeAll(root + QStringLiteral("/frame-table"), frameTableSeeds()) &&
                         writeAll(root + QStringLiteral("/atlas"), atlasSeeds()) &&
                         writeAll(root + QStringLiteral("/grooming"), groomingSeeds()) &&
                         writeAll(root + QStringLiteral("/desktop-settings"), desktopSettingsSeeds()) &&
                         writeAll(root + QStringLiteral("/app-settings"), appSettingsSeeds());
    if (!written) {
        std::fprintf(stderr, "cannot write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
