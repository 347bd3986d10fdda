/*
 * Builds a complete set of valid sprite files in code and keeps it both in memory and in a
 * temporary folder. The sheets are made as FuzzPicture descriptions and decoded by the same code
 * the fuzzers use, while the frame tables are compact JSON laid over the same cell grid. The
 * constructor fills the map and then writes it all out; afterwards a fuzzer overwrites a file with
 * write() and gets the valid bytes back with restore().
 */
#include "FuzzResources.h"

#include "Companion.h"
#include "FuzzPicture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace FuzzResources {

namespace {

constexpr int cellWidth = 46; // px, main sheet cells
constexpr int cellHeight = 40;
constexpr int hugSide = 40;
constexpr int poseWidth = 70; // px, grooming poses
constexpr int poseHeight = 66;

// The index is the sheet row, so the order and the six entries must match the row loops below.
const char* const mainNames[] = {"idleFront", "walkRight", "idleRight", "sleep", "eat", "pet"};

QJsonObject rect(int x, int y, int w, int h)
{
    return QJsonObject{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The reader only views the description, which must stay alive until the picture is made.
QByteArray pictureFile(const QByteArray& description)
{
    FuzzBytes bytes(reinterpret_cast<const std::uint8_t*>(description.constData()),
                    std::size_t(description.size()));
    return FuzzPicture::file(bytes);
}

} // namespace

QByteArray mainSheetDescription()
{
    // The sheet is 184 × 240. Column 1 of row 0 spans x 46 to 91; its body covers x 47 to 90 and y
    // 1 to 39, which leaves the top row clear as well.
    std::vector<FuzzPicture::Shape> shapes;
    // A body standing on each cell's bottom row, with a transparent column at each side.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column)
            shapes.push_back({column * cellWidth + 1, row * cellHeight + 1, cellWidth - 2, cellHeight - 1});
    }
    return FuzzPicture::describe(4 * cellWidth, 6 * cellHeight, shapes);
}

// The rectangles tile the sheet exactly: the last one starts at 138, 200 and ends at 184, 240. A
// change to the cell size reaches both through the constants.
QByteArray mainTable()
{
    QJsonObject table;
    for (int row = 0; row < 6; ++row) {
        QJsonArray rects;
        for (int column = 0; column < 4; ++column)
            rects.append(rect(column * cellWidth, row * cellHeight, cellWidth, cellHeight));
        table.insert(QLatin1String(mainNames[row]), rects);
    }
    return QJsonDocument(table).toJson(QJsonDocument::Compact);
}

QByteArray hugSheetDescription()
{
    std::vector<FuzzPicture::Shape> shapes;
    // Each body keeps 4 px clear at the left, right and top and 2 px below: the second covers x 44
    // to 75 of its cell, 40 to 79.
    for (int i = 0; i < 4; ++i)
        shapes.push_back({i * hugSide + 4, 4, hugSide - 8, hugSide - 6});
    return FuzzPicture::describe(4 * hugSide, hugSide, shapes);
}

QByteArray hugTable()
{
    QJsonObject table;
    // One table holds an entry for each cat, all with the same four rectangles, so the same bytes
    // serve every hug sheet.
    for (Companion c : Companion::allCases) {
        QJsonArray rects;
        for (int i = 0; i < 4; ++i)
            rects.append(rect(i * hugSide, 0, hugSide, hugSide));
        table.insert(fromView(c.rawValue()), rects);
    }
    return QJsonDocument(table).toJson(QJsonDocument::Compact);
}

// The defaults give 4 × 78 + 8 = 320 by 7 × 74 + 8 = 526 px. Keep both sides within maxSide and
// the poses within 255, or the description no longer decodes to this sheet.
QByteArray groomSheetDescription(int rows, int poses, int gap)
{
    std::vector<FuzzPicture::Shape> shapes;
    for (int row = 0; row < rows; ++row) {
        // The gap also runs round the outside: with a gap of 8 the first pose covers x 8 to 77 and
        // the next starts at 86.
        for (int pose = 0; pose < poses; ++pose)
            shapes.push_back(
                {gap + pose * (poseWidth + gap), gap + row * (poseHeight + gap), poseWidth, poseHeight});
    }
    return FuzzPicture::describe(poses * (poseWidth + gap) + gap, rows * (poseHeight + gap) + gap, shapes);
}

Folder::Folder()
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("CatSprites")))
        std::abort();
    for (Companion c : Companion::allCases) {
        m_valid[fromView(c.spriteStem()) + QStringLiteral(".png")] = pictureFile(mainSheetDescription());
        m_valid[fromView(c.spriteStem()) + QStringLiteral(".json")] = mainTable();
        m_valid[fromView(c.hugStem()) + QStringLiteral(".png")] = pictureFile(hugSheetDescription());
        m_valid[fromView(c.hugStem()) + QStringLiteral(".json")] = hugTable();
    }
    m_valid[QStringLiteral("groom-coats-v1.png")] = pictureFile(groomSheetDescription());
    for (const auto& [name, bytes] : m_valid)
        write(name, bytes);
}

void Folder::write(const QString& name, const QByteArray& bytes)
{
    // Truncating matters when a short file replaces a longer one: no old tail may remain.
    QFile file(sprites() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort(); // the harness itself is broken: stop rather than fuzz a half-written folder
}

void Folder::restore(const QString& name)
{
    // Names the constructor did not register are left as they are.
    const auto found = m_valid.find(name);
    if (found != m_valid.end())
        write(name, found->second);
}

} // namespace FuzzResources
