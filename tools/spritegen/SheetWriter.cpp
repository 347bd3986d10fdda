/*
 * Turns the artist's poses into PNG sprite sheets and stops with an error at the first layout rule
 * a drawing breaks. The main and hug sheets share one path: cellImage renders and checks a frame,
 * placeCell paints it on the grid and records its rectangle, and both the sheet and its JSON table
 * are then saved. The grooming sheet gets no table, so its poses must be findable by their
 * transparent gaps alone; runs measures those gaps, first within each pose and again over the
 * finished sheet. Sheets saved before a failure stay on disk.
 */
#include "SheetWriter.h"

#include "CatArtist.h"
#include "Coat.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>

#include <array>
#include <functional>

namespace {

constexpr int cellSide = 92;   // one frame: scale 1 on the 96 × 96 canvas
constexpr int cellPitch = 100; // cells sit 8 pixels apart
constexpr int cellInset = 4;
constexpr int groomPitch = 104;
// A full 88-pixel pose in slot 0 covers pixels 8 to 95 and slot 1 starts at 112, which leaves 16
// clear pixels, well over the four that runs needs to split them.
constexpr int groomInset = 8;
constexpr int groomLongest = 88; // the grooming loader scales the longest pose side to 88
constexpr int groomMinimum = 62; // shorter rows and poses are dropped as specks
// cellImage's bounds arithmetic has this factor written in as a plain 2, so the two must change
// together.
constexpr int artScale = 2;

// The position here is the row on the sheet and the string is the key in the JSON table.
const std::array<const char*, 6> mainSequences = {"idleFront", "walkRight", "idleRight",
                                                  "sleep",     "eat",       "pet"};

// The stems follow the order of Coat::all(), and the index is not checked: cat must be 0 to 6, so
// a new coat needs a new stem at the same position.
const char* spriteStem(int cat)
{
    static constexpr std::array<const char*, 7> stems = {
        "biscuit-v3", "sunny-v2", "snow-v2", "midnight-v2", "mist-v2", "tuxedo-v2", "dumpling-v1"};
    return stems[static_cast<std::size_t>(cat)];
}

// Alpha 16 and below counts as empty, 17 and above as drawn. The coordinates must lie inside the
// image.
bool opaque(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 16;
}

// One 92 × 92 cell: art row v = 0 lands on cell rows 89-90, so the cat stands on row 90 (canvas y = 3).
std::expected<QImage, std::string> cellImage(const PixelCanvas& art, const Palette& palette, int shift,
                                             const QString& what)
{
    QImage cell(cellSide, cellSide, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    const QImage picture = art.render(palette, artScale);
    QPainter painter(&cell);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The picture's last row lands on cell row 90, leaving row 91 clear. Parts of a tall picture
    // above the cell are cut off by the painter, which is harmless only while they are blank; the
    // check below makes sure of that.
    painter.drawImage(shift, cellSide - 2 - picture.height() + 1, picture);
    painter.end();
    // Anything outside the cell, or on its edge, would be cut off or make the frame "clipped".
    const auto [left, bottom, right, top] = art.bounds();
    // A negative right edge is how a canvas with nothing painted is recognised.
    if (right < 0)
        return std::unexpected("empty frame " + what.toStdString());
    // shift counts output pixels, not art pixels, so it is added after doubling. Each art pixel
    // covers two output pixels, hence the extra 1 on the right edge.
    const int x0 = 2 * left + shift;
    const int x1 = 2 * right + shift + 1;
    const int y0 = 89 - 2 * top;
    const int y1 = 90 - 2 * bottom;
    // Painted pixels must stay within 1 to 90 both ways. A top of art row 44 gives y0 = 89 - 88 =
    // 1 and passes; row 45 gives -1 and fails.
    if (x0 < 1 || x1 > cellSide - 2 || y0 < 1 || y1 > cellSide - 2)
        return std::unexpected("frame " + what.toStdString() + " touches its cell's edge");
    return cell;
}

QJsonObject rectJson(int x, int y, int width, int height)
{
    return QJsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Paints a cell into its place on a sheet (column `frame`, row `row`) and lists its rectangle.
void placeCell(QPainter& painter, QJsonArray& rects, int frame, int row, const QImage& cell)
{
    const int x = frame * cellPitch + cellInset;
    const int y = row * cellPitch + cellInset;
    painter.drawImage(x, y, cell);
    rects.append(rectJson(x, y, cellSide, cellSide));
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed encode
// or write leaves an earlier sheet untouched.
std::expected<void, std::string> save(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return std::unexpected("cannot write " + path.toStdString());
    return {};
}

std::expected<void, std::string> save(const QJsonObject& table, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(table).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        return std::unexpected("cannot write " + path.toStdString());
    return {};
}

// Runs of occupied indices separated by at least four empty ones, as the grooming loader finds them.
std::vector<std::pair<int, int>> runs(int length, const std::function<bool(int)>& occupied)
{
    std::vector<std::pair<int, int>> found;
    int first = -1;
    int last = -1;
    for (int i = 0; i < length; ++i) {
        if (occupied(i)) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0 && i - last >= 4) {
            found.emplace_back(first, last);
            first = -1;
        }
    }
    // A run that reaches the end, or has fewer than four empty places after it, is still open
    // here.
    if (first >= 0)
        found.emplace_back(first, last);
    return found;
}

} // namespace

SheetWriter::SheetWriter(QString folder) : m_folder(std::move(folder)) {}

std::expected<void, std::string> SheetWriter::writeAll() const
{
    if (!QDir().mkpath(m_folder))
        return std::unexpected("cannot create " + m_folder.toStdString());
    if (auto done = writeMainSheets(); !done)
        return done;
    // The two lists together cover cats 0 to 6 once each. List order sets the row, so cat 6 is on
    // the second row of the first sheet.
    if (auto done = writeHugSheet("hug-colors-v1", {1, 6}); !done)
        return done;
    if (auto done = writeHugSheet("hug-palettes-v3", {0, 2, 3, 4, 5}); !done)
        return done;
    return writeGroomSheet();
}

std::expected<void, std::string> SheetWriter::writeMainSheets() const
{
    const auto& coats = Coat::all();
    for (int cat = 0; cat < static_cast<int>(coats.size()); ++cat) {
        const Coat& coat = coats[static_cast<std::size_t>(cat)];
        const CatArtist artist(coat);
        QImage sheet(4 * cellPitch, static_cast<int>(mainSequences.size()) * cellPitch,
                     QImage::Format_ARGB32);
        sheet.fill(Qt::transparent);
        // Declared after the sheet so that an early return destroys the painter first, while the
        // image it paints on still exists.
        QPainter painter(&sheet);
        QJsonObject table;
        for (int row = 0; row < static_cast<int>(mainSequences.size()); ++row) {
            const QString name = mainSequences[static_cast<std::size_t>(row)];
            QJsonArray rects;
            for (int frame = 0; frame < 4; ++frame) {
                // The last branch takes any name not matched above, so a sequence added to
                // mainSequences without its own branch would be drawn as petted.
                PixelCanvas art = name == "idleFront"   ? artist.sitting(frame)
                                  : name == "walkRight" ? artist.walking(frame)
                                  : name == "idleRight" ? artist.standing(frame)
                                  : name == "sleep"     ? artist.sleeping(frame)
                                  : name == "eat"       ? artist.eating(frame)
                                                        : artist.petted(frame);
                const bool sideView = name == "walkRight" || name == "idleRight" || name == "eat";
                const auto cell = cellImage(art, coat.palette, sideView ? artist.sideShift() : 0,
                                            QString::fromStdString(coat.rawValue) + " " + name);
                if (!cell)
                    return std::unexpected(cell.error());
                placeCell(painter, rects, frame, row, *cell);
            }
            table.insert(name, rects);
        }
        // Painting must be finished before the image is encoded.
        painter.end();
        const QString stem = QString::fromLatin1(spriteStem(cat));
        if (auto done = save(sheet, m_folder + "/" + stem + ".png"); !done)
            return done;
        if (auto done = save(table, m_folder + "/" + stem + ".json"); !done)
            return done;
    }
    return {};
}

// Differs from the main sheets in having one row per cat instead of per sequence, with the coat's
// rawValue as the table key. Entries of cats index Coat::all() unchecked.
std::expected<void, std::string> SheetWriter::writeHugSheet(const QString& stem,
                                                            std::initializer_list<int> cats) const
{
    const auto& coats = Coat::all();
    QImage sheet(4 * cellPitch, static_cast<int>(cats.size()) * cellPitch, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    QJsonObject table;
    int row = 0;
    for (int cat : cats) {
        const Coat& coat = coats[static_cast<std::size_t>(cat)];
        const CatArtist artist(coat);
        QJsonArray rects;
        for (int frame = 0; frame < 4; ++frame) {
            const auto cell = cellImage(artist.carried(frame), coat.palette, 0,
                                        QString::fromStdString(coat.rawValue) + " carry");
            if (!cell)
                return std::unexpected(cell.error());
            placeCell(painter, rects, frame, row, *cell);
        }
        table.insert(QString::fromStdString(coat.rawValue), rects);
        ++row;
    }
    painter.end();
    if (auto done = save(sheet, m_folder + "/" + stem + ".png"); !done)
        return done;
    return save(table, m_folder + "/" + stem + ".json");
}

std::expected<void, std::string> SheetWriter::writeGroomSheet() const
{
    const auto& coats = Coat::all();
    QImage sheet(4 * groomPitch + groomInset, static_cast<int>(coats.size()) * groomPitch + groomInset,
                 QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    // Source mode copies transparent pixels as well, so each picture replaces everything under its
    // whole rectangle.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int cat = 0; cat < static_cast<int>(coats.size()); ++cat) {
        const Coat& coat = coats[static_cast<std::size_t>(cat)];
        const CatArtist artist(coat);
        int longest = 0;
        for (int pose = 0; pose < 4; ++pose) {
            const PixelCanvas art = artist.grooming(pose);
            const QImage picture = art.render(coat.palette, artScale);
            const auto [left, bottom, right, top] = art.bounds();
            // The painted extent, not the canvas size, is what counts: 31 art pixels give the 62
            // minimum and 44 give the full 88.
            const int width = (right - left + 1) * artScale;
            const int height = (top - bottom + 1) * artScale;
            const QString what =
                QString::fromStdString(coat.rawValue) + " grooming pose " + QString::number(pose);
            // More than one run means that four or more clear columns split the pose, which would
            // then be found as two.
            const auto columns = runs(picture.width(), [&](int x) {
                for (int y = 0; y < picture.height(); ++y)
                    if (opaque(picture, x, y))
                        return true;
                return false;
            });
            if (columns.size() != 1 || width < groomMinimum || height > groomLongest || width > groomLongest)
                return std::unexpected(what.toStdString() + " breaks the grooming layout");
            longest = std::max({longest, width, height});
            // Poses stand on a common baseline at the bottom of their slot.
            const int baseline = cat * groomPitch + groomInset + groomLongest;
            painter.drawImage(pose * groomPitch + groomInset, baseline - picture.height(), picture);
        }
        // The loader scales the longest side to 88, so a cat whose longest side already measures
        // 88 keeps its pixels at their drawn size. One pose per cat has to reach it, in width or
        // height.
        if (longest != groomLongest)
            return std::unexpected(coat.rawValue +
                                   ": the longest grooming pose must measure exactly 88 pixels");
    }
    painter.end();
    // The checks above saw each pose alone; this pass reads the assembled sheet, where neighbours
    // can merge. Fewer than four clear pixel rows between two cats would join them and lower the
    // count.
    const auto rows = runs(sheet.height(), [&](int y) {
        for (int x = 0; x < sheet.width(); ++x)
            if (opaque(sheet, x, y))
                return true;
        return false;
    });
    if (rows.size() != coats.size())
        return std::unexpected("grooming rows run together");
    for (const auto& [first, last] : rows) {
        // Height is tested per row of poses, not per pose, because a single low pose is allowed
        // beside a taller one.
        if (last - first + 1 < groomMinimum)
            return std::unexpected("a grooming row is too low");
        // Only this cat's pixel rows are scanned, since poses of other cats in the same columns
        // would fill the gaps.
        const auto poses = runs(sheet.width(), [&](int x) {
            for (int y = first; y <= last; ++y)
                if (opaque(sheet, x, y))
                    return true;
            return false;
        });
        if (poses.size() != 4)
            return std::unexpected("grooming poses run together");
    }
    return save(sheet, m_folder + "/groom-coats-v1.png");
}
