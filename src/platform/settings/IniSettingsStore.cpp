#include "IniSettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// Ours holds a few dozen short lines; a hand-kept file with thousands of other keys is still read whole.
// Every save writes the whole file and waits for the disk: a file far larger than this is refused (read as
// empty and never replaced) rather than making each change freeze the program for seconds.
constexpr qint64 largestSettingsFile = 4 << 20; // bytes

// A crash can leave a file padded with zeros where its last blocks should be; Qt reads the keys before
// them, and so do we. Zeros anywhere else mean binary data.
bool holdsBinaryData(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\0' || QChar::isSpace(uchar(bytes[end - 1]))))
        --end;
    return QByteArrayView(bytes).first(end).contains('\0');
}

QString systemReason(int error)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error");
}

} // namespace

IniSettingsStore::IniSettingsStore() : IniSettingsStore(standardFilePath()) {}

IniSettingsStore::IniSettingsStore(const QString& filePath) : m_filePath(filePath)
{
    if (m_filePath.isEmpty()) {
        qWarning("Tumblefur: neither HOME nor XDG_CONFIG_HOME is set, so the settings cannot be saved");
        return;
    }
    (void)SafeFile::removeLeftovers(m_filePath);
    load();
}

QString IniSettingsStore::standardFilePath()
{
    if (const QString config = SafeFile::folderFromEnvironment("XDG_CONFIG_HOME"); !config.isEmpty())
        return config + QStringLiteral("/Tumblefur/Tumblefur.conf");
    if (const QString home = SafeFile::folderFromEnvironment("HOME"); !home.isEmpty())
        return home + QStringLiteral("/.config/Tumblefur/Tumblefur.conf");
    return {};
}

void IniSettingsStore::load() const
{
    // A link someone else may have placed is not read through: what it leads to would be copied here.
    const auto read = SafeFile::read(m_filePath, largestSettingsFile, SafeFile::Links::ownOnly);
    const Condition before = m_condition;
    m_document = IniDocument();
    m_condition = Condition::settings;
    if (read) {
        m_stamp = read->stamp;
        IniDocument document(read->bytes);
        // Text without a single key, or binary data, is something else that happens to be here.
        if (holdsBinaryData(read->bytes) || (document.keyCount() == 0 && document.strayLineCount() > 0))
            m_condition = Condition::foreign;
        else
            m_document = std::move(document);
    } else {
        const int cause = errno;
        m_stamp = SafeFile::stampOf(m_filePath);
        m_unreadable = read.error() == SafeFile::ReadProblem::tooLarge
                           ? QStringLiteral("the file is larger than any settings file")
                           : QStringLiteral("the file cannot be read (%1)").arg(systemReason(cause));
        switch (read.error()) {
        case SafeFile::ReadProblem::missing:
            break;
        case SafeFile::ReadProblem::notRegular:
        case SafeFile::ReadProblem::link:
            m_condition = Condition::foreign;
            break;
        case SafeFile::ReadProblem::tooLarge:
        case SafeFile::ReadProblem::unreadable:
            m_condition = Condition::unreadable;
            break;
        }
    }
    if (m_condition != before)
        m_toldAboutFile = false;
    if (m_toldAboutFile)
        return;
    if (m_condition == Condition::foreign) {
        const bool link = !read && read.error() == SafeFile::ReadProblem::link;
        qWarning(
            "Tumblefur: %s %s; it is left as it is, and settings are saved there only once you change one",
            qPrintable(m_filePath),
            link ? "is reached through a link someone else may have placed, so it is not followed"
                 : "is not a settings file");
        m_toldAboutFile = true;
    } else if (m_condition == Condition::unreadable) {
        qWarning("Tumblefur: %s cannot be read as a settings file; it is left as it is, and changed settings "
                 "last only until Tumblefur ends",
                 qPrintable(m_filePath));
        m_toldAboutFile = true;
    }
}

void IniSettingsStore::follow() const
{
    if (!m_filePath.isEmpty() && SafeFile::stampOf(m_filePath) != m_stamp)
        load();
}

QVariant IniSettingsStore::value(QAnyStringView key) const
{
    const QString name = key.toString();
    if (m_unsaved.contains(name) || m_condition != Condition::settings)
        return m_written.value(name);
    follow();
    if (m_unsaved.contains(name) || m_condition != Condition::settings)
        return m_written.value(name);
    if (m_document.holdsBinaryValue(name) && !m_toldAboutKeys.contains(name)) {
        qWarning("Tumblefur: ignoring the value of %s in %s, a form no version of Tumblefur writes",
                 qPrintable(name), qPrintable(m_filePath));
        m_toldAboutKeys.insert(name);
    }
    return m_document.value(name);
}

std::expected<void, WriteError> IniSettingsStore::store(QAnyStringView key, const QVariant& value)
{
    const QString name = key.toString();
    m_written.insert(name, value);
    m_unsaved.insert(name);
    return save();
}

std::expected<void, WriteError> IniSettingsStore::notSaved(const QString& reason)
{
    if (saveProblem().isEmpty()) {
        qWarning("Tumblefur: settings can't be saved to %s: %s; changes last only until Tumblefur ends",
                 qPrintable(m_filePath), qPrintable(reason));
    }
    setSaveProblem(reason);
    return std::unexpected(WriteError::notWritable);
}

std::expected<void, WriteError> IniSettingsStore::save()
{
    // Both of these were said on standard error when the store was made.
    if (m_filePath.isEmpty()) {
        setSaveProblem(QStringLiteral("neither HOME nor XDG_CONFIG_HOME is set"));
        return std::unexpected(WriteError::notWritable);
    }
    follow();
    IniDocument changed;
    switch (m_condition) {
    case Condition::unreadable:
        setSaveProblem(m_unreadable);
        return std::unexpected(WriteError::notWritable);
    case Condition::foreign:
        if (!m_userChanged)
            return std::unexpected(WriteError::notWritable);
        // What this run wrote, in a file of its own; the foreign file had nothing we could keep.
        {
            QStringList keys = m_written.keys();
            keys.sort();
            for (const QString& key : std::as_const(keys))
                changed.setValue(key, m_written.value(key));
        }
        break;
    case Condition::settings:
        changed = m_document;
        for (const QString& key : std::as_const(m_unsaved))
            changed.setValue(key, m_written.value(key));
        break;
    }
    if (changed.bytes() == m_document.bytes() && m_condition == Condition::settings &&
        (m_stamp.exists || changed.bytes().isEmpty())) {
        m_unsaved.clear();
        setSaveProblem({});
        return {};
    }
    const QString folder = QFileInfo(m_filePath).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder))
        return notSaved(QStringLiteral("its folder cannot be made (%1)").arg(systemReason(errno)));
    // A file the user keeps with their dotfiles is linked here from their own folder: it stays linked.
    if (const auto replaced = SafeFile::replace(m_filePath, changed.bytes(), {.followOwnLinks = true});
        !replaced) {
        switch (replaced.error()) {
        case SafeFile::ReplaceProblem::occupied:
            return notSaved(QStringLiteral("something else is in the file's place"));
        case SafeFile::ReplaceProblem::linkOnTheWay:
            return notSaved(QStringLiteral("a link on the way to it may be someone else's"));
        default:
            return notSaved(systemReason(errno));
        }
    }
    setSaveProblem({});
    m_document = std::move(changed);
    m_condition = Condition::settings;
    m_stamp = SafeFile::stampOf(m_filePath);
    m_unsaved.clear();
    return {};
}
