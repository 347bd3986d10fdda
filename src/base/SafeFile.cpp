#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int attemptsAtAFreshName = 16;
// s: a temporary file this new may be between its making and its lock (removeLeftovers).
constexpr int justMade = 5;
// s: where no lock can be asked, a temporary file untouched this long is a save cut short.
constexpr int untouchedLong = 60;

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

SafeFile::Stamp stampFrom(const struct stat& info)
{
    return {
        true, info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

SafeFile::Stamp SafeFile::stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return stampFrom(info);
}

namespace {

constexpr int mostLinksFollowed = 8;

// The folder part and the name part of a path in bytes, as the system sees it.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.first(slash), path.sliced(slash + 1)};
}

// Where a link of ours at `name` in `folder` leads, when the folder is ours and nobody else may write to
// it: then the link can only be the user's own doing. Empty otherwise.
// Whether the group `gid` is the user's alone: their own primary group with nobody else listed in it (user
// private groups, where the user's folders are made group-writable by a umask of 002).
bool isPrivateGroup(gid_t gid)
{
    if (gid != ::getegid())
        return false;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    passwd user{};
    passwd* me = nullptr;
    std::vector<char> userBuffer(16384);
    if (::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &me) != 0 || !me)
        return false;
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, me->pw_name) != 0)
            return false;
    }
    return true;
}

// Whether others than the folder's owner may add or replace names in it (a group of the user's own aside).
bool othersMayWriteIn(const struct stat& folder)
{
    return (folder.st_mode & S_IWOTH) != 0 ||
           ((folder.st_mode & S_IWGRP) != 0 && !isPrivateGroup(folder.st_gid));
}

// Whether every link on the way to the folder `path` (absolute) can only be the doing of this user or of
// root: another user's link, or one in a folder others may write to without the sticky bit (where they
// may replace even ours), may lead wherever that user likes. Links those links lead to are not looked at.
bool trustedWayTo(const QByteArray& path)
{
    QByteArray reached;
    struct stat container {};
    if (::stat("/", &container) != 0)
        return false;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        reached += '/' + part;
        struct stat entry {};
        if (::lstat(reached.constData(), &entry) != 0)
            return true; // missing from here: whatever opens it tells
        if (S_ISLNK(entry.st_mode)) {
            const bool ours = entry.st_uid == ::geteuid() || entry.st_uid == 0;
            if (!ours || (othersMayWriteIn(container) && (container.st_mode & S_ISVTX) == 0))
                return false;
        }
        if (::stat(reached.constData(), &container) != 0)
            return true;
    }
    return true;
}

QByteArray ownLinkTarget(int folder, const QByteArray& folderName, const QByteArray& name)
{
    struct stat folderInfo {};
    struct stat link {};
    if (::fstat(folder, &folderInfo) != 0 || folderInfo.st_uid != ::geteuid() || othersMayWriteIn(folderInfo))
        return {};
    if (::fstatat(folder, name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
        link.st_uid != ::geteuid())
        return {};
    QByteArray target(qsizetype(PATH_MAX), '\0');
    const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return target.startsWith('/') ? target : folderName + '/' + target;
}

std::expected<void, SafeFile::ReplaceProblem> replaceIn(const QByteArray& folderName, const QByteArray& name,
                                                        QByteArrayView contents,
                                                        const SafeFile::ReplaceOptions& options,
                                                        int linksLeft, bool throughALink = false)
{
    using SafeFile::ReplaceProblem;
    if (name.isEmpty() || name == "." || name == "..")
        return std::unexpected(ReplaceProblem::occupied);

    // The folder may be reached through links (a settings folder kept with the user's dotfiles), but only
    // through links nobody else could have placed. The name inside it is never followed, unless it is the
    // user's own link in the user's own folder and the caller asks for that.
    if (!trustedWayTo(folderName))
        return std::unexpected(ReplaceProblem::linkOnTheWay);
    const Descriptor folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return std::unexpected(ReplaceProblem::noFolder);

    if (options.followOwnLinks && linksLeft > 0) {
        if (const QByteArray target = ownLinkTarget(folder.get(), folderName, name); !target.isEmpty()) {
            const auto [targetFolder, targetName] = splitPath(target);
            return replaceIn(targetFolder, targetName, contents, options, linksLeft - 1, true);
        }
    }

    struct stat existing {};
    if (::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool plain = S_ISREG(existing.st_mode);
        // A link followed leads to a file: one to /dev/null or a FIFO says where not to save, and what it
        // leads to is never replaced.
        if (S_ISDIR(existing.st_mode) || (!plain && (options.onlyOverPlainFiles || throughALink)))
            return std::unexpected(ReplaceProblem::occupied);
        if (plain && options.respectReadOnly &&
            ::faccessat(folder.get(), name.constData(), W_OK, AT_EACCESS) != 0)
            return std::unexpected(ReplaceProblem::notWritable);
    }

    // A fresh name nobody else can have prepared: O_EXCL with O_NOFOLLOW refuses any file or link there.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < attemptsAtAFreshName && fd < 0; ++attempt) {
        temporary =
            '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".new";
        fd = ::openat(folder.get(), temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return std::unexpected(errno == EACCES || errno == EROFS ? ReplaceProblem::notWritable
                                                                 : ReplaceProblem::failed);
    const Descriptor file(fd);
    // Held until the file is renamed or removed: a start meanwhile sees a save under way (removeLeftovers).
    (void)::flock(file.get(), LOCK_EX);
    // The mode of the file we replace, when it is ours (someone else's mode is not ours to copy).
    if (S_ISREG(existing.st_mode) && existing.st_uid == ::geteuid())
        (void)::fchmod(file.get(), existing.st_mode & 07777);
    const bool written = writeAll(file.get(), contents) && ::fsync(file.get()) == 0 &&
                         ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) == 0;
    if (!written) {
        const int cause = errno;
        ::unlinkat(folder.get(), temporary.constData(), 0);
        errno = cause;
        return std::unexpected(ReplaceProblem::failed);
    }
    (void)::fsync(folder.get()); // the rename itself survives a crash
    return {};
}

// The path with every link at its end followed while it is the user's own in the user's own folder (as
// replaceIn follows them); none when another link stands in the way, or too many.
std::optional<QByteArray> withOwnLinksFollowed(QByteArray path)
{
    for (int linksLeft = mostLinksFollowed; linksLeft >= 0; --linksLeft) {
        const auto [folderName, name] = splitPath(path);
        if (!trustedWayTo(folderName))
            return std::nullopt;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path; // the open tells what else is there
        const Descriptor folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const QByteArray target =
            folder.valid() ? ownLinkTarget(folder.get(), folderName, name) : QByteArray();
        if (target.isEmpty())
            return std::nullopt;
        path = target;
    }
    return std::nullopt;
}

// Whether `entry` is named as replace() names its temporary files for `name`.
bool isTemporaryName(QByteArrayView entry, QByteArrayView name)
{
    const QByteArray prefix = '.' + name.toByteArray() + '.';
    if (!entry.startsWith(prefix) || !entry.endsWith(".new"))
        return false;
    const QByteArrayView middle = entry.sliced(prefix.size()).chopped(4);
    return !middle.isEmpty() && std::ranges::all_of(middle, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

} // namespace

std::expected<SafeFile::Contents, SafeFile::ReadProblem> SafeFile::read(const QString& path, qint64 sizeLimit,
                                                                        Links links)
{
    QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::ownOnly) {
        const std::optional<QByteArray> resolved = withOwnLinksFollowed(native);
        if (!resolved)
            return std::unexpected(ReadProblem::link);
        native = *resolved;
    }
    if (links != Links::follow)
        flags |= O_NOFOLLOW; // also where a link appears after the look above
    const Descriptor fd(::open(native.constData(), flags));
    if (!fd.valid()) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return std::unexpected(ReadProblem::missing);
        case ELOOP:
            return std::unexpected(links != Links::follow ? ReadProblem::link : ReadProblem::unreadable);
        case ENXIO: // a socket, or a FIFO nobody writes to on some systems
        case EISDIR:
            return std::unexpected(ReadProblem::notRegular);
        default:
            return std::unexpected(ReadProblem::unreadable);
        }
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(ReadProblem::unreadable);
    if (!S_ISREG(info.st_mode))
        return std::unexpected(ReadProblem::notRegular);
    if (info.st_size > sizeLimit)
        return std::unexpected(ReadProblem::tooLarge);

    Contents contents{{}, stampFrom(info)};
    // The file may grow while we read: one byte more than the limit tells.
    contents.bytes.resize(qsizetype(std::min<qint64>(info.st_size, sizeLimit) + 1));
    qsizetype filled = 0;
    while (filled < contents.bytes.size()) {
        const ssize_t got =
            ::read(fd.get(), contents.bytes.data() + filled, size_t(contents.bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(ReadProblem::unreadable);
        if (got == 0)
            break;
        filled += got;
        if (filled == contents.bytes.size() && filled <= sizeLimit)
            contents.bytes.resize(std::min<qsizetype>(filled * 2, sizeLimit + 1));
    }
    if (filled > sizeLimit)
        return std::unexpected(ReadProblem::tooLarge);
    contents.bytes.truncate(filled);
    return contents;
}

std::expected<void, SafeFile::ReplaceProblem> SafeFile::replace(const QString& path, QByteArrayView contents,
                                                                ReplaceOptions options)
{
    const QFileInfo location(path);
    return replaceIn(QFile::encodeName(location.absolutePath()), QFile::encodeName(location.fileName()),
                     contents, options, mostLinksFollowed);
}

int SafeFile::removeLeftovers(const QString& path)
{
    const QFileInfo location(path);
    const QByteArray name = QFile::encodeName(location.fileName());
    const int folder =
        ::open(QFile::encodeName(location.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    DIR* entries = ::fdopendir(folder); // owns the descriptor from here
    if (!entries) {
        ::close(folder);
        return 0;
    }
    const qint64 now = nanoseconds([] {
        timespec time{};
        ::clock_gettime(CLOCK_REALTIME, &time);
        return time;
    }());
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name, name))
            continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const qint64 age = now - nanoseconds(info.st_mtim);
        if (age < qint64(justMade) * 1'000'000'000)
            continue;
        // A save under way holds its file locked; one that cannot be asked is judged by its age alone.
        const Descriptor file(
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file.valid())
            continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 &&
            (errno == EWOULDBLOCK || age < qint64(untouchedLong) * 1'000'000'000))
            continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(entries);
    return removed;
}

bool SafeFile::removeName(const QString& path)
{
    const QFileInfo location(path);
    const Descriptor folder(
        ::open(QFile::encodeName(location.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return errno == ENOENT;
    return ::unlinkat(folder.get(), QFile::encodeName(location.fileName()).constData(), 0) == 0 ||
           errno == ENOENT;
}

QString SafeFile::nameableFolder(const QByteArray& path)
{
    const QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) == path)
        return name;
    // The system finds files by bytes: a descriptor gives the folder a plain name under /proc.
    static QMutex guard;
    static QHash<QByteArray, int> held;
    const QMutexLocker locked(&guard);
    int descriptor = held.value(path, -1);
    if (descriptor < 0) {
        descriptor = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return {};
        held.insert(path, descriptor);
    }
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

QString SafeFile::folderFromEnvironment(const char* variable)
{
    const QByteArray path = qgetenv(variable);
    if (!path.startsWith('/'))
        return {};
    const QString folder = nameableFolder(path);
    return folder.isEmpty() ? QFile::decodeName(path) : folder;
}
