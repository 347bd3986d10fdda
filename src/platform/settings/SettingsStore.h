#pragma once

#include <QAnyStringView>
#include <QString>
#include <QVariant>

#include <expected>

// Why a typed read found no usable value. The callers' fallbacks differ by case, so they stay apart.
enum class ReadError {
    absent,      // no such key
    notANumber,  // present, but not a number
    notABoolean, // present, but neither true nor false
    notAText,    // present, but a list or binary value rather than a text
};

enum class WriteError {
    notWritable, // the file or its folder cannot be written; the value is kept for this run only
};

// The user's stored settings: a flat map of keys to numbers, flags and texts.
//
// Typed reads interpret whatever is stored, so a hand-edited file reads the same as one we wrote:
// - a number is a stored number, or a text that is one in C notation ("0.45", "-3", "1e3", "nan",
//   "inf"); a flag is not a number, and neither is a text out of double range ("1e400");
// - a flag is a stored flag, the texts "true" and "false" in any case, or "1" and "0" (as a text or a
//   number), the spellings a person editing the file is likely to use; nothing else is a flag;
// - a text is a stored text, or the file form of a stored number or flag ("0.45", "true").
// Every write and removal reaches the disk before it returns.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    [[nodiscard]] std::expected<double, ReadError> readDouble(QAnyStringView key) const;
    [[nodiscard]] std::expected<bool, ReadError> readBool(QAnyStringView key) const;
    [[nodiscard]] std::expected<QString, ReadError> readText(QAnyStringView key) const;
    [[nodiscard]] bool contains(QAnyStringView key) const { return value(key).isValid(); }

    // A failed write still changes what this store reads back for the rest of the run.
    [[nodiscard]] std::expected<void, WriteError> writeDouble(QAnyStringView key, double value);
    [[nodiscard]] std::expected<void, WriteError> writeBool(QAnyStringView key, bool value);
    [[nodiscard]] std::expected<void, WriteError> writeText(QAnyStringView key, const QString& value);
    [[nodiscard]] std::expected<void, WriteError> remove(QAnyStringView key);

    // The value as stored, of whatever type; invalid when absent.
    [[nodiscard]] virtual QVariant value(QAnyStringView key) const = 0;

    // Why the latest save failed, in a few words for people ("No space left on device"); empty when it
    // succeeded. Every write reports here, so a caller may leave a write's result unread.
    [[nodiscard]] const QString& saveProblem() const { return m_saveProblem; }

    // The next write is a choice the user made (not a start-up adjustment or a position kept at the
    // end): a store that holds back from a file it does not understand may then replace it.
    virtual void userChangedASetting() {}

    // The typed reads' interpretation of a stored value, shared by every store.
    [[nodiscard]] static std::expected<double, ReadError> numberFrom(const QVariant& stored);
    [[nodiscard]] static std::expected<bool, ReadError> booleanFrom(const QVariant& stored);
    [[nodiscard]] static std::expected<QString, ReadError> textFrom(const QVariant& stored);

protected:
    // Stores `value` under `key` and saves; an invalid `value` removes the key.
    [[nodiscard]] virtual std::expected<void, WriteError> store(QAnyStringView key,
                                                                const QVariant& value) = 0;

    // For the stores: the outcome of each attempt to save (empty: it succeeded).
    void setSaveProblem(QString problem) { m_saveProblem = std::move(problem); }

private:
    QString m_saveProblem;
};
