/*
 * Finds the cats' grooming poses in one picture by its transparent gaps and builds one cat's
 * sequence from four of them. loadGroom gets the picture through groomingSheet, splits it into
 * rows with isolatedRanges, splits the chosen row into columns the same way, then trims each pose
 * and draws all four at one common scale. A step that fails ends the load with a Failure. Decoded
 * pictures are shared between calls only while a SharedSheet lives, through a cache guarded by a
 * mutex.
 */
#include "GroomingArtwork.h"

#include "DrawingSurface.h"
#include "SpriteAtlas.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace GroomingArtwork {

namespace {

constexpr int maxGap = 3;             // unoccupied indices bridged inside a run
constexpr int minRunSpan = 61;        // last - first of a run that counts (62 indices)
constexpr int opaqueAlpha = 16;       // alpha must exceed this to occupy
constexpr double poseSide = 88;       // px: the largest pose's longer side on the canvas
constexpr double frameDuration = 0.4; // s
constexpr std::array<int, 8> poseOrder = {3, 0, 1, 2, 1, 2, 0, 3};

Failure invalid(std::string message)
{
    return SpriteAtlas::invalid(std::move(message));
}

// Takes the fourth byte of each pixel as alpha, so the image must hold 32 bits a pixel with alpha
// last.
bool rowOccupied(const QImage& image, int row)
{
    const uchar* line = image.constScanLine(row);
    for (int x = 0; x < image.width(); ++x) {
        if (line[x * 4 + 3] > opaqueAlpha)
            return true;
    }
    return false;
}

bool columnOccupied(const QImage& image, int column)
{
    for (int y = 0; y < image.height(); ++y) {
        if (image.constScanLine(y)[column * 4 + 3] > opaqueAlpha)
            return true;
    }
    return false;
}

// keepers counts the live SharedSheet objects, and sheets, keyed by path, gains entries only while
// that count is above zero. Both are touched only with the mutex held.
struct SheetCache {
    std::mutex mutex;
    int keepers = 0;
    std::map<QString, QImage> sheets;
};

SheetCache& sheetCache()
{
    static SheetCache cache;
    return cache;
}

std::expected<QImage, std::string> groomingSheet(const QString& path)
{
    SheetCache& cache = sheetCache();
    {
        const std::lock_guard lock(cache.mutex);
        if (cache.keepers == 0)
            return decodeImage(path);
        if (const auto found = cache.sheets.find(path); found != cache.sheets.end())
            return found->second;
    }
    // Decoded outside the lock, so other threads need not wait; two may then decode the same path,
    // and emplace keeps the first result.
    auto decoded = decodeImage(path);
    if (decoded) {
        // The count is read again because the last keeper may have gone during the decoding, and
        // nobody would be left to clear the entry. A failed decode is not stored, so the next call
        // tries again.
        const std::lock_guard lock(cache.mutex);
        if (cache.keepers > 0)
            cache.sheets.emplace(path, *decoded);
    }
    return decoded;
}

} // namespace

SharedSheet::SharedSheet()
{
    const std::lock_guard lock(sheetCache().mutex);
    ++sheetCache().keepers;
}

SharedSheet::~SharedSheet()
{
    SheetCache& cache = sheetCache();
    const std::lock_guard lock(cache.mutex);
    if (--cache.keepers == 0)
        cache.sheets.clear();
}

// With the last occupied index at 10, empty indices 11 to 13 are bridged if 14 is occupied, while
// an empty 14 closes the run. A run 0..61 spans 61 and is kept; 0..60 is dropped.
std::vector<Run> isolatedRanges(int length, const std::function<bool(int)>& occupied)
{
    std::vector<Run> runs;
    std::optional<Run> open;
    const auto close = [&] {
        if (open && open->last - open->first >= minRunSpan)
            runs.push_back(*open);
        open.reset();
    };
    for (int i = 0; i < length; ++i) {
        if (occupied(i)) {
            if (!open)
                open = Run{i, i};
            open->last = i;
        } else if (open && i - open->last > maxGap) {
            close();
        }
    }
    // A run that reaches the end of the range has no long gap after it to close it.
    close();
    return runs;
}

std::expected<SpriteSequence, Failure> loadGroom(Companion companion, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("groom-coats-v1.png"));
    const auto picture = groomingSheet(path);
    if (!picture)
        return std::unexpected(
            invalid("Missing grooming artwork").concerning(path.toStdString(), picture.error()));
    if (!picture->constBits())
        return std::unexpected(invalid("Missing grooming artwork"));

    const auto rows = isolatedRanges(picture->height(), [&](int row) { return rowOccupied(*picture, row); });
    if (rows.size() != Companion::allCases.size())
        return std::unexpected(invalid("Expected seven isolated grooming rows"));
    const Run row = rows[companion.index()];

    // Two spare rows on each side, clamped to the picture: a run 100..200 gives y0 = 98 and an
    // exclusive y1 = 203.
    const int y0 = std::max(row.first - 2, 0);
    const int y1 = std::min(row.last + 3, picture->height());
    const QImage rowImage = cropImage(*picture, QRect(0, y0, picture->width(), y1 - y0));
    if (rowImage.isNull())
        return std::unexpected(invalid("Groom row"));

    const auto columns =
        isolatedRanges(rowImage.width(), [&](int column) { return columnOccupied(rowImage, column); });
    // Must be exactly four, since the loop below writes one element of the fixed-size array for
    // each run.
    if (columns.size() != 4)
        return std::unexpected(invalid("Expected four isolated grooming poses"));

    std::array<QImage, 4> poses;
    double largestSide = 1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int x0 = std::max(columns[i].first - 2, 0);
        const int x1 = std::min(columns[i].last + 3, rowImage.width());
        const QImage crop = cropImage(rowImage, QRect(x0, 0, x1 - x0, rowImage.height()));
        if (crop.isNull())
            return std::unexpected(invalid("Groom crop"));
        const auto bounds = SpriteAtlas::opaqueBounds(crop);
        if (!bounds)
            return std::unexpected(bounds.error());
        if (!*bounds)
            return std::unexpected(invalid("Empty groom pose"));
        poses[i] = cropImage(crop, **bounds);
        if (poses[i].isNull())
            return std::unexpected(invalid("Empty groom pose"));
        largestSide = std::max(largestSide, double(std::max(poses[i].width(), poses[i].height())));
    }

    // One scale for all four poses keeps their relative sizes: if the longest side is 176, the
    // scale is 0.5 and a 120 by 176 pose is drawn 60 by 88.
    const double scale = poseSide / largestSide;
    std::array<QImage, 4> frames;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        auto surface = SpriteAtlas::context(SpriteAtlas::canvasSide, SpriteAtlas::canvasSide);
        if (!surface)
            return std::unexpected(invalid("Groom canvas"));
        const double width = poses[i].width() * scale;
        const double height = poses[i].height() * scale;
        surface->setInterpolation(DrawingSurface::Interpolation::high);
        surface->drawImage(poses[i], QRectF((SpriteAtlas::canvasSide - width) / 2, 2, width, height));
        frames[i] = surface->takeImage();
        if (frames[i].isNull())
            return std::unexpected(invalid("Groom frame"));
    }

    SpriteSequence sequence;
    for (int pose : poseOrder) {
        sequence.frames.push_back(frames[pose]);
        sequence.durations.push_back(frameDuration);
    }
    return sequence;
}

} // namespace GroomingArtwork
