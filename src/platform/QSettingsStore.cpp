/*
 * Keeps an INI document in step with a file and lays the values written in this run over it. A
 * read first compares the file's stamp and loads the file again when it differs. A write is
 * recorded in m_written and m_unsaved, then save() puts the unsaved keys into the freshly followed
 * document and replaces the file. When saving fails the keys stay unsaved, so reads still give
 * them and the next write tries them again. m_condition, set by load(), decides whether reads come
 * from the document and whether the file may be replaced.
 */
#include "QSettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Ours holds a few dozen short lines; a hand-kept file with thousands of other keys is still read whole.
constexpr qint64 largestSettingsFile = 64 << 20; // bytes

// `value` is filled even when the result is false. An empty or relative path is refused, so the
// caller goes on to its next choice.
bool isAbsoluteVariable(const char* name, QString& value)
{
    value = qEnvironmentVariable(name);
    return !value.isEmpty() && QDir::isAbsolutePath(value);
}

} // namespace

QSettingsStore::QSettingsStore() : QSettingsStore(standardFilePath()) {}

QSettingsStore::QSettingsStore(const QString& filePath) : m_filePath(filePath)
{
    // Without a path save() fails at once, so written keys stay unsaved and are read back from
    // m_written.
    if (m_filePath.isEmpty()) {
        qWarning("Tumblefur: neither HOME nor XDG_CONFIG_HOME is set, so the settings cannot be saved");
        return;
    }
    load();
}

QString QSettingsStore::standardFilePath()
{
    QString folder;
    if (isAbsoluteVariable("XDG_CONFIG_HOME", folder))
        return folder + QStringLiteral("/Tumblefur/Tumblefur.conf");
    if (isAbsoluteVariable("HOME", folder))
        return folder + QStringLiteral("/.config/Tumblefur/Tumblefur.conf");
    return {};
}

void QSettingsStore::load() const
{
    const auto read = SafeFile::read(m_filePath, largestSettingsFile);
    const Condition before = m_condition;
    // Emptied first, so nothing of the earlier content is still read once the file is gone or no
    // longer settings.
    m_document = IniDocument();
    m_condition = Condition::settings;
    if (read) {
        // The stamp that came with these bytes; one asked for afterwards could already belong to a
        // newer file, whose change would then go unnoticed.
        m_stamp = read->stamp;
        IniDocument document(read->bytes);
        // Text without a single key, or with NUL bytes, is something else that happens to be here.
        if (read->bytes.contains('\0') || (document.keyCount() == 0 && document.strayLineCount() > 0))
            m_condition = Condition::foreign;
        else
            m_document = std::move(document);
    } else {
        // Remembered after a failed read too, so that follow() does not load again until something
        // at the path changes.
        m_stamp = SafeFile::stampOf(m_filePath);
        switch (read.error()) {
        // No file is the normal first start: the condition stays `settings` with an empty
        // document, and the first save creates the file.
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
    // A new condition may be reported again; the same one met on a later load stays silent.
    if (m_condition != before)
        m_toldAboutFile = false;
    if (m_toldAboutFile)
        return;
    if (m_condition == Condition::foreign) {
        qWarning("Tumblefur: %s is not a settings file; it is left as it is, and settings are saved there "
                 "only once you change one",
                 qPrintable(m_filePath));
        m_toldAboutFile = true;
    } else if (m_condition == Condition::unreadable) {
        qWarning("Tumblefur: %s cannot be read as a settings file; it is left as it is, and changed settings "
                 "last only until Tumblefur ends",
                 qPrintable(m_filePath));
        m_toldAboutFile = true;
    }
}

void QSettingsStore::follow() const
{
    if (!m_filePath.isEmpty() && SafeFile::stampOf(m_filePath) != m_stamp)
        load();
}

QVariant QSettingsStore::value(QAnyStringView key) const
{
    const QString name = key.toString();
    if (m_unsaved.contains(name) || m_condition != Condition::settings)
        return m_written.value(name);
    follow();
    // Tested again because follow() may just have found that the file is no longer settings.
    if (m_unsaved.contains(name) || m_condition != Condition::settings)
        return m_written.value(name);
    if (m_document.holdsBinaryValue(name) && !m_toldAboutKeys.contains(name)) {
        qWarning("Tumblefur: ignoring the value of %s in %s, a form no version of Tumblefur writes",
                 qPrintable(name), qPrintable(m_filePath));
        m_toldAboutKeys.insert(name);
    }
    return m_document.value(name);
}

std::expected<void, WriteError> QSettingsStore::store(QAnyStringView key, const QVariant& value)
{
    const QString name = key.toString();
    // Recorded before saving, so the value holds for this run even if the save fails. A removal is
    // recorded as an invalid value, which hides the one still on disk.
    m_written.insert(name, value);
    m_unsaved.insert(name);
    return save();
}

std::expected<void, WriteError> QSettingsStore::save()
{
    if (m_filePath.isEmpty())
        return std::unexpected(WriteError::notWritable);
    // Picks up changes made on disk since the last look, so that they are merged rather than
    // overwritten.
    follow();
    IniDocument changed;
    switch (m_condition) {
    case Condition::unreadable:
        return std::unexpected(WriteError::notWritable);
    case Condition::foreign:
        if (!m_userChanged)
            return std::unexpected(WriteError::notWritable);
        // What this run wrote, in a file of its own; the foreign file had nothing we could keep.
        {
            QStringList keys = m_written.keys();
            // A hash has no fixed order; sorting makes the same values give the same file.
            keys.sort();
            for (const QString& key : std::as_const(keys))
                changed.setValue(key, m_written.value(key));
        }
        break;
    case Condition::settings:
        // A copy, so a failed replacement leaves m_document as last read. Only unsaved keys are
        // applied: a key saved earlier and since edited by hand keeps the edit.
        changed = m_document;
        for (const QString& key : std::as_const(m_unsaved))
            changed.setValue(key, m_written.value(key));
        break;
    }
    // Nothing to write if the bytes are unchanged, but a missing file counts as up to date only
    // when the result is empty too.
    if (changed.bytes() == m_document.bytes() && m_condition == Condition::settings &&
        (m_stamp.exists || changed.bytes().isEmpty())) {
        m_unsaved.clear();
        return {};
    }
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder) || !SafeFile::replace(m_filePath, changed.bytes()))
        return std::unexpected(WriteError::notWritable);
    m_document = std::move(changed);
    m_condition = Condition::settings;
    // Taken after our own replacement, or the next follow() would see it as a change and load the
    // file again.
    m_stamp = SafeFile::stampOf(m_filePath);
    m_unsaved.clear();
    return {};
}
