#pragma once

#include "Failure.h"

#include <QString>

#include <expected>
#include <optional>

// The per-user XDG autostart entry that starts Tumblefur at login:
// $XDG_CONFIG_HOME/autostart/tumblefur.desktop (~/.config/autostart when the variable is unset or not an
// absolute path). The file is the only record of the choice: it is read afresh on every question, so a
// change made by hand or by the desktop's session settings is always seen.
//
// An entry counts as ours when it carries the key X-Tumblefur-Autostart=true. Only our own entry is ever
// rewritten or removed; any other file at that path (hand-written, broken or unreadable) is left as it
// is, and a request that would change it fails with `notOurEntry`.
class AutostartEntry {
public:
    enum class FailureCode : int {
        notOurEntry = 1,       // another file sits at the entry's path; left unchanged
        cannotCreate = 2,      // the autostart folder cannot be made
        cannotWrite = 3,       // the entry cannot be written (a full disk, a read-only folder)
        cannotRemove = 4,      // our entry cannot be removed
        unwritableProgram = 5, // the program's path cannot be written in an entry
    };

    enum class State {
        absent,   // no file
        enabled,  // a file that starts Tumblefur and is neither hidden nor switched off
        disabled, // a file that starts Tumblefur but is hidden or switched off
        foreign,  // a file that does not start Tumblefur, or cannot be read
    };

    // The user's entry, starting `program` (see defaultProgram()).
    AutostartEntry();
    // An entry at `filePath` that starts `program` (a name looked up on PATH, or an absolute path).
    AutostartEntry(QString filePath, QString program);

    // $XDG_CONFIG_HOME/autostart/tumblefur.desktop, from the environment at the time of the call; empty
    // without HOME and XDG_CONFIG_HOME.
    static QString userFilePath();
    // Why `program` cannot be started from an entry (a '%' or a control character in it), or nullopt.
    static std::optional<QString> programProblem(const QString& program);
    // "tumblefur" when that name on PATH is this very program (an installed copy), else the absolute
    // path of the running executable (a build from source), so the entry starts what is running now.
    static QString defaultProgram();

    const QString& filePath() const { return m_filePath; }
    const QString& program() const { return m_program; }

    State state() const;
    bool isEnabled() const { return state() == State::enabled; }
    // True when the file at the path is a plain file this class wrote (whatever its state); never a link.
    bool isOurs() const;
    // For a person: why the file at the path is left alone (another program's, written by hand, a link,
    // a folder); empty when there is none or it is ours.
    QString whyNotOurs() const;

    // Writes our entry atomically and never through a link, creating the folder when missing. An entry that
    // already starts Tumblefur is left as it is; a foreign one makes this fail with `notOurEntry`, a
    // program path no entry can hold with `unwritableProgram`.
    [[nodiscard]] std::expected<void, Failure> enable() const;
    // Removes our entry, whatever its state. Without it, an entry that does not start Tumblefur at login
    // is already "off" (success, nothing changes); one that does, but is not ours, makes this fail with
    // `notOurEntry`.
    [[nodiscard]] std::expected<void, Failure> disable() const;
    [[nodiscard]] std::expected<void, Failure> setEnabled(bool on) const { return on ? enable() : disable(); }

    // The text of our entry.
    QByteArray contents() const;

private:
    QString m_filePath;
    QString m_program;
};

constexpr const char* domainOf(AutostartEntry::FailureCode)
{
    return "Tumblefur.Autostart";
}
