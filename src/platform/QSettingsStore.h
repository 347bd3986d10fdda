#pragma once

#include "SettingsStore.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryFile>

#include <memory>
#include <optional>

// The user's settings in a text file a person can read and edit: INI form, numbers as numbers, flags
// as true/false, texts as texts. By default the standard per-user place for organisation and
// application "Tumblefur", that is $XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf.
//
// Each write and removal is saved at once and atomically (a new file renamed over the old one). A file
// that cannot be read reads as empty, and one that is not INI at all (binary data, another format)
// reads as empty too and is left untouched until the first write, which replaces it with a clean file
// holding only what was written since; so does a write after the file turned into something that is
// not INI while the store was open. A line Qt would read as a binary object (@Variant(…), which we never
// write) never reaches Qt: it reads as absent, with a warning, and the first write leaves it out of the
// file; the other lines stay. One store per file per process.
class QSettingsStore final : public SettingsStore {
public:
    QSettingsStore();
    explicit QSettingsStore(const QString& filePath);
    ~QSettingsStore() override;

    // $XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf, or its standard substitute when the variable is unset.
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }
    // The file held something that is not INI text; it is replaced at the first write.
    bool foreignFile() const { return m_foreign; }

    QVariant value(QAnyStringView key) const override;

protected:
    std::expected<void, WriteError> store(QAnyStringView key, const QVariant& value) override;

private:
    // What tells a file changed on disk since we last looked at it.
    struct FileStamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const FileStamp&) const = default;
    };

    void open() const;
    FileStamp stamp() const;
    // Looks at the file before Qt does.
    void inspectFile() const;
    void inspectIfChanged() const;

    QString m_filePath;
    // A read follows the file on disk, which may have changed since: these change on reads too.
    mutable std::unique_ptr<QSettings> m_settings;
    mutable bool m_foreign = false;
    mutable FileStamp m_stamp;
    // While the file holds lines Qt must never read: the file without them, which the next write
    // saves, and a private copy of it that Qt reads until then.
    mutable std::optional<QByteArray> m_cleanBytes;
    mutable std::unique_ptr<QTemporaryFile> m_readCopy;
};
