#include "AutostartEntry.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {

const QString programName = QStringLiteral("tumblefur");
const QString ownerKey = QStringLiteral("X-Tumblefur-Autostart");
constexpr qint64 largestEntry = 64 * 1024; // bytes; anything larger is not a desktop entry we read

// The keys of the [Desktop Entry] group, values unescaped; nullopt when the file cannot be read or is
// not a desktop entry.
std::optional<QHash<QString, QString>> readEntry(const QString& path)
{
    // A FIFO or a device here must not stop the program: only a plain file is read.
    const auto file = SafeFile::read(path, largestEntry);
    if (!file)
        return std::nullopt;
    const QString text = QString::fromUtf8(file->bytes);
    QHash<QString, QString> keys;
    bool inGroup = false;
    bool sawGroup = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The main group must come first.
            inGroup = !sawGroup && line == QLatin1String("[Desktop Entry]");
            if (!sawGroup && !inGroup)
                return std::nullopt;
            sawGroup = true;
            continue;
        }
        if (!sawGroup)
            return std::nullopt;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0)
            continue;
        QString value;
        const QString escaped = line.mid(equals + 1).trimmed();
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            const QChar c = escaped[i];
            if (c != QLatin1Char('\\') || i + 1 == escaped.size()) {
                value += c;
                continue;
            }
            const QChar next = escaped[++i];
            value += next == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                     : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                     : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                     : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                                : next;
        }
        keys.insert(line.left(equals).trimmed(), value);
    }
    if (!sawGroup)
        return std::nullopt;
    return keys;
}

// The words of an Exec value: double quotes group, and inside them a backslash escapes the next
// character.
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// Whether the command starts a program named tumblefur, also through `env NAME=value ...`.
bool startsTumblefur(const QString& exec)
{
    QStringList words = execWords(exec);
    if (!words.isEmpty() && QFileInfo(words.front()).fileName() == QLatin1String("env")) {
        words.pop_front();
        while (!words.isEmpty() && words.front().contains(QLatin1Char('=')) &&
               !words.front().startsWith(QLatin1Char('/')))
            words.pop_front();
    }
    return !words.isEmpty() &&
           QFileInfo(words.front().replace(QStringLiteral("%%"), QStringLiteral("%"))).fileName() ==
               programName;
}

// One Exec argument, quoted where the desktop entry format asks for it, then escaped as a string value.
// The argument holds no '%' and no control character (see programProblem).
QString execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString word = argument;
    bool needsQuotes = word.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (needsQuotes) {
        QString inner;
        for (QChar c : word) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        word = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return word;
}

// What sits at the entry's path, without following a link.
enum class Occupant { nothing, file, link, folder, other };

Occupant occupantOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Occupant::nothing;
    if (S_ISREG(info.st_mode))
        return Occupant::file;
    if (S_ISLNK(info.st_mode))
        return Occupant::link;
    return S_ISDIR(info.st_mode) ? Occupant::folder : Occupant::other;
}

using enum AutostartEntry::FailureCode;

Failure failure(AutostartEntry::FailureCode code, const QString& message)
{
    return Failure::of(code, message.toStdString());
}

} // namespace

AutostartEntry::AutostartEntry() : AutostartEntry(userFilePath(), defaultProgram()) {}

AutostartEntry::AutostartEntry(QString filePath, QString program)
    : m_filePath(std::move(filePath)), m_program(std::move(program))
{
}

QString AutostartEntry::userFilePath()
{
    QString config = SafeFile::folderFromEnvironment("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        const QString home = SafeFile::folderFromEnvironment("HOME");
        if (home.isEmpty())
            return {}; // never /.config
        config = home + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/tumblefur.desktop");
}

QString AutostartEntry::defaultProgram()
{
    const QString running = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(programName);
    if (running.isEmpty() || (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == running))
        return programName;
    return running;
}

AutostartEntry::State AutostartEntry::state() const
{
    if (m_filePath.isEmpty() || occupantOf(m_filePath) == Occupant::nothing)
        return State::absent;
    // Through a link, as the session starting programs at login reads it.
    const auto keys = readEntry(m_filePath);
    if (!keys || !startsTumblefur(keys->value(QStringLiteral("Exec"))))
        return State::foreign;
    const bool hidden =
        keys->value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const bool switchedOff = keys->value(QStringLiteral("X-GNOME-Autostart-enabled"))
                                 .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    return hidden || switchedOff ? State::disabled : State::enabled;
}

bool AutostartEntry::isOurs() const
{
    if (m_filePath.isEmpty() || occupantOf(m_filePath) != Occupant::file)
        return false;
    const auto keys = readEntry(m_filePath);
    return keys && keys->value(ownerKey) == QLatin1String("true");
}

QString AutostartEntry::whyNotOurs() const
{
    switch (occupantOf(m_filePath)) {
    case Occupant::nothing:
        return {};
    case Occupant::link:
        return QStringLiteral("The login entry is a link to another file, so Tumblefur leaves it alone.");
    case Occupant::folder:
        return QStringLiteral("A folder stands where the login entry goes, so Tumblefur leaves it alone.");
    case Occupant::other:
        return QStringLiteral("Something other than a file stands where the login entry goes.");
    case Occupant::file:
        break;
    }
    if (isOurs())
        return {};
    return state() == State::foreign
               ? QStringLiteral(
                     "Another program's login entry has Tumblefur's name, so Tumblefur leaves it alone.")
               : QStringLiteral("The login entry was written by hand, so Tumblefur leaves it alone.");
}

std::optional<QString> AutostartEntry::programProblem(const QString& program)
{
    // The session reads Exec as the format says ("%%" for a percent sign) but GLib first looks for the
    // program under the raw text, so no spelling of a '%' works everywhere; a control character cannot
    // be written in a command line at all; a path that is not UTF-8 cannot be written in the file.
    const bool control =
        std::ranges::any_of(program, [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
    if (program.contains(u'%') || control || program.contains(QChar::ReplacementCharacter))
        return QStringLiteral("Tumblefur's path cannot be written in a login entry; move it to a folder "
                              "whose name has no % sign or control characters.");
    return std::nullopt;
}

QByteArray AutostartEntry::contents() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tumblefur\n"
                          "Comment=Starts Tumblefur at login\n"
                          "Exec=%1\n"
                          "Icon=tumblefur\n"
                          "Terminal=false\n"
                          "StartupNotify=false\n"
                          "X-GNOME-Autostart-enabled=true\n"
                          "%2=true\n")
        .arg(execArgument(m_program), ownerKey)
        .toUtf8();
}

std::expected<void, Failure> AutostartEntry::enable() const
{
    if (m_filePath.isEmpty())
        return std::unexpected(
            failure(cannotCreate, QStringLiteral("neither HOME nor XDG_CONFIG_HOME is set")));
    const State current = state();
    if (current == State::enabled)
        return {};
    if (current != State::absent && !isOurs())
        return std::unexpected(failure(notOurEntry, whyNotOurs()));
    if (const auto problem = programProblem(m_program))
        return std::unexpected(failure(unwritableProgram, *problem));
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(failure(cannotCreate, QStringLiteral("cannot create ") + folder));
    // Never through a link, also one that appears at the name meanwhile.
    const auto written = SafeFile::replace(m_filePath, contents(), {.onlyOverPlainFiles = true});
    if (!written) {
        if (written.error() == SafeFile::ReplaceProblem::occupied)
            return std::unexpected(failure(notOurEntry, whyNotOurs()));
        return std::unexpected(failure(cannotWrite, m_filePath + QStringLiteral(" cannot be written")));
    }
    return {};
}

std::expected<void, Failure> AutostartEntry::disable() const
{
    if (isOurs()) {
        if (!SafeFile::removeName(m_filePath))
            return std::unexpected(failure(cannotRemove, m_filePath + QStringLiteral(" cannot be removed")));
        return {};
    }
    if (state() == State::enabled)
        return std::unexpected(failure(notOurEntry, whyNotOurs()));
    return {}; // nothing of ours starts Tumblefur at login
}
