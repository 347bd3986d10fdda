#include "IniDocument.h"

#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <utility>

// The reading rules below follow what QSettings does with an INI file, so that a file reads the same
// here as in any Qt program: where a line starts and ends (quotes span lines, a backslash joins the next
// one, an unquoted ';' starts a comment), how a key and a value are unescaped, when a value is a list.

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

int digitValue(char c, int base)
{
    const int value = (c >= '0' && c <= '9')   ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : base;
    return value < base ? value : -1;
}

using LineEnd = IniDocument::LineEnd;

// The next logical line from `pos`, which moves past it: [start, end) and the first unquoted '='.
// Comment lines (';' first) are skipped on the way. False at the end of the data.
bool nextLine(QByteArrayView data, qsizetype& pos, qsizetype& start, qsizetype& end, qsizetype& equals,
              LineEnd& open)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    open = {};
    equals = -1;
    start = pos;
    while (start < size && isBlank(data[start]))
        ++start;
    qsizetype i = start;
    qsizetype afterEscapedBreak = -1;
    bool loneCr = false;
    while (i < size) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (isLineBreak(c)) {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                loneCr = escaped == '\r';
                if (i < size) {
                    const char after = data[i];
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n')) {
                        ++i;
                        loneCr = false;
                    }
                }
                if (isLineBreak(escaped))
                    afterEscapedBreak = i;
            } else {
                open.escape = true;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < size && !isLineBreak(data[i]))
                    ++i;
                while (i < size && isBlank(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    end = i;
    open.quote = inQuotes;
    open.escapedBreak = afterEscapedBreak == end;
    open.escapedLoneCr = open.escapedBreak && loneCr;
    return end > start;
}

QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    result.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == decoded.size() - 1) {
            result += c;
            ++i;
            continue;
        }
        const bool wide = decoded[i + 1] == u'U';
        const qsizetype first = i + 1 + (wide ? 1 : 0);
        const qsizetype digits = wide ? 4 : 2;
        bool ok = false;
        const ushort code = first + digits <= decoded.size()
                                ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                                : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

void chopTrailingBlanks(QString& text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// A value's text, or its items when an unquoted comma makes it a list.
struct UnescapedValue {
    QString text;
    QStringList items;
    bool isList = false;
};

UnescapedValue unescapedValue(QByteArrayView value)
{
    static constexpr std::pair<char, char> simpleEscapes[] = {
        {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
    };
    UnescapedValue result;
    QString& text = result.text;
    // One decoder for the whole value, as Qt has: a sequence cut short at the end is dropped, not replaced.
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype size = value.size();
    const auto skipBlanks = [&] {
        while (i < size && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    bool danglingEscape = false;
    while (i < size) {
        const char c = value[i];
        if (c == '\\') {
            if (++i >= size) {
                danglingEscape = true; // Qt stops here without trimming the end
                break;
            }
            const char code = value[i++];
            if (const auto* simple = std::ranges::find(simpleEscapes, code, &std::pair<char, char>::first);
                simple != std::end(simpleEscapes)) {
                text += QLatin1Char(simple->second);
                chopLimit = text.size();
                continue;
            }
            const int base = code == 'x' ? 16 : digitValue(code, 8) >= 0 ? 8 : 0;
            if (base == 16 && (i >= size || digitValue(value[i], 16) < 0)) {
                chopLimit = text.size(); // "\x" without digits is dropped
                continue;
            }
            if (base != 0) {
                // As many digits as come; the number keeps its low 16 bits.
                char16_t number = base == 8 ? char16_t(code - '0') : 0;
                for (int digit; i < size && (digit = digitValue(value[i], base)) >= 0; ++i)
                    number = char16_t(number * base + digit);
                text += QChar(number);
                chopLimit = text.size();
                continue;
            }
            if (isLineBreak(code) && i < size && isLineBreak(value[i]) && value[i] != code)
                ++i;
            chopLimit = text.size(); // any other escaped character is dropped
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            result.isList = true;
            result.items.append(std::exchange(text, QString()));
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        qsizetype j = i + 1;
        while (j < size && value[j] != '\\' && value[j] != '"' && (value[j] != ',' || inQuotes))
            ++j;
        text += QString(utf8(value.sliced(i, j - i)));
        i = j;
    }
    if (!quoted && !danglingEscape)
        chopTrailingBlanks(text, chopLimit);
    if (result.isList)
        result.items.append(text);
    return result;
}

bool isBinaryText(const QString& text)
{
    return (text.startsWith(u"@Variant(") || text.startsWith(u"@DateTime(")) && text.endsWith(u')');
}

// The numbers of "@Size(3 4)" and the like, split at single spaces.
QStringList arguments(const QString& text, qsizetype open)
{
    return QStringView(text).sliced(open + 1).chopped(1).toString().split(u' ');
}

// What QSettings makes of one text; `binary` is set instead of decoding a binary stream.
QVariant decodedText(const QString& text, bool& binary)
{
    if (text.startsWith(u'@') && text.endsWith(u')')) {
        if (text.startsWith(u"@ByteArray("))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(u"@String("))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (isBinaryText(text)) {
            binary = true;
            return {};
        }
        if (text.startsWith(u"@Rect(")) {
            if (const QStringList a = arguments(text, 5); a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (text.startsWith(u"@Size(")) {
            if (const QStringList a = arguments(text, 5); a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (text.startsWith(u"@Point(")) {
            if (const QStringList a = arguments(text, 6); a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (text == u"@Invalid()") {
            return {};
        }
    }
    if (text.startsWith(u"@@"))
        return text.sliced(1);
    return text;
}

QVariant decodedValue(QByteArrayView raw, bool& binary)
{
    binary = false;
    UnescapedValue value = unescapedValue(raw);
    if (!value.isList)
        return decodedText(value.text, binary);
    // A list of texts, unless an item starts with a single '@': then every item is decoded.
    const bool decodeItems = std::ranges::any_of(
        value.items, [](const QString& item) { return item.startsWith(u'@') && !item.startsWith(u"@@"); });
    if (!decodeItems) {
        for (QString& item : value.items) {
            if (item.startsWith(u'@'))
                item.remove(0, 1);
        }
        return value.items;
    }
    QVariantList items;
    for (const QString& item : std::as_const(value.items)) {
        bool itemBinary = false;
        items.append(decodedText(item, itemBinary));
        binary = binary || itemBinary;
    }
    return binary ? QVariant() : QVariant(items);
}

void appendEscapedText(const QString& text, QByteArray& out)
{
    const qsizetype startSize = out.size();
    bool needsQuotes = false;
    bool escapeHexDigits = false; // after a numeric escape, so that a digit is not read as part of it
    // Plain characters are encoded in runs: a character beyond U+FFFF is two QChars.
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += QStringView(text).sliced(plainFrom, upTo - plainFrom).toUtf8();
        plainFrom = upTo + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        needsQuotes = needsQuotes || c == ';' || c == ',' || c == '=';
        if (escapeHexDigits && c < 0x80 && digitValue(char(c), 16) >= 0) {
            flushPlain(i);
            out += "\\x" + QByteArray::number(uint(c), 16);
            continue;
        }
        escapeHexDigits = false;
        if (c > 0x1f && c != u'"' && c != u'\\')
            continue;
        flushPlain(i);
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeHexDigits = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            out += "\\x" + QByteArray::number(uint(c), 16);
            escapeHexDigits = true;
        }
    }
    flushPlain(text.size());
    if (needsQuotes || (out.size() > startSize && (out[startSize] == ' ' || out.back() == ' '))) {
        out.insert(startSize, '"');
        out += '"';
    }
}

} // namespace

IniDocument::IniDocument(QByteArray bytes) : m_bytes(std::move(bytes))
{
    parse();
}

void IniDocument::parse()
{
    m_keyCount = 0;
    m_strayLines = 0;
    m_mainKeys.clear();
    m_mainSectionEnd = -1;
    m_mainSectionLineEnd = {};
    m_lastLineEnd = {};

    QByteArrayView data(m_bytes);
    const qsizetype offset = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    data = data.sliced(offset);
    bool inMain = true;
    qsizetype pos = 0, start = 0, end = 0, equals = -1;
    LineEnd open;
    bool firstLine = true;
    while (nextLine(data, pos, start, end, equals, open)) {
        // After a byte-order mark, Qt keeps the blanks before a key on the file's first line in the key.
        const qsizetype keyStart = std::exchange(firstLine, false) && offset > 0 &&
                                           !data.first(start).contains('\n') &&
                                           !data.first(start).contains('\r')
                                       ? 0
                                       : start;
        const QByteArrayView line = data.sliced(start, end - start);
        if (end == data.size())
            m_lastLineEnd = open;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed();
            inMain = name.compare("general", Qt::CaseInsensitive) == 0;
            if (inMain) {
                m_mainSectionEnd = offset + end;
                m_mainSectionLineEnd = open;
            }
            continue;
        }
        if (equals < 0) {
            ++m_strayLines;
            continue;
        }
        ++m_keyCount;
        if (!inMain)
            continue;
        QByteArrayView name = data.sliced(keyStart, equals - keyStart);
        while (!name.isEmpty() && (name.back() == ' ' || name.back() == '\t'))
            name.chop(1);
        const QString key = unescapedKey(keyStart < start ? name : name.trimmed());
        m_mainKeys[key].push_back({offset + start, offset + end, offset + equals});
        m_mainSectionEnd = offset + end;
        m_mainSectionLineEnd = open;
    }
}

QVariant IniDocument::value(const QString& key) const
{
    const auto found = m_mainKeys.constFind(key);
    if (found == m_mainKeys.cend())
        return {};
    const Entry& entry = found->back();
    bool binary = false;
    QVariant decoded =
        decodedValue(QByteArrayView(m_bytes).sliced(entry.equals + 1, entry.end - entry.equals - 1), binary);
    return binary ? QVariant() : decoded;
}

bool IniDocument::holdsBinaryValue(const QString& key) const
{
    const auto found = m_mainKeys.constFind(key);
    if (found == m_mainKeys.cend())
        return false;
    const Entry& entry = found->back();
    bool binary = false;
    (void)decodedValue(QByteArrayView(m_bytes).sliced(entry.equals + 1, entry.end - entry.equals - 1),
                       binary);
    return binary;
}

QByteArray IniDocument::closing(const LineEnd& open)
{
    // An escaped line break only joins lines; then the quote closes after the text it held, which Qt read
    // up to the end of the file, so the open value reads the same as before. A LF after an escaped lone CR
    // would be part of that break, so one more goes first.
    QByteArray closing;
    if (open.escape || open.escapedLoneCr)
        closing += '\n';
    if (open.quote)
        closing += '"';
    return closing;
}

qsizetype IniDocument::endOfPhysicalLine(qsizetype end) const
{
    while (end < m_bytes.size() && !isLineBreak(m_bytes[end]))
        ++end;
    return end;
}

void IniDocument::setValue(const QString& key, const QVariant& value)
{
    const auto found = m_mainKeys.constFind(key);
    if (!value.isValid()) {
        if (found == m_mainKeys.cend())
            return;
        // From the last, so that the earlier positions stay right; each line goes with its line break.
        for (auto entry = found->rbegin(); entry != found->rend(); ++entry) {
            qsizetype end = endOfPhysicalLine(entry->end);
            if (end < m_bytes.size())
                end += (m_bytes[end] == '\r' && end + 1 < m_bytes.size() && m_bytes[end + 1] == '\n') ? 2 : 1;
            qsizetype start = entry->start;
            while (start > 0 && (m_bytes[start - 1] == ' ' || m_bytes[start - 1] == '\t'))
                --start;
            m_bytes.remove(start, end - start);
        }
        parse();
        return;
    }

    QByteArray escapedKey;
    for (const QChar c : key) {
        if ((c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.') && c.unicode() < 0x80)
            escapedKey += char(c.unicode());
        else
            escapedKey += '%' + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(2, '0');
    }
    const QByteArray line = escapedKey + '=' + encodedValue(value);
    if (found != m_mainKeys.cend()) {
        const Entry& last = found->back();
        m_bytes.replace(last.start, last.end - last.start, line);
    } else if (m_mainSectionEnd >= 0) {
        const qsizetype at = endOfPhysicalLine(m_mainSectionEnd);
        const bool crlf = at + 1 < m_bytes.size() && m_bytes[at] == '\r' && m_bytes[at + 1] == '\n';
        const QByteArray lineBreak = crlf ? QByteArray("\r\n") : QByteArray("\n");
        // The section's last line may leave a quote or an escape open that would take in ours. At the end
        // of the file ours ends with a line break, so that a line added by hand after it is a line of its
        // own.
        m_bytes.insert(at, closing(m_mainSectionLineEnd) + lineBreak + line +
                               (at == m_bytes.size() ? lineBreak : QByteArray()));
    } else {
        // The header needs a line of its own: after an escaped line break at the end, the break is not one.
        if (const QByteArray closed = closing(m_lastLineEnd); !closed.isEmpty())
            m_bytes += closed + '\n';
        else if (!m_bytes.isEmpty() && (!isLineBreak(m_bytes.back()) || m_lastLineEnd.escapedBreak))
            m_bytes += '\n';
        // After other sections, the main one needs its header; Qt joins every [General] into one.
        m_bytes += "[General]\n" + line + '\n';
    }
    parse();
}

QByteArray IniDocument::encodedValue(const QVariant& value)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    default:
        text = value.toString();
        if (text.contains(QChar::Null))
            text = QStringLiteral("@String(") + text + u')';
        else if (text.startsWith(u'@'))
            text.prepend(u'@');
    }
    QByteArray out;
    appendEscapedText(text, out);
    return out;
}
