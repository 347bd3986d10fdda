#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

// A valid sprite resource folder for the fuzzers: every file the loaders read, made in code. Fuzzers
// overwrite one or two files for a run and put the valid ones back afterwards, so each run starts from
// the same folder.
namespace FuzzResources {

// The same pictures as FuzzPicture descriptions (for seeds), and the valid frame tables.
QByteArray mainSheetDescription();
QByteArray mainTable();
QByteArray hugSheetDescription();
QByteArray hugTable();
QByteArray groomSheetDescription(int rows = 7, int poses = 4, int gap = 8);

class Folder {
public:
    Folder();

    // The resource root (holding CatSprites) and the CatSprites folder itself.
    QString root() const { return m_dir.path(); }
    QString sprites() const { return m_dir.path() + QStringLiteral("/CatSprites"); }

    void write(const QString& name, const QByteArray& bytes);
    // Puts back the valid file of that name.
    void restore(const QString& name);

private:
    QTemporaryDir m_dir;
    std::map<QString, QByteArray> m_valid;
};

} // namespace FuzzResources
