#include "QSettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 largestSettingsFile = 1 << 20; // bytes; ours holds a few dozen short lines

// Qt's INI reader turns a value written as @Variant(…) or @DateTime(…) into an object read from a binary
// stream, where a few bytes can ask for gigabytes or for any type Qt knows. We never write either (our
// values are numbers, flags and texts, and a text that starts with @ is stored as @@…), so a line that
// could spell one is someone else's and must never reach Qt. The check undoes quotes and every escape
// Qt's reader knows, as it does, and looks for the markers anywhere, not only where Qt would: a false
// alarm costs one odd line; a miss would let the file crash the program at every start.
bool spellsBinaryValue(QByteArrayView bytes)
{
    static constexpr std::pair<char, char16_t> simpleEscapes[] = {
        {'a', u'\a'}, {'b', u'\b'}, {'f', u'\f'}, {'n', u'\n'},  {'r', u'\r'},  {'t', u'\t'},
        {'v', u'\v'}, {'"', u'"'},  {'?', u'?'},  {'\'', u'\''}, {'\\', u'\\'},
    };
    const auto digitValue = [](char c, int base) {
        const int value = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : base;
        return value < base ? value : -1;
    };
    QString decoded;
    decoded.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i++];
        if (c == '"')
            continue;
        if (c != '\\') {
            decoded += QChar::fromLatin1(c); // only ASCII matters here; other bytes stay other
            continue;
        }
        if (i == bytes.size())
            break;
        const char code = bytes[i++];
        if (const auto* simple = std::ranges::find(simpleEscapes, code, &std::pair<char, char16_t>::first);
            simple != std::end(simpleEscapes)) {
            decoded += QChar(simple->second);
            continue;
        }
        const int base = code == 'x' ? 16 : (code >= '0' && code <= '7') ? 8 : 0;
        if (base == 0)
            continue; // Qt drops an unknown escape, a line break after a backslash included
        // Qt reads digits for as long as they come and keeps the low 16 bits of the number.
        unsigned value = base == 8 ? unsigned(code - '0') : 0;
        bool any = base == 8;
        for (int digit; i < bytes.size() && (digit = digitValue(bytes[i], base)) >= 0; ++i) {
            value = ((value * unsigned(base)) + unsigned(digit)) & 0xffffu;
            any = true;
        }
        if (any)
            decoded += QChar(char16_t(value));
    }
    return decoded.contains(u"@Variant(") || decoded.contains(u"@DateTime(");
}

// Also across line breaks, in case Qt joins lines in some way the line check misses.
bool spellsBinaryValueAnywhere(const QByteArray& bytes)
{
    return spellsBinaryValue(bytes) ||
           spellsBinaryValue(QByteArray(bytes).replace('\n', QByteArray()).replace('\r', QByteArray()));
}

struct Inspection {
    // The file is there but is not INI text: reads as empty, replaced by the first write.
    bool foreign = false;
    // The lines that would reach Qt as binary values, and the file's bytes without them.
    QList<QByteArray> unsafeLines;
    QByteArray safeBytes;
};

Inspection foreignContent()
{
    Inspection inspection;
    inspection.foreign = true;
    return inspection;
}

// Whether `path` is absent, unreadable or plausible INI text: UTF-8 without NUL bytes, every line blank,
// a comment, a [section] or a key=value pair. Qt's own parser accepts nearly anything and would turn a
// foreign file into junk keys that the next save writes back.
Inspection inspect(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > largestSettingsFile)
        return foreignContent();
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return foreignContent();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return foreignContent();
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']'))
            continue;
        if (!line.contains(u'='))
            return foreignContent();
    }
    if (!spellsBinaryValueAnywhere(bytes))
        return {};

    // Drop each line (with the lines a trailing backslash joins to it) that spells a binary value.
    Inspection inspection;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype first = 0; first < lines.size();) {
        qsizetype last = first;
        const auto continues = [](const QByteArray& line) {
            const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
            qsizetype backslashes = 0;
            while (backslashes < body.size() && body[body.size() - 1 - backslashes] == '\\')
                ++backslashes;
            return backslashes % 2 == 1;
        };
        while (last + 1 < lines.size() && continues(lines[last]))
            ++last;
        const QByteArray logical = lines.mid(first, last - first + 1).join('\n');
        if (spellsBinaryValue(logical))
            inspection.unsafeLines.append(logical);
        else
            inspection.safeBytes += logical + (last + 1 < lines.size() ? "\n" : "");
        first = last + 1;
    }
    // A marker spread over lines in some way the line check missed: the file is not ours at all.
    if (spellsBinaryValueAnywhere(inspection.safeBytes))
        return foreignContent();
    return inspection;
}

} // namespace

QSettingsStore::QSettingsStore() : QSettingsStore(standardFilePath()) {}

QSettingsStore::QSettingsStore(const QString& filePath) : m_filePath(filePath)
{
    inspectFile();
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

void QSettingsStore::open() const
{
    m_settings =
        std::make_unique<QSettings>(m_readCopy ? m_readCopy->fileName() : m_filePath, QSettings::IniFormat);
    // Never write the file in place: a crash mid-save must leave the old file whole.
    m_settings->setAtomicSyncRequired(true);
    m_settings->setFallbacksEnabled(false);
}

QSettingsStore::FileStamp QSettingsStore::stamp() const
{
    const QFileInfo info(m_filePath);
    return {info.exists(), info.size(), info.fileTime(QFileDevice::FileModificationTime)};
}

void QSettingsStore::inspectFile() const
{
    const Inspection inspection = inspect(m_filePath);
    m_stamp = stamp();
    m_cleanBytes.reset();
    m_readCopy.reset();
    if (inspection.foreign) {
        m_foreign = true;
        return;
    }
    if (inspection.unsafeLines.isEmpty())
        return;
    for (const QByteArray& line : inspection.unsafeLines) {
        qWarning("Tumblefur: ignoring a line of %s that no version of Tumblefur writes (it goes at the "
                 "next save): %s",
                 qPrintable(m_filePath), line.left(80).constData());
    }
    // Qt reads a private copy without those lines; the file itself is only rewritten by the next save,
    // like any file we were given.
    auto copy = std::make_unique<QTemporaryFile>();
    if (!copy->open() || copy->write(inspection.safeBytes) != inspection.safeBytes.size() || !copy->flush()) {
        m_foreign = true; // never let Qt read the file itself
        return;
    }
    copy->close();
    m_readCopy = std::move(copy);
    m_cleanBytes = inspection.safeBytes;
}

void QSettingsStore::inspectIfChanged() const
{
    if (m_foreign || stamp() == m_stamp)
        return;
    // Changed on disk since we last looked: Qt re-reads such a file at its next save.
    const bool wasCopy = m_readCopy != nullptr;
    inspectFile();
    if (wasCopy || m_readCopy)
        open();
}

QVariant QSettingsStore::value(QAnyStringView key) const
{
    inspectIfChanged();
    if (m_foreign)
        return {};
    return m_settings->value(key);
}

std::expected<void, WriteError> QSettingsStore::store(QAnyStringView key, const QVariant& value)
{
    // Saving re-reads a file that changed on disk and merges it: one replaced by something else while we
    // run would come back as junk keys.
    inspectIfChanged();
    if (m_foreign) {
        // Start afresh rather than let Qt write back whatever it made of the foreign content. An empty
        // file reads as no settings, just like the foreign one did.
        QSaveFile empty(m_filePath);
        if (!empty.open(QIODevice::WriteOnly) || !empty.commit()) {
            return std::unexpected(WriteError::notWritable);
        }
        m_foreign = false;
        open();
    } else if (m_cleanBytes) {
        // The file as it was, without the lines Qt must never read.
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(*m_cleanBytes) != m_cleanBytes->size() ||
            !file.commit()) {
            return std::unexpected(WriteError::notWritable);
        }
        m_cleanBytes.reset();
        m_readCopy.reset();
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
    m_stamp = stamp();
    if (m_settings->status() == QSettings::AccessError)
        return std::unexpected(WriteError::notWritable);
    return {};
}
