/*
 * Loads a cat's PNG sheets and JSON frame tables and turns them into named sequences on one canvas
 * size. createWithoutRigFrames does the shared work: it checks the tables, cuts and scales the
 * frames, then builds the gait rig from the first side-view frame. create and createOnDemand both
 * start from its result and add walk, run and play, either as finished pictures or as functions
 * that draw them later. Left-facing sequences come last, since they are made from right-facing
 * ones already in the map. The first failure ends the build and no partial atlas is returned.
 */
#include "SpriteAtlas.h"

#include "CatRig.h"
#include "GroomingArtwork.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr double canvas = SpriteAtlas::canvasSide;
// Together with the baseline this stays on the canvas: a frame scaled to 92 px high covers 2 to 94
// of the 96.
constexpr double fitSide = 92;  // px: the largest frame of a sheet just fits this square
constexpr double baseline = 2;  // px above the canvas's bottom edge
constexpr int opaqueAlpha = 16; // alpha must exceed this for a pixel to count

// The sequences cut from a cat's main sheet, whose frame table names them.
constexpr std::array<PetAnimation, 6> mainSequences = {PetAnimation::idleFront, PetAnimation::walkRight,
                                                       PetAnimation::idleRight, PetAnimation::sleep,
                                                       PetAnimation::eat,       PetAnimation::pet};

// The value is for one frame, so four sleep frames loop in 2.8 and four eating frames in 0.72.
double mainFrameDuration(PetAnimation animation)
{
    if (animation == PetAnimation::sleep)
        return 0.7;
    if (animation == PetAnimation::walkRight)
        return 0.14;
    return 0.18;
}

QString fileIn(const QString& folder, std::string_view stem, const char* extension)
{
    // A string_view need not end in a null character, so its length is passed along. Folder
    // "/a/CatSprites", stem "x" and ".png" give "/a/CatSprites/x.png".
    return folder + QLatin1Char('/') + QString::fromUtf8(stem.data(), qsizetype(stem.size())) +
           QLatin1String(extension);
}

// Normalises every rect of one sequence with the sheet's common scale.
std::expected<SpriteSequence, Failure> normalizeAll(const QImage& sheet, const std::vector<FrameRect>& rects,
                                                    double scale, std::vector<double> durations)
{
    // One bad frame discards the whole sequence. The durations are taken as given, so the caller
    // must pass one for each rect; the callers here pass four of both.
    SpriteSequence sequence;
    for (const FrameRect& rect : rects) {
        auto frame = SpriteAtlas::normalize(sheet, rect, scale);
        if (!frame)
            return std::unexpected(frame.error());
        sequence.frames.push_back(std::move(*frame));
    }
    sequence.durations = std::move(durations);
    return sequence;
}

// The rig's sequences, and the left-facing ones that show their pictures mirrored.
constexpr std::array<std::pair<PetAnimation, PetAnimation>, 3> rigMirrors = {{
    {PetAnimation::walkLeft, PetAnimation::walkRight},
    {PetAnimation::runLeft, PetAnimation::runRight},
    {PetAnimation::playLeft, PetAnimation::playRight},
}};

} // namespace

Failure SpriteAtlas::invalid(std::string message)
{
    return Failure::sprites(std::move(message));
}

std::unique_ptr<DrawingSurface> SpriteAtlas::context(int width, int height)
{
    return DrawingSurface::create(width, height);
}

const SpriteSequence* SpriteAtlas::sequence(PetAnimation animation) const
{
    // Uses find because operator[] would add an empty sequence for a missing key. The pointer
    // stays good while other sequences are added, as std::map does not move its entries, but not
    // after this entry is erased or the atlas is gone.
    const auto found = sequences.find(animation);
    return found == sequences.end() ? nullptr : &found->second;
}

// There are three outcomes: a failure when the pixels cannot be read, an empty optional when no
// pixel is opaque enough, and otherwise the rect. Callers have to test both layers.
std::expected<std::optional<QRect>, Failure> SpriteAtlas::opaqueBounds(const QImage& image)
{
    // The copy shares the caller's pixels until convertTo replaces them, so the caller's image
    // keeps its format. The conversion fixes the layout at four bytes a pixel with alpha last,
    // which the scan below depends on.
    QImage pixels = image;
    if (pixels.format() != QImage::Format_RGBA8888_Premultiplied)
        pixels.convertTo(QImage::Format_RGBA8888_Premultiplied);
    // Catches a null input as well as a conversion that ran out of memory.
    if (pixels.isNull())
        return std::unexpected(invalid("Alpha context"));
    const uchar* data = pixels.constBits();
    if (!data)
        return std::unexpected(invalid("Alpha data"));

    const int width = pixels.width();
    const int height = pixels.height();
    // Rows are stepped by bytesPerLine, not width × 4, because a QImage row may be padded.
    const qsizetype stride = pixels.bytesPerLine();
    // The minimums start past the far edges and the maximums at -1, so the first hit replaces all
    // four, and a maxX still at -1 means there was no hit.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int row = 0; row < height; ++row) {
        const uchar* line = data + row * stride;
        for (int column = 0; column < width; ++column) {
            if (line[column * 4 + 3] > opaqueAlpha) {
                minX = std::min(minX, column);
                maxX = std::max(maxX, column);
                minY = std::min(minY, row);
                // Rows are visited from top to bottom, so the latest hit is the largest and needs
                // no max.
                maxY = row;
            }
        }
    }
    if (maxX < 0)
        return std::optional<QRect>{};
    // Both ends are inclusive, hence the + 1: hits in columns 10 to 19 make a width of 10.
    return std::optional<QRect>{QRect(minX, minY, maxX - minX + 1, maxY - minY + 1)};
}

std::expected<QImage, Failure> SpriteAtlas::normalize(const QImage& sheet, const FrameRect& frame,
                                                      double scale)
{
    // Has to come before the crop, which narrows the table's numbers to int and takes them as
    // lying within the sheet.
    if (!frame.fits(sheet.width(), sheet.height()))
        return std::unexpected(invalid("Invalid sprite frame bounds"));

    const QImage cut =
        cropImage(sheet, QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height)));
    auto surface = context(canvasSide, canvasSide);
    if (cut.isNull() || !surface)
        return std::unexpected(invalid("Cannot normalize sprite"));

    const auto bounds = opaqueBounds(cut);
    if (!bounds)
        return std::unexpected(bounds.error());
    // Opaque pixels must leave a free column and a free row somewhere in the cut. In a cut 40
    // wide, hits from column 0 to 38 span 39 and pass, while 0 to 39 span 40 and are refused as
    // running off the frame.
    if (!*bounds || (*bounds)->width() >= cut.width() || (*bounds)->height() >= cut.height())
        return std::unexpected(invalid("Empty or clipped sprite frame"));

    // The whole cut goes on the canvas, transparent rows included: the sheet's rectangles set the
    // baseline the cat stands on.
    const double width = double(frame.width) * scale;
    // With a scale of 0.5, a frame 100 × 120 becomes 50 × 60 and is drawn at x = (96 - 50) / 2 =
    // 23, y = 2. The y counts up from the canvas's bottom edge.
    const double height = double(frame.height) * scale;
    surface->setInterpolation(DrawingSurface::Interpolation::none);
    surface->drawImage(cut, QRectF((canvas - width) / 2, baseline, width, height));
    QImage result = surface->takeImage();
    if (result.isNull())
        return std::unexpected(invalid("Cannot cache frame"));
    return result;
}

std::expected<SpriteAtlas, Failure> SpriteAtlas::create(Companion companion, const QString& resources)
{
    auto partial = createWithoutRigFrames(companion, resources);
    if (!partial)
        return std::unexpected(partial.error());
    SpriteAtlas& atlas = partial->atlas;
    const CatRig& rig = partial->rig;
    auto walk = rig.frames(CatGait::Kind::walk);
    if (!walk)
        return std::unexpected(walk.error());
    auto run = rig.frames(CatGait::Kind::run);
    if (!run)
        return std::unexpected(run.error());
    auto play = rig.playFrames();
    if (!play)
        return std::unexpected(play.error());
    atlas.sequences[PetAnimation::walkRight] = std::move(*walk);
    atlas.sequences[PetAnimation::runRight] = std::move(*run);
    atlas.sequences[PetAnimation::playRight] = std::move(*play);

    // The right-facing entries must be stored before this loop, because sequence(right) is
    // dereferenced unchecked and createWithoutRigFrames leaves none of the three in the map.
    for (const auto& [left, right] : rigMirrors)
        atlas.sequences[left] = SpriteSequence::mirrorOf(*atlas.sequence(right));
    return std::move(*partial).atlas;
}

std::expected<SpriteAtlas, Failure> SpriteAtlas::createOnDemand(Companion companion, const QString& resources,
                                                                Walk walk)
{
    auto partial = createWithoutRigFrames(companion, resources);
    if (!partial)
        return std::unexpected(partial.error());
    SpriteAtlas& atlas = partial->atlas;
    // Shared by the drawing functions below, which outlive this call: the rig lives as long as any
    // sequence, or copy of one, that may still have to draw from it.
    const auto rig = std::make_shared<const CatRig>(std::move(partial->rig));
    static constexpr std::size_t count = CatRig::framesPerCycle;
    // The durations add up to 1, so a time within the loop is also the fraction of the cycle.
    const std::vector<double> durations(count, 1.0 / double(count));
    // The same parameters as CatRig::frames and CatRig::playFrames.
    const auto gait = [&](CatGait::Kind kind) {
        return SpriteSequence::onDemand(count, durations, [rig, kind](std::size_t k) {
            // Phases run from 0 to just short of 1, since 1 would repeat frame 0: with 8 frames
            // the last is at 7/8. A failed drawing becomes a null image, which
            // SpriteSequence::frame does not count as made and so tries again at the next request.
            return rig->frame(double(k) / double(count), kind).value_or(QImage());
        });
    };
    // Drawn now, a walk that fails stops the load with its cause; left on demand, it shows up
    // later only as a null frame.
    if (walk == Walk::drawnNow) {
        auto frames = rig->frames(CatGait::Kind::walk);
        if (!frames)
            return std::unexpected(frames.error());
        atlas.sequences[PetAnimation::walkRight] = std::move(*frames);
    } else {
        atlas.sequences[PetAnimation::walkRight] = gait(CatGait::Kind::walk);
    }
    atlas.sequences[PetAnimation::runRight] = gait(CatGait::Kind::run);
    atlas.sequences[PetAnimation::playRight] =
        SpriteSequence::onDemand(count, durations, [rig](std::size_t k) {
            // Play runs once from start to end, so its last frame must reach exactly 1: the
            // divisor is count - 1, and 8 frames end at 7/7. The gait phase stays at 0 throughout.
            return rig->frame(0, CatGait::Kind::walk, double(k) / double(count - 1)).value_or(QImage());
        });
    // Each mirror shares its source's store of drawn frames, so a picture made for one direction
    // is already there for the other.
    for (const auto& [left, right] : rigMirrors)
        atlas.sequences[left] = SpriteSequence::mirrorOf(*atlas.sequence(right));
    return std::move(*partial).atlas;
}

std::expected<SpriteAtlas::WithoutRigFrames, Failure>
SpriteAtlas::createWithoutRigFrames(Companion companion, const QString& resources)
{
    const QString folder = QDir(resources).filePath(QStringLiteral("CatSprites"));
    SpriteAtlas atlas;

    // Every failure names the file it concerns, for whoever has to mend the resources.
    const QString sheetPath = fileIn(folder, companion.spriteStem(), ".png");
    const QString tablePath = fileIn(folder, companion.spriteStem(), ".json");
    const auto about = [](const QString& path, Failure failure, const std::string& cause = {}) {
        return std::unexpected(std::move(failure).concerning(path.toStdString(), cause));
    };
    const auto sheet = decodeImage(sheetPath);
    if (!sheet)
        return about(sheetPath, invalid("Missing or invalid cat sprite sheet"), sheet.error());
    const auto table = readFrameTable(tablePath);
    if (!table)
        return about(tablePath, table.error());

    // Starting from 1 keeps the divisors below away from zero.
    double maxWidth = 1;
    double maxHeight = 1;
    // This pass checks all six sequences and finds the largest frame before anything is cut,
    // because the common scale depends on every rect.
    for (PetAnimation animation : mainSequences) {
        const std::string name(PetAnimations::name(animation));
        const auto entry = table->find(name);
        if (entry == table->end() || entry->second.size() != 4)
            return about(tablePath, invalid("Expected four frames for " + name));
        for (const FrameRect& rect : entry->second) {
            if (!rect.fits(sheet->width(), sheet->height()))
                return about(tablePath, invalid("Invalid " + name + " frame bounds"));
            maxWidth = std::max(maxWidth, double(rect.width));
            maxHeight = std::max(maxHeight, double(rect.height));
        }
    }

    // One scale for the whole sheet keeps the cat the same size from one animation to the next.
    // With a widest frame of 200 and a tallest of 230 it is min(0.46, 0.4) = 0.4.
    const double scale = std::min(fitSide / maxWidth, fitSide / maxHeight);
    for (PetAnimation animation : mainSequences) {
        // The lookup is dereferenced unchecked because the loop above has already refused a table
        // lacking any of these names.
        auto sequence = normalizeAll(*sheet, table->find(PetAnimations::name(animation))->second, scale,
                                     std::vector<double>(4, mainFrameDuration(animation)));
        if (!sequence)
            return about(sheetPath, sequence.error());
        atlas.sequences[animation] = std::move(*sequence);
    }

    auto groom = GroomingArtwork::loadGroom(companion, folder);
    if (!groom)
        return std::unexpected(groom.error());
    atlas.sequences[PetAnimation::groom] = std::move(*groom);

    const QString hugSheetPath = fileIn(folder, companion.hugStem(), ".png");
    const QString hugTablePath = fileIn(folder, companion.hugStem(), ".json");
    const auto hugSheet = decodeImage(hugSheetPath);
    if (!hugSheet)
        return about(hugSheetPath, invalid("Missing hug sprite sheet"), hugSheet.error());
    const auto hugTable = readFrameTable(hugTablePath);
    if (!hugTable)
        return about(hugTablePath, hugTable.error());
    const auto hugEntry = hugTable->find(companion.rawValue());
    if (hugEntry == hugTable->end() || hugEntry->second.size() != 4)
        return about(hugTablePath,
                     invalid("Expected four hug frames for " + std::string(companion.rawValue())));
    // The hug frames come from a sheet of their own, so they get their own scale, set by the
    // longest side of this cat's four frames: 184 gives 0.5.
    double largestSide = 1;
    for (const FrameRect& rect : hugEntry->second)
        largestSide = std::max(largestSide, double(std::max(rect.width, rect.height)));
    auto carry = normalizeAll(*hugSheet, hugEntry->second, fitSide / largestSide, {0.28, 0.2, 0.28, 0.2});
    if (!carry)
        return about(hugSheetPath, carry.error());
    atlas.sequences[PetAnimation::carry] = std::move(*carry);

    // The loop over the main sequences has stored four idleRight frames, so front() below has a
    // picture for the rig to work from.
    atlas.originalSide = atlas.sequences[PetAnimation::idleRight];
    auto rig = CatRig::create(atlas.originalSide.frames.front(), companion);
    if (!rig)
        return std::unexpected(rig.error());
    // The sheet's own walk is read and checked like every sequence, but the rig draws the one shown.
    atlas.sequences.erase(PetAnimation::walkRight);
    atlas.sequences[PetAnimation::idleLeft] = SpriteSequence::mirrorOf(atlas.originalSide);
    return WithoutRigFrames{std::move(atlas), std::move(*rig)};
}
