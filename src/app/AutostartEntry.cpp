/*
 * Reads, writes and removes the desktop entry that starts the program at login. Both state() and
 * isOurs() parse the file anew through readEntry(), so a decision rests on what is on disk at that
 * moment. Two questions are kept apart: whether the entry starts a program named tumblefur, judged
 * from its Exec words, and whether it carries the owner key. Only the owner key lets enable()
 * overwrite an existing file or disable() remove one. contents() writes that key, so an entry made
 * here is recognised later.
 */
#include "AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace {

const QString programName = QStringLiteral("tumblefur");
const QString ownerKey = QStringLiteral("X-Tumblefur-Autostart");
constexpr qint64 largestEntry = 64 * 1024; // bytes; anything larger is not a desktop entry we read

// The keys of the [Desktop Entry] group, values unescaped; nullopt when the file cannot be read or is
// not a desktop entry.
std::optional<QHash<QString, QString>> readEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestEntry)
        return std::nullopt;
    // The read is capped as well, so a file that grows after the size check still cannot bring in
    // more than the limit.
    const QString text = QString::fromUtf8(file.read(largestEntry));
    QHash<QString, QString> keys;
    bool inGroup = false;
    bool sawGroup = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Once a header was seen, sawGroup stays true, so later groups, even a second "[Desktop
        // Entry]", leave inGroup false and their keys are skipped.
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
        // Drops lines without "=" and lines with nothing before it.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0)
            continue;
        QString value;
        const QString escaped = line.mid(equals + 1).trimmed();
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            const QChar c = escaped[i];
            // A backslash at the very end has nothing to escape and is kept. Otherwise "a\sb"
            // becomes "a b", and a character without a special meaning stands for itself, so a
            // doubled backslash becomes one.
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
        // A repeated key replaces the earlier value, so the last one counts.
        keys.insert(line.left(equals).trimmed(), value);
    }
    // Reached without a group when the file is empty or holds only comments.
    if (!sawGroup)
        return std::nullopt;
    return keys;
}

// The words of an Exec value: double quotes group, and inside them a backslash escapes the next
// character.
QStringList execWords(const QString& exec)
{
    // A word ends at unquoted white space only, so "/opt/my apps/tumblefur" in quotes stays one
    // word and a"b c"d gives ab cd. A quote that is never closed runs to the end of the value.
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
            // Set at the quote itself, so an empty pair of quotes still yields an empty word.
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
        // Skips the assignments: "env A=1 tumblefur" leaves "tumblefur". A word that begins with a
        // slash is taken as the program's path even if it contains "=".
        while (!words.isEmpty() && words.front().contains(QLatin1Char('=')) &&
               !words.front().startsWith(QLatin1Char('/')))
            words.pop_front();
    }
    // Undoes the doubled percent sign that execArgument() writes, then compares the file name
    // alone, so the program may lie in any folder.
    return !words.isEmpty() &&
           QFileInfo(words.front().replace(QStringLiteral("%%"), QStringLiteral("%"))).fileName() ==
               programName;
}

// One Exec argument, quoted where the desktop entry format asks for it, then escaped as a string value.
QString execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString word = argument;
    bool needsQuotes = word.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (needsQuotes) {
        QString inner;
        // First layer: the backslashes that execWords() takes off again inside quotes.
        for (QChar c : word) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        word = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    word.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Second layer, taken off by readEntry(). With both, /opt/a$b is written as "/opt/a\\$b".
    // Backslashes must be doubled before the newline is replaced, or the backslash of its "\n"
    // would be doubled too and read back as a plain backslash and an n.
    word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    word.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return word;
}

Failure failure(AutostartEntry::FailureCode code, const QString& message)
{
    return {AutostartEntry::failureDomain, code, message.toStdString()};
}

} // namespace

AutostartEntry::AutostartEntry() : AutostartEntry(userFilePath(), defaultProgram()) {}

AutostartEntry::AutostartEntry(QString filePath, QString program)
    : m_filePath(std::move(filePath)), m_program(std::move(program))
{
}

QString AutostartEntry::userFilePath()
{
    // A relative XDG_CONFIG_HOME counts as unset; otherwise the entry's place would depend on the
    // working directory.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/tumblefur.desktop");
}

QString AutostartEntry::defaultProgram()
{
    // The link resolves to the running executable, or to an empty path when it cannot be resolved.
    // The bare name is used then, and also when the search path leads to this same file; links are
    // resolved on both sides, so a link in a bin folder matches its target. Otherwise the entry
    // gets the full path.
    const QString running = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(programName);
    if (running.isEmpty() || (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == running))
        return programName;
    return running;
}

AutostartEntry::State AutostartEntry::state() const
{
    // exists() follows links and is false for a dangling one. The second test keeps such a link
    // from passing as absent, so it ends up foreign and enable() refuses to replace it.
    if (!QFileInfo::exists(m_filePath) && !QFileInfo(m_filePath).isSymLink())
        return State::absent;
    const auto keys = readEntry(m_filePath);
    // A missing Exec reads as an empty string, which has no words, so that entry is foreign too.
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
    // Looks at the owner key alone, whatever Exec says or whether the entry is switched off. The
    // match is exact: "True" does not count.
    const auto keys = readEntry(m_filePath);
    return keys && keys->value(ownerKey) == QLatin1String("true");
}

QByteArray AutostartEntry::contents() const
{
    // Both values go into one arg() call, which substitutes them in a single pass. With chained
    // calls, a program path containing "%2" would have the owner key inserted into it.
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
    const State current = state();
    // An entry that already starts the program is enough, whoever wrote it. Past this point only
    // an absent file or one with the owner key is written, so our own disabled entry is replaced
    // by a fresh one.
    if (current == State::enabled)
        return {};
    if (current != State::absent && !isOurs())
        return std::unexpected(
            failure(notOurEntry, m_filePath + QStringLiteral(" is not Tumblefur's own entry; "
                                                             "it was left unchanged")));
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(failure(cannotCreate, QStringLiteral("cannot create ") + folder));
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure before
    // that leaves the previous entry intact.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents()) < 0 || !file.commit())
        return std::unexpected(failure(cannotWrite, m_filePath + QStringLiteral(": ") + file.errorString()));
    return {};
}

std::expected<void, Failure> AutostartEntry::disable() const
{
    // Our own entry is removed in whatever state it is, even if switched off.
    if (isOurs()) {
        QFile file(m_filePath);
        if (!file.remove())
            return std::unexpected(
                failure(cannotRemove, m_filePath + QStringLiteral(": ") + file.errorString()));
        return {};
    }
    // Someone else's entry is a failure only while it really starts the program. An absent,
    // disabled or foreign one already gives what was asked for.
    if (state() == State::enabled)
        return std::unexpected(
            failure(notOurEntry, m_filePath + QStringLiteral(" is not Tumblefur's own entry; "
                                                             "it was left in place")));
    return {}; // nothing of ours starts Tumblefur at login
}
