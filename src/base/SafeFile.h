#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <expected>

// Reading and replacing the program's few files without being led astray by what sits at their paths.
//
// A read never blocks: a FIFO, a device or a socket at the path is not read (a FIFO would hang the
// program for good), and neither is a file beyond the caller's size limit.
//
// A replacement never writes through a link: the folder is opened once (reached only through links that
// this user or root alone could have placed: see ReplaceProblem::linkOnTheWay), the new contents go to a
// fresh file made in it (never an existing one), and that file is renamed over the name. A link at the
// name, or one that appears there meanwhile, is replaced itself; whatever it pointed at stays untouched.
// (Only the user's own link in the user's own folder may be followed, where the caller asks for it.)
namespace SafeFile {

// What identifies one version of a file on disk; equal stamps mean nothing changed that we can tell.
struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Stamp&) const = default;
};

enum class ReadProblem {
    missing,    // nothing at the path, or a folder on the way is missing
    notRegular, // a folder, FIFO, device or socket: never read
    link,       // a link, where the caller asked not to follow one
    tooLarge,   // over the caller's limit
    unreadable, // permissions, I/O errors
};

struct Contents {
    QByteArray bytes;
    Stamp stamp;
};

enum class Links {
    follow,
    refuse,
    // Only the user's own links in the user's own folders, as a replacement with `followOwnLinks` follows
    // them: a link anywhere else may be another user's, leading to a file of ours they want a copy of.
    ownOnly,
};

// On `unreadable`, errno tells why.
[[nodiscard]] std::expected<Contents, ReadProblem> read(const QString& path, qint64 sizeLimit,
                                                        Links links = Links::follow);

// The stamp of what is at `path` now (following links); `exists` false when nothing is.
[[nodiscard]] Stamp stampOf(const QString& path);

enum class ReplaceProblem {
    noFolder, // the folder cannot be opened (missing, not a folder, a link, no permission)
    occupied, // a folder sits at the name, or anything but a plain file where `onlyOverPlainFiles` is asked
    notWritable,  // the file at the name may not be written by us, or the folder is read-only
    failed,       // writing or renaming failed (a full disk, a sticky folder owned by someone else)
    linkOnTheWay, // a link on the way to the folder may be another user's doing (see replace())
};

struct ReplaceOptions {
    // Leave the name alone when a link, a FIFO or anything but a plain file sits there at the time of the
    // call; otherwise such a name is replaced (never a folder).
    bool onlyOverPlainFiles = false;
    // Refuse when the file at the name is read-only to us, as an editor would.
    bool respectReadOnly = true;
    // A link at the name that we made in a folder of ours that nobody else may write to (a file kept
    // with the user's dotfiles; a folder its group may write counts when that group is the user's alone)
    // is followed: the file it leads to is replaced, atomically in its own folder,
    // and the link stays. A link of ours to anything but a file (/dev/null, a FIFO) is left as it is, as
    // `occupied`. Anywhere else a link is treated as above and nothing is written through it.
    bool followOwnLinks = false;
};

// Replaces the file at `path` with `contents` atomically: a crash at any point leaves either the old file
// or the new one whole. On failure errno tells why.
[[nodiscard]] std::expected<void, ReplaceProblem> replace(const QString& path, QByteArrayView contents,
                                                          ReplaceOptions options = {});

// Removes the temporary files that replacements of `path` left behind when they were cut short (a crash,
// a kill): plain files of ours, named as replace() names them, that no replacement holds (each locks its
// file while it writes, in this process or another) and not made this very moment. Returns how many were
// removed.
int removeLeftovers(const QString& path);

// Removes the name `path` itself (a link is removed, never its target); true when nothing is there after.
[[nodiscard]] bool removeName(const QString& path);

// A name Qt can hand back to the system for the folder at `path` (its bytes, as the system sees them): the
// path itself when it is valid UTF-8; otherwise, since Qt cannot spell it, /proc/self/fd/N for a
// descriptor of the folder held open for the rest of the run. Empty when such a folder cannot be opened.
[[nodiscard]] QString nameableFolder(const QByteArray& path);

// The folder an environment variable names (XDG_CONFIG_HOME, HOME) as nameableFolder() gives it; empty
// when the variable is unset or not an absolute path. A folder not made yet is named as Qt reads it.
[[nodiscard]] QString folderFromEnvironment(const char* variable);

} // namespace SafeFile
