#include "QSettingsStore.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

constexpr qint64 largestSettingsFile = 1 << 20; // bytes; ours holds a few dozen short lines

// Whether `path` is absent, unreadable or plausible INI text: UTF-8 without NUL bytes, every line blank,
// a comment, a [section] or a key=value pair. Qt's own parser accepts nearly anything and would turn a
// foreign file into junk keys that the next save writes back.
bool looksLikeIni(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return true;
    if (file.size() > largestSettingsFile)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']'))
            continue;
        if (!line.contains(u'='))
            return false;
    }
    return true;
}

} // namespace

QSettingsStore::QSettingsStore() : QSettingsStore(standardFilePath()) {}

QSettingsStore::QSettingsStore(const QString& filePath) : m_filePath(filePath)
{
    m_foreign = !looksLikeIni(m_filePath);
    open();
    if (m_settings->status() == QSettings::FormatError)
        m_foreign = true;
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tumblefur/Tumblefur.conf");
}

void QSettingsStore::open()
{
    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    // Never write the file in place: a crash mid-save must leave the old file whole.
    m_settings->setAtomicSyncRequired(true);
    m_settings->setFallbacksEnabled(false);
}

QVariant QSettingsStore::value(QAnyStringView key) const
{
    if (m_foreign)
        return {};
    return m_settings->value(key);
}

std::expected<void, WriteError> QSettingsStore::store(QAnyStringView key, const QVariant& value)
{
    // Saving re-reads a file that changed on disk and merges it: one replaced by something else while we
    // run would come back as junk keys.
    if (!m_foreign && !looksLikeIni(m_filePath))
        m_foreign = true;
    if (m_foreign) {
        // Start afresh rather than let Qt write back whatever it made of the foreign content. An empty
        // file reads as no settings, just like the foreign one did.
        QSaveFile empty(m_filePath);
        if (!empty.open(QIODevice::WriteOnly) || !empty.commit()) {
            return std::unexpected(WriteError::notWritable);
        }
        m_foreign = false;
        open();
    } else if (m_settings->status() != QSettings::NoError) {
        // QSettings keeps its first error for good. A fresh object over the same file still sees the
        // unsaved values (Qt keeps them per file) and reports this save's own outcome.
        open();
    }
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
    m_settings->sync();
    if (m_settings->status() == QSettings::AccessError)
        return std::unexpected(WriteError::notWritable);
    return {};
}
