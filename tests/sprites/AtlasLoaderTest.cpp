/*
 * Runs SpriteAtlas on small generated sheets and frame tables in a fixture directory. The first
 * half is a table of cases that each spoil one file and name the failure that create must return.
 * The rest loads intact or repainted fixtures and checks frame timing, mirroring, drawing on
 * demand, placement on the 96 pixel canvas and the search for opaque bounds. Tests that load an
 * atlas make their own fixture and must change its files before calling create or createOnDemand.
 */
#include "ResourceFile.h"
#include "SpriteAtlas.h"
#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <functional>

namespace {

// PNG chunk CRC, so a forged header is well-formed and only its size is absurd.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Plain char may be signed; without the cast a byte of 0x80 or more would be sign-extended
        // and disturb the upper 24 bits.
        crc ^= quint8(byte);
        // One round per bit, lowest first. Subtracting the low bit from zero gives a mask of all
        // ones or all zeros, so the constant is mixed in only when that bit was set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Starts from a real 1 × 1 PNG and overwrites its width and height. The pixel data still describes
// a single pixel, so the file stays tiny whatever size it claims.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage tiny(1, 1, QImage::Format_RGBA8888);
    tiny.fill(Qt::red);
    QByteArray png = pngBytes(tiny);
    // IHDR data starts at byte 16 (8 signature + 4 length + 4 type), CRC after its 13 bytes.
    const auto put = [&](int at, quint32 value) {
        // PNG integers are big-endian: i = 0 shifts by 24 and writes the highest byte first.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);
    put(20, height);
    // This must follow both size writes, since the checksum covers them. It spans the 4 type bytes
    // and 13 data bytes, 12 to 28, so the CRC itself sits at 29.
    put(29, crc32(png.mid(12, 17)));
    return png;
}

// Gives the valid main table with one member replaced, or removed when the value is
// QJsonValue::Undefined, so a case differs from a loadable fixture in that member alone.
QByteArray tableWith(const char* name, const QJsonValue& value)
{
    QJsonObject table = QJsonDocument::fromJson(SpriteFixture::mainTable()).object();
    if (value.isUndefined())
        table.remove(name);
    else
        table.insert(name, value);
    return QJsonDocument(table).toJson();
}

// Each entry is x, y, width, height. The 64-bit type lets a case put coordinates far beyond the
// range of int into the table.
QJsonArray rects(std::initializer_list<std::array<qint64, 4>> list)
{
    QJsonArray array;
    for (const auto& r : list)
        array.append(QJsonObject{{"x", r[0]}, {"y", r[1]}, {"width", r[2]}, {"height", r[3]}});
    return array;
}

QImage oneFrameSheet(const std::function<void(QPainter&)>& paint)
{
    QImage sheet = SpriteFixture::mainSheet();
    QPainter p(&sheet);
    // Source mode replaces pixels instead of blending. With the default mode, a transparent or
    // faint fill would leave the fixture's cat showing underneath.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    paint(p);
    return sheet;
}

// One way to spoil a valid fixture and the failure it must lead to.
struct LoaderCase {
    const char* what;
    // Runs on a complete fixture, before the atlas is loaded from it.
    std::function<void(const SpriteFixture&)> breakIt;
    Failure expected;       // domain, code, message; an empty message matches any message
    const char* names = ""; // what the failure's detail must say (the file, the cause), when not empty
};

class LoaderFailures : public testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderFailures, EndWithTheMatchingFailure)
{
    const LoaderCase& c = GetParam();
    SpriteFixture fixture;
    c.breakIt(fixture);
    const auto atlas = SpriteAtlas::create(Companion::biscuit, fixture.root());
    ASSERT_FALSE(atlas.has_value()) << c.what;
    EXPECT_EQ(atlas.error().domain, c.expected.domain) << c.what;
    // Codes in these two domains are not compared, so the 0 in their rows asserts nothing.
    if (c.expected.domain != "QFile" && c.expected.domain != "QJsonParseError") {
        EXPECT_EQ(atlas.error().code, c.expected.code) << c.what;
    }
    if (!c.expected.message.empty()) {
        EXPECT_EQ(atlas.error().message, c.expected.message) << c.what;
    }
    // An empty names is found at position 0 of any text, so rows that leave it out pass this
    // check.
    EXPECT_TRUE(atlas.error().detail.find(c.names) != std::string::npos)
        << c.what << ": detail \"" << atlas.error().detail << "\"";
}

// Builds the expected failure for problems with the artwork or its frames; they share one domain
// and code and differ in the message.
const Failure sprites(std::string message)
{
    return Failure{"Tumblefur.Sprites", 1, std::move(message)};
}
// For JSON that parses but does not have the form of a frame table. The empty message means its
// wording is not checked.
const Failure shape{"FrameTable", 1, {}};

// Objects at namespace scope in one source file are initialised in order of declaration, so shape
// has to stay above this array, which copies it.
const LoaderCase loaderCases[] = {
    {"missing sheet", [](auto& f) { f.remove("biscuit-v3.png"); },
     sprites("Missing or invalid cat sprite sheet"), "biscuit-v3.png: No such file or directory"},
    {"truncated sheet",
     [](auto& f) { f.write("biscuit-v3.png", pngBytes(SpriteFixture::mainSheet()).left(60)); },
     sprites("Missing or invalid cat sprite sheet")},
    {"not a PNG", [](auto& f) { f.write("biscuit-v3.png", "{\"x\": 1}"); },
     sprites("Missing or invalid cat sprite sheet")},
    {"header claims 100000 x 100000", [](auto& f) { f.write("biscuit-v3.png", pngClaiming(100000, 100000)); },
     sprites("Missing or invalid cat sprite sheet")},
    {"missing table", [](auto& f) { f.remove("biscuit-v3.json"); }, Failure{"QFile", 0, {}},
     "biscuit-v3.json"},
    {"malformed JSON", [](auto& f) { f.write("biscuit-v3.json", "{\"idleFront\": [}"); },
     Failure{"QJsonParseError", 0, {}}},
    {"table is an array", [](auto& f) { f.write("biscuit-v3.json", "[]"); }, shape},
    {"string for a number",
     [](auto& f) {
         // A numeric string is not converted. The list also has one rectangle instead of four, so
         // expecting shape shows that the members are decoded before the frames are counted.
         f.write(
             "biscuit-v3.json",
             tableWith("eat", QJsonArray{QJsonObject{{"x", "0"}, {"y", 0}, {"width", 4}, {"height", 4}}}));
     },
     shape},
    {"fractional number",
     [](auto& f) {
         f.write(
             "biscuit-v3.json",
             tableWith("eat", QJsonArray{QJsonObject{{"x", 0.5}, {"y", 0}, {"width", 4}, {"height", 4}}}));
     },
     shape},
    {"number beyond 64 bits",
     [](auto& f) {
         // 1e30 is a whole number, so it gets past a test for fractions alone; it is its size,
         // beyond about 9.2e18, that must be refused.
         f.write(
             "biscuit-v3.json",
             tableWith("eat", QJsonArray{QJsonObject{{"x", 1e30}, {"y", 0}, {"width", 4}, {"height", 4}}}));
     },
     shape},
    {"unused member of the wrong shape",
     [](auto& f) { f.write("biscuit-v3.json", tableWith("notes", "hello")); }, shape},
    {"three sleep frames",
     [](auto& f) {
         // The three rectangles are valid in themselves, which leaves the count as the only thing
         // wrong.
         f.write("biscuit-v3.json",
                 tableWith("sleep", rects({{0, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}})));
     },
     sprites("Expected four frames for sleep")},
    {"no pet", [](auto& f) { f.write("biscuit-v3.json", tableWith("pet", QJsonValue::Undefined)); },
     sprites("Expected four frames for pet"), "CatSprites/biscuit-v3.json"},
    {"one pixel beyond the right edge",
     [](auto& f) {
         // The sheet is 184 wide and 139 + 46 = 185, one column too many. The same frame at x =
         // 138 is accepted in ExactlyTouchingTheSheetEdgeIsAccepted.
         f.write("biscuit-v3.json",
                 tableWith("idleRight",
                           rects({{139, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}})));
     },
     sprites("Invalid idleRight frame bounds")},
    {"negative origin",
     [](auto& f) {
         f.write("biscuit-v3.json",
                 tableWith("eat", rects({{0, -1, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}})));
     },
     sprites("Invalid eat frame bounds")},
    {"zero width",
     [](auto& f) {
         // The origin lies inside the sheet, but a frame of no width holds no pixels and is
         // refused like one that lies outside.
         f.write("biscuit-v3.json",
                 tableWith("eat", rects({{0, 0, 0, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}})));
     },
     sprites("Invalid eat frame bounds")},
    {"origin near the 64-bit limit",
     [](auto& f) {
         // This x is 2^63 − 1024, which a double holds exactly, so it survives JSON as a whole
         // number and reaches the bounds check instead of failing as a shape error. It stands in
         // the fourth frame, so checking the first alone would miss it.
         f.write(
             "biscuit-v3.json",
             tableWith(
                 "eat",
                 rects({{0, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}, {9223372036854774784, 0, 46, 40}})));
     },
     sprites("Invalid eat frame bounds")},
    {"artwork spans the full width",
     [](auto& f) {
         // The bar covers columns 0 to 45 of the first 46-wide cell. Artwork touching the sides of
         // its cell counts as cut off.
         f.writeImage("biscuit-v3.png",
                      oneFrameSheet([](QPainter& p) { p.fillRect(QRect(0, 10, 46, 5), Qt::red); }));
     },
     sprites("Empty or clipped sprite frame")},
    {"fully transparent frame",
     [](auto& f) {
         // Alpha 16 is the highest value that still counts as transparent, so this cell is empty
         // to the loader although its alpha is not zero.
         f.writeImage("biscuit-v3.png", oneFrameSheet([](QPainter& p) {
                          p.fillRect(QRect(0, 0, 46, 40), QColor(0, 0, 0, 16));
                      }));
     },
     sprites("Empty or clipped sprite frame")},
    {"missing hug sheet", [](auto& f) { f.remove("hug-palettes-v3.png"); },
     sprites("Missing hug sprite sheet")},
    {"hug table without the cat", [](auto& f) { f.write("hug-palettes-v3.json", "{\"snow\": []}"); },
     sprites("Expected four hug frames for biscuit")},
    {"hug frame outside its sheet",
     [](auto& f) {
         // Only the fourth rectangle is misplaced. The message names no animation, unlike those
         // for the main table, and is the one SpriteAtlas::normalize gives for a rectangle outside
         // its sheet.
         f.write("hug-palettes-v3.json",
                 QJsonDocument(
                     QJsonObject{{"biscuit",
                                  rects({{0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 40, 40}, {130, 0, 40, 40}})}})
                     .toJson());
     },
     sprites("Invalid sprite frame bounds")},
    {"missing grooming sheet", [](auto& f) { f.remove("groom-coats-v1.png"); },
     sprites("Missing grooming artwork"), "groom-coats-v1.png: No such file or directory"},
    // Something other than a file in a file's place is refused at once, as a missing file would be: a
    // FIFO that no one writes would stall the loader for good, a device would feed it without end.
    {"FIFO for the sheet", [](auto& f) { f.replaceWithFifo("biscuit-v3.png"); },
     sprites("Missing or invalid cat sprite sheet"), "biscuit-v3.png: not a regular file"},
    {"FIFO for the table", [](auto& f) { f.replaceWithFifo("biscuit-v3.json"); }, Failure{"QFile", 0, {}},
     "biscuit-v3.json"},
    {"FIFO for the grooming sheet", [](auto& f) { f.replaceWithFifo("groom-coats-v1.png"); },
     sprites("Missing grooming artwork"), "groom-coats-v1.png: not a regular file"},
    {"FIFO for the hug sheet", [](auto& f) { f.replaceWithFifo("hug-palettes-v3.png"); },
     sprites("Missing hug sprite sheet"), "hug-palettes-v3.png: not a regular file"},
    {"FIFO for the hug table", [](auto& f) { f.replaceWithFifo("hug-palettes-v3.json"); },
     Failure{"QFile", 0, "not a regular file"}, "hug-palettes-v3.json"},
    {"endless device for the table", [](auto& f) { f.replaceWithLink("biscuit-v3.json", "/dev/zero"); },
     Failure{"QFile", 0, "not a regular file"}, "biscuit-v3.json"},
    {"table past the size cap", [](auto& f) { f.growTo("biscuit-v3.json", ResourceFile::tableLimit + 1); },
     Failure{"QFile", 0, {}}, "biscuit-v3.json"},
    {"sheet past the size cap", [](auto& f) { f.growTo("biscuit-v3.png", ResourceFile::imageLimit + 1); },
     sprites("Missing or invalid cat sprite sheet"), "biscuit-v3.png: larger than"},
    {"six grooming rows", [](auto& f) { f.writeImage("groom-coats-v1.png", SpriteFixture::groomSheet(6)); },
     sprites("Expected seven isolated grooming rows")},
    {"grooming rows three pixels apart",
     [](auto& f) { f.writeImage("groom-coats-v1.png", SpriteFixture::groomSheet(7, 4, 3)); },
     sprites("Expected seven isolated grooming rows")},
    {"three grooming poses",
     [](auto& f) { f.writeImage("groom-coats-v1.png", SpriteFixture::groomSheet(7, 3)); },
     sprites("Expected four isolated grooming poses")},
};

// GoogleTest numbers these cases by their place in the array, so the assertions print what to tell
// them apart; adding a row in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Atlas, LoaderFailures, testing::ValuesIn(loaderCases));

TEST(Atlas, BuildsFourteenCanvasSizedSequences)
{
    SpriteFixture fixture;
    const auto atlas = SpriteAtlas::create(Companion::midnight, fixture.root());
    ASSERT_TRUE(atlas.has_value()) << atlas.error().description();

    // Frame durations in seconds. The sequences of 64 frames last exactly one second, as 64 × 1/64
    // = 1. Grooming plays eight frames, 3.2 seconds in all, although its sheet has four poses to a
    // row.
    const std::map<std::string, std::vector<double>> expected = {
        {"idleFront", std::vector<double>(4, 0.18)},
        {"idleRight", std::vector<double>(4, 0.18)},
        {"sleep", std::vector<double>(4, 0.7)},
        {"eat", std::vector<double>(4, 0.18)},
        {"pet", std::vector<double>(4, 0.18)},
        {"groom", std::vector<double>(8, 0.4)},
        {"carry", {0.28, 0.2, 0.28, 0.2}},
        {"idleLeft", std::vector<double>(4, 0.18)},
        {"walkRight", std::vector<double>(64, 1.0 / 64)},
        {"walkLeft", std::vector<double>(64, 1.0 / 64)},
        {"runRight", std::vector<double>(64, 1.0 / 64)},
        {"runLeft", std::vector<double>(64, 1.0 / 64)},
        {"playRight", std::vector<double>(64, 1.0 / 64)},
        {"playLeft", std::vector<double>(64, 1.0 / 64)},
    };
    // The loop below visits expected names only, so an extra sequence would go unnoticed without
    // this count.
    ASSERT_EQ(atlas->sequences.size(), expected.size());
    for (const auto& [name, durations] : expected) {
        const SpriteSequence* sequence = atlas->sequence(PetAnimations::named(name).value());
        ASSERT_NE(sequence, nullptr) << name;
        EXPECT_EQ(sequence->durations, durations) << name;
        ASSERT_EQ(sequence->frameCount(), durations.size()) << name;
        for (std::size_t k = 0; k < sequence->frameCount(); ++k) {
            const QImage frame = sequence->frame(k);
            EXPECT_EQ(frame.size(), QSize(96, 96)) << name;
            EXPECT_EQ(frame.format(), QImage::Format_RGBA8888_Premultiplied) << name;
        }
    }
    EXPECT_EQ(atlas->size, QSizeF(96, 96));
    // The original side view is kept beside the map and shares its frames.
    EXPECT_EQ(atlas->originalSide.frames.front().constBits(),
              atlas->sequence(PetAnimation::idleRight)->frames.front().constBits());
}

TEST(Atlas, ExactlyTouchingTheSheetEdgeIsAccepted)
{
    SpriteFixture fixture;
    // The sheet is 184 wide: a 46-wide frame at x = 138 ends exactly at its right edge.
    fixture.write(
        "biscuit-v3.json",
        tableWith("idleRight", rects({{138, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}, {0, 0, 46, 40}})));
    EXPECT_TRUE(SpriteAtlas::create(Companion::biscuit, fixture.root()).has_value());
}

TEST(Atlas, LeftFacingFramesMirrorRightFacingOnes)
{
    SpriteFixture fixture;
    // An asymmetric side view so a missed flip shows.
    fixture.writeImage("biscuit-v3.png", oneFrameSheet([](QPainter& p) {
                           // idleRight, frame 0: third row of cells.
                           p.fillRect(QRect(0, 80, 46, 40), Qt::transparent);
                           // Red fills columns 3 to 12 and the half-transparent blue columns 20 to
                           // 39 of the 46-wide cell. Colours, heights and side margins all differ,
                           // so the picture cannot equal its own mirror image, and the blue part
                           // checks partial alpha as well.
                           p.fillRect(QRect(3, 85, 10, 34), QColor(255, 0, 0));
                           p.fillRect(QRect(20, 100, 20, 20), QColor(0, 0, 255, 128));
                       }));
    const auto atlas = SpriteAtlas::create(Companion::biscuit, fixture.root());
    ASSERT_TRUE(atlas.has_value()) << atlas.error().description();
    for (const auto& [left, right] : {std::pair{"idleLeft", "idleRight"}, std::pair{"walkLeft", "walkRight"},
                                      std::pair{"playLeft", "playRight"}}) {
        // shown(0) pairs the stored picture with a mirrored flag; calling shown() on that pair
        // gives the pixels as they appear on screen.
        const SpriteFrame l = atlas->sequence(PetAnimations::named(left).value())->shown(0);
        const SpriteFrame r = atlas->sequence(PetAnimations::named(right).value())->shown(0);
        // The comparison below reads r.image directly, which is what appears on screen only while
        // the right-facing frame is not mirrored.
        ASSERT_FALSE(r.mirrored) << right;
        const QImage pixels = l.shown();
        // On the 96-wide canvas column x on the left-facing side matches 95 − x on the other: 0
        // with 95, 10 with 85.
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x)
                ASSERT_EQ(pixels.pixel(x, y), r.image.pixel(95 - x, y)) << left << " at " << x << "," << y;
        }
    }
}

TEST(Atlas, LeftFacingSequencesShareTheRightFacingPictures)
{
    SpriteFixture fixture;
    const auto atlas = SpriteAtlas::create(Companion::biscuit, fixture.root());
    ASSERT_TRUE(atlas.has_value()) << atlas.error().description();
    const auto onDemand = SpriteAtlas::createOnDemand(Companion::biscuit, fixture.root());
    ASSERT_TRUE(onDemand.has_value()) << onDemand.error().description();
    for (const auto& [left, right] : {std::pair{PetAnimation::idleLeft, PetAnimation::idleRight},
                                      {PetAnimation::walkLeft, PetAnimation::walkRight},
                                      {PetAnimation::runLeft, PetAnimation::runRight},
                                      {PetAnimation::playLeft, PetAnimation::playRight}}) {
        const std::string name(PetAnimations::name(left));
        // The same expectations hold whether the frames were drawn at loading or wait until they
        // are asked for.
        for (const SpriteAtlas* shown : {&*atlas, &*onDemand}) {
            const SpriteSequence* l = shown->sequence(left);
            const SpriteSequence* r = shown->sequence(right);
            ASSERT_TRUE(l && r) << name;
            EXPECT_TRUE(l->mirrored) << name;
            EXPECT_FALSE(r->mirrored) << name;
            ASSERT_EQ(l->frameCount(), r->frameCount()) << name;
            // A frame drawn on demand for one way is there for the other: no picture of its own.
            const QImage first = l->frame(1);
            EXPECT_FALSE(first.isNull()) << name;
            // The frame was requested through the left-facing sequence, yet both counts agree,
            // because the two directions share one store of pictures.
            EXPECT_EQ(r->framesMade(), l->framesMade()) << name;
            EXPECT_EQ(r->frame(1).cacheKey(), first.cacheKey()) << name;
            // A mirrored frame reports the negated key of its picture. Both directions use the
            // same pixels, so the sign is what keeps their keys apart.
            EXPECT_EQ(l->shown(1).cacheKey(), -first.cacheKey()) << name;
            // Copying an atlas keeps the pictures shared: the copy returns the very same image for
            // this frame.
            const SpriteAtlas copy = *shown;
            EXPECT_EQ(copy.sequence(left)->frame(1).cacheKey(), first.cacheKey()) << name;
            // An index one past the end yields a null image.
            EXPECT_TRUE(l->frame(l->frameCount()).isNull()) << name;
        }
    }
}

TEST(Atlas, RigFramesDrawnOnDemandAreTheFramesDrawnAtOnce)
{
    SpriteFixture fixture;
    for (Companion companion : {Companion::biscuit, Companion::dumpling}) {
        SCOPED_TRACE(std::string(companion.rawValue()));
        const auto drawn = SpriteAtlas::create(companion, fixture.root());
        // Both modes are compared with the same fully drawn atlas: one draws the walk during
        // loading, the other leaves it for later as well.
        for (const auto walk : {SpriteAtlas::Walk::drawnNow, SpriteAtlas::Walk::onDemand}) {
            const auto onDemand = SpriteAtlas::createOnDemand(companion, fixture.root(), walk);
            ASSERT_TRUE(drawn && onDemand);
            ASSERT_EQ(onDemand->sequences.size(), drawn->sequences.size());
            // The walk is drawn at once if asked; the run and the play wait until they are shown.
            EXPECT_EQ(onDemand->sequence(PetAnimation::walkRight)->framesMade(),
                      walk == SpriteAtlas::Walk::drawnNow ? 64u : 0u);
            // These counts have to be read before the loop below, which asks for the frames and
            // thereby draws them.
            for (PetAnimation rig : {PetAnimation::runRight, PetAnimation::playRight})
                EXPECT_EQ(onDemand->sequence(rig)->framesMade(), 0u) << PetAnimations::name(rig);
            for (const auto& [animation, sequence] : drawn->sequences) {
                const std::string name(PetAnimations::name(animation));
                const SpriteSequence* shown = onDemand->sequence(animation);
                ASSERT_TRUE(shown) << name;
                EXPECT_EQ(shown->durations, sequence.durations) << name;
                ASSERT_EQ(shown->frameCount(), sequence.frameCount()) << name;
                // QImage equality compares the contents, so this holds for separately drawn
                // pictures, unlike the cacheKey checks in the test above.
                for (std::size_t k = 0; k < sequence.frameCount(); ++k)
                    ASSERT_EQ(shown->frame(k), sequence.frame(k)) << name << " frame " << k;
                // After the loop each frame has been requested through this sequence or its
                // mirrored partner, so none may remain undrawn.
                EXPECT_EQ(shown->framesMade(), shown->frameCount()) << name;
            }
        }
    }
}

TEST(Normalize, LargestFrameFillsTheCanvasWidthOnTheBaseline)
{
    // 46 × 40 frames give s = 2: the cut lands on columns 2..93 and rows 2..81 from the bottom.
    SpriteFixture fixture;
    const auto atlas = SpriteAtlas::create(Companion::biscuit, fixture.root());
    ASSERT_TRUE(atlas.has_value());
    const QImage& frame = atlas->sequence(PetAnimation::idleFront)->frames[0];
    // The result has two layers: the outer one tells whether the image could be examined, the
    // inner one whether it has an opaque pixel. Both must hold before the rectangle is read.
    const auto bounds = SpriteAtlas::opaqueBounds(frame);
    ASSERT_TRUE(bounds.has_value() && bounds->has_value());
    // The painted body leaves one transparent source column on each side and one row on top.
    EXPECT_EQ(**bounds, QRect(4, 96 - 80, 88, 78)); // columns 4..91, bottom-origin rows 2..79
    // QImage counts rows from the top while the positions here count from the bottom: 2 becomes
    // row 93 and 79 becomes row 16.
    const auto bottomRow = [&](int yFromBottom) { return 95 - yFromBottom; };
    // These probe the lower left and upper right corners, inside and just outside the body. Alpha
    // jumps straight from 255 to 0, so enlarging by two must not soften the edges.
    EXPECT_EQ(qAlpha(frame.pixel(4, bottomRow(2))), 255);
    EXPECT_EQ(qAlpha(frame.pixel(4, bottomRow(1))), 0);
    EXPECT_EQ(qAlpha(frame.pixel(3, bottomRow(2))), 0);
    EXPECT_EQ(qAlpha(frame.pixel(91, bottomRow(79))), 255);
    EXPECT_EQ(qAlpha(frame.pixel(91, bottomRow(80))), 0);
}

TEST(Normalize, RejectsRectsOutsideTheSheet)
{
    const QImage sheet = SpriteFixture::mainSheet();
    // One column to the left of the sheet is enough; the rectangle is refused, not trimmed to the
    // part that overlaps.
    const auto result = SpriteAtlas::normalize(sheet, FrameRect{-1, 0, 10, 10}, 1);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), SpriteAtlas::invalid("Invalid sprite frame bounds"));
}

TEST(OpaqueBounds, CountsOnlyAlphaAboveSixteen)
{
    QImage image(10, 8, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(2, 3, QColor(0, 0, 0, 16));
    auto bounds = SpriteAtlas::opaqueBounds(image);
    ASSERT_TRUE(bounds.has_value());
    // An image without opaque pixels is a successful result with no rectangle, not a failure.
    EXPECT_FALSE(bounds->has_value());

    // Raises the same pixel by one step, from 16 to 17, which is just enough to count.
    image.setPixelColor(2, 3, QColor(0, 0, 0, 17));
    image.setPixelColor(7, 5, QColor(0, 0, 0, 255));
    bounds = SpriteAtlas::opaqueBounds(image);
    ASSERT_TRUE(bounds.has_value() && bounds->has_value());
    // Two lone pixels at (2, 3) and (7, 5) span columns 2 to 7 and rows 3 to 5, both ends
    // included, hence 6 × 3.
    EXPECT_EQ(**bounds, QRect(2, 3, 6, 3));
}

} // namespace
