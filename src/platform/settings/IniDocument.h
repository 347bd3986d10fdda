#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

// A settings file in the INI form Qt's QSettings reads and writes, held as its bytes.
//
// Reads give what QSettings would give for a key of the main section ([General], or the lines before
// any section), except that a value QSettings would decode from a binary stream (a text that starts with
// "@Variant(" or "@DateTime(" once unquoted and unescaped) reads as absent: a few bytes there can make Qt
// allocate gigabytes, and we never write one.
//
// An edit changes the lines of that one key and nothing else: every other line, comment, section and
// byte stays exactly as it was, also where Qt would not understand it. The result stays readable by
// QSettings.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(QByteArray bytes);

    const QByteArray& bytes() const { return m_bytes; }

    // The value of a main-section key as QSettings reads it; invalid when absent or binary.
    QVariant value(const QString& key) const;
    // Whether the key's value is one QSettings would decode from a binary stream.
    bool holdsBinaryValue(const QString& key) const;
    // Keys anywhere in the file, in any section.
    qsizetype keyCount() const { return m_keyCount; }
    // Lines that are neither blank, comments, section headers nor keys.
    qsizetype strayLineCount() const { return m_strayLines; }

    // Replaces the key's value in place (its last occurrence, the one QSettings reads) or adds the key at
    // the end of the main section; an invalid value removes every occurrence.
    void setValue(const QString& key, const QVariant& value);

    // A number, flag or text as QSettings writes it after "key=".
    static QByteArray encodedValue(const QVariant& value);

    // How a logical line of the file leaves its end. A quote or a backslash can be left open only by the
    // file's last line; an escaped line break can end any line, which then goes on with whatever follows.
    struct LineEnd {
        bool quote = false;         // a quote is open
        bool escape = false;        // a backslash waits for the character it escapes
        bool escapedBreak = false;  // the line ends with an escaped line break
        bool escapedLoneCr = false; // that break is a lone CR: a LF right after it would belong to it
    };

private:
    struct Entry {
        qsizetype start = 0; // the logical line, which may span several lines of the file
        qsizetype end = 0;
        qsizetype equals = -1; // the first unquoted '=', or -1
    };

    void parse();
    // Where a new line goes after the entry that ends at `end`: past a comment on the same line.
    qsizetype endOfPhysicalLine(qsizetype end) const;
    // What to add after a line that ends as `open` does, before a line break and a line of ours, so that Qt
    // reads that line as a key.
    static QByteArray closing(const LineEnd& open);

    QByteArray m_bytes;
    qsizetype m_keyCount = 0;
    qsizetype m_strayLines = 0;
    // Main-section keys: every occurrence of each, in file order.
    QHash<QString, std::vector<Entry>> m_mainKeys;
    // Where the main section's last line ends (-1: there is no main section yet), and how.
    qsizetype m_mainSectionEnd = -1;
    LineEnd m_mainSectionLineEnd;
    // How the line that runs to the end of the file ends, if one does (a hand edit may leave it open).
    LineEnd m_lastLineEnd;
};
