#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

// A complete, valid resource folder painted in code: seven main sheets with 46 × 40 frames, both hug
// sheets and the grooming sheet. Tests break one piece of it at a time.
class SpriteFixture {
public:
    static constexpr int cellWidth = 46;
    static constexpr int cellHeight = 40;

    SpriteFixture();

    QString root() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.path() + "/CatSprites/" + name; }

    void write(const QString& name, const QByteArray& bytes) const;
    void writeImage(const QString& name, const QImage& image) const;
    void remove(const QString& name) const;
    // Puts a FIFO (that no one ever writes) in the file's place.
    void replaceWithFifo(const QString& name) const;
    // Puts a symbolic link to `target` in the file's place.
    void replaceWithLink(const QString& name, const QString& target) const;
    // Makes the file `bytes` long (the new part reads as zeros and takes no room on disk).
    void growTo(const QString& name, qint64 bytes) const;

    // A main sheet of 4 × 6 cells; each frame a solid body with a transparent margin.
    static QImage mainSheet();
    static QByteArray mainTable();
    // Seven rows of four poses; `poses` per row and the pose size can be changed to break it.
    static QImage groomSheet(int rows = 7, int poses = 4, int gap = 8);

private:
    QTemporaryDir m_dir;
};

// Encodes a PNG in memory.
QByteArray pngBytes(const QImage& image);
