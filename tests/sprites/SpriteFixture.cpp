/*
 * Builds a valid set of sprite resources in a temporary folder and offers ways to damage it file
 * by file. The constructor paints the sheets and writes frame tables laid out on the same cells,
 * so picture and table agree. The files it makes are stored through write, which tests can also
 * call to replace one. The changing methods are const because they touch only the disk, and the
 * folder goes away with the fixture object.
 */
#include "SpriteFixture.h"

#include "Companion.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The position is the row in the main sheet: sleep is index 3, so its frames start at y = 3 × 40 =
// 120.
const char* const mainNames[] = {"idleFront", "walkRight", "idleRight", "sleep", "eat", "pet"};

QJsonObject rect(int x, int y, int w, int h)
{
    return QJsonObject{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

QImage transparent(int w, int h)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds arbitrary pixels until it is filled.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

SpriteFixture::SpriteFixture()
{
    // Comes first because write opens files but makes no folders.
    QDir(m_dir.path()).mkpath("CatSprites");
    for (Companion c : Companion::allCases) {
        const QString stem = QString::fromUtf8(c.spriteStem().data(), c.spriteStem().size());
        writeImage(stem + ".png", mainSheet());
        write(stem + ".json", mainTable());
    }
    // Both hug sheets list every cat: four 40 × 40 frames in one row.
    QImage hug = transparent(160, 40);
    {
        // The block ends the painter before the sheet is encoded. Each body keeps 4 empty pixels
        // left, right and above it in its cell, and 2 below.
        QPainter p(&hug);
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRect(i * 40 + 4, 4, 32, 34), QColor(200, 120, 60));
    }
    // One table serves both files, with the same four rectangles for each cat, so a cat is found
    // whichever hug sheet its hugStem names.
    QJsonObject hugTable;
    for (Companion c : Companion::allCases) {
        QJsonArray rects;
        for (int i = 0; i < 4; ++i)
            rects.append(rect(i * 40, 0, 40, 40));
        hugTable.insert(QString::fromUtf8(c.rawValue().data(), c.rawValue().size()), rects);
    }
    for (const char* stem : {"hug-colors-v1", "hug-palettes-v3"}) {
        writeImage(QString(stem) + ".png", hug);
        write(QString(stem) + ".json", QJsonDocument(hugTable).toJson());
    }
    writeImage("groom-coats-v1.png", groomSheet());
}

QImage SpriteFixture::mainSheet()
{
    QImage sheet = transparent(4 * cellWidth, 6 * cellHeight);
    QPainter p(&sheet);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column) {
            // A body standing on the cell's bottom row, with one transparent column and row at the far
            // edges so no frame counts as clipped.
            p.fillRect(QRect(column * cellWidth + 1, row * cellHeight + 1, cellWidth - 2, cellHeight - 1),
                       QColor(40 * row, 60 * column, 200));
        }
    }
    return sheet;
}

QByteArray SpriteFixture::mainTable()
{
    QJsonObject table;
    for (int row = 0; row < 6; ++row) {
        QJsonArray rects;
        for (int column = 0; column < 4; ++column)
            rects.append(rect(column * cellWidth, row * cellHeight, cellWidth, cellHeight));
        table.insert(mainNames[row], rects);
    }
    return QJsonDocument(table).toJson();
}

QImage SpriteFixture::groomSheet(int rows, int poses, int gap)
{
    // Both sides exceed the 62 pixels a stretch needs to count as a pose, and the default gap of 8
    // exceeds the 3 that would be bridged. The default sheet is 4 × 78 + 8 = 320 wide and 7 × 74 +
    // 8 = 526 high.
    constexpr int poseWidth = 70;
    constexpr int poseHeight = 66;
    QImage sheet = transparent(poses * (poseWidth + gap) + gap, rows * (poseHeight + gap) + gap);
    QPainter p(&sheet);
    for (int row = 0; row < rows; ++row) {
        for (int pose = 0; pose < poses; ++pose) {
            p.fillRect(
                QRect(gap + pose * (poseWidth + gap), gap + row * (poseHeight + gap), poseWidth, poseHeight),
                QColor(30 * row, 50 * pose, 120));
        }
    }
    return sheet;
}

void SpriteFixture::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

void SpriteFixture::writeImage(const QString& name, const QImage& image) const
{
    write(name, pngBytes(image));
}

void SpriteFixture::remove(const QString& name) const
{
    QFile::remove(file(name));
}

void SpriteFixture::replaceWithFifo(const QString& name) const
{
    // mkfifo fails if the path exists, so the old file has to go first.
    remove(name);
    if (::mkfifo(QFile::encodeName(file(name)).constData(), 0600) != 0)
        ADD_FAILURE() << "cannot make a FIFO for " << qPrintable(name);
}

void SpriteFixture::replaceWithLink(const QString& name, const QString& target) const
{
    remove(name);
    if (!QFile::link(target, file(name)))
        ADD_FAILURE() << "cannot link " << qPrintable(name) << " to " << qPrintable(target);
}

void SpriteFixture::growTo(const QString& name, qint64 bytes) const
{
    QFile f(file(name));
    // ReadWrite without Truncate keeps the existing content, so a file that grows still begins
    // with its old bytes.
    if (!f.open(QIODevice::ReadWrite) || !f.resize(bytes))
        ADD_FAILURE() << "cannot grow " << qPrintable(name);
}
