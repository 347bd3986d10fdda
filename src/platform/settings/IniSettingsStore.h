#pragma once

#include "IniDocument.h"
#include "SafeFile.h"
#include "SettingsStore.h"

#include <QHash>
#include <QSet>

// The user's settings in a text file a person can read and edit, in the INI form QSettings reads and
// writes: numbers as numbers, flags as true/false, texts as texts. By default the standard per-user place
// for organisation and application "Tumblefur": $XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf, or
// ~/.config/Tumblefur/Tumblefur.conf.
//
// The file is read as QSettings reads it (see IniDocument) and is followed while the program runs: a file
// changed on disk is read again. Each write and removal is saved at once, atomically, and changes only the
// lines of its own key: every other line, known to us or not, stays as it was. It is never read or written
// through a link, except the user's own link in the user's own folder (a file kept with their dotfiles):
// then the file it leads to is read, and replaced in its folder (see SafeFile). Any other link reads as a
// file that is not settings. Temporary files that saves cut short left beside the file are removed when
// the store is made. A save that fails says why once on standard error and in `saveProblem()`, until one
// succeeds.
//
// Zeros at the end of the file (what a crash may leave) are read past, as Qt does, and kept. A file that
// is plainly not settings (binary data, or text without a single key, or a FIFO, a device or
// a folder in its place) reads as empty and is left alone, with one line on standard error; writes are
// kept for this run without being saved, until the user changes a setting (`userChangedASetting`): then
// it is replaced by a file holding every value written since the start. A file that cannot be read
// (permissions, or far larger than any settings file: over 4 MB) is never replaced. Without a place for the
// file (no HOME and no XDG_CONFIG_HOME) nothing is saved, and one line on standard error says so. One store
// per file per process.
class IniSettingsStore final : public SettingsStore {
public:
    IniSettingsStore();
    explicit IniSettingsStore(const QString& filePath);

    // $XDG_CONFIG_HOME/Tumblefur/Tumblefur.conf when that variable is an absolute path, else
    // $HOME/.config/Tumblefur/Tumblefur.conf; empty without either.
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }
    // The file at the path is plainly not settings; it is left as it is until the user changes a setting.
    bool foreignFile() const { return m_condition == Condition::foreign; }

    QVariant value(QAnyStringView key) const override;
    void userChangedASetting() override { m_userChanged = true; }

protected:
    [[nodiscard]] std::expected<void, WriteError> store(QAnyStringView key, const QVariant& value) override;

private:
    enum class Condition {
        settings,   // settings text, or no file yet
        foreign,    // plainly not settings: read as empty, not replaced until the user changes a setting
        unreadable, // cannot be read: never replaced
    };

    // Reads the file again when it changed on disk since we last looked.
    void follow() const;
    void load() const;
    [[nodiscard]] std::expected<void, WriteError> save();
    // Says why on standard error, once until a save succeeds again.
    [[nodiscard]] std::expected<void, WriteError> notSaved(const QString& reason);

    QString m_filePath;
    // The file as last read and written; a read may find it changed on disk, so these change on reads.
    mutable IniDocument m_document;
    mutable SafeFile::Stamp m_stamp;
    mutable Condition m_condition = Condition::settings;
    mutable QString m_unreadable; // why, when the file cannot be read
    mutable bool m_toldAboutFile = false;
    mutable QSet<QString> m_toldAboutKeys;
    // Every value written this run, and the keys among them not yet on disk.
    QHash<QString, QVariant> m_written;
    QSet<QString> m_unsaved;
    bool m_userChanged = false;
};
