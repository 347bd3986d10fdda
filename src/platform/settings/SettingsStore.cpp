/*
 * Turns stored QVariants into numbers, flags and texts, and typed writes into a single store()
 * call. Each typed read fetches the raw value through the virtual value() and hands it to the
 * matching static converter, so the derived stores share one reading of it. The converters test
 * for an invalid variant first, which keeps a missing key (absent) apart from a value of the wrong
 * type.
 */
#include "SettingsStore.h"

#include <QLocale>

namespace {

// Bool is not in the list, so numberFrom refuses a stored flag, though QVariant would convert it
// to 0 or 1; booleanFrom and textFrom handle it on its own.
bool isNumberType(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

std::expected<double, ReadError> SettingsStore::numberFrom(const QVariant& stored)
{
    if (!stored.isValid())
        return std::unexpected(ReadError::absent);
    if (isNumberType(stored))
        return stored.toDouble();
    if (stored.typeId() == QMetaType::QString) {
        // QString::toDouble reads C notation whatever the user's locale, ignores surrounding blanks,
        // and refuses empty text, trailing junk, group separators and overflow.
        bool ok = false;
        const double number = stored.toString().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::unexpected(ReadError::notANumber);
}

std::expected<bool, ReadError> SettingsStore::booleanFrom(const QVariant& stored)
{
    if (!stored.isValid())
        return std::unexpected(ReadError::absent);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (isNumberType(stored)) {
        const double number = stored.toDouble();
        // The comparison is exact: 2, 0.5 and NaN match neither and end as notABoolean.
        if (number == 0.0 || number == 1.0)
            return number == 1.0;
    } else if (stored.typeId() == QMetaType::QString) {
        // Blanks and case are forgiven, so " TRUE " is true, but the text "1.0" is no flag
        // although the number 1.0 is.
        const QString text = stored.toString().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1")
            return true;
        if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"0")
            return false;
    }
    return std::unexpected(ReadError::notABoolean);
}

std::expected<QString, ReadError> SettingsStore::textFrom(const QVariant& stored)
{
    if (!stored.isValid())
        return std::unexpected(ReadError::absent);
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Gives the fewest digits that read back as the same double: 0.45 becomes "0.45", not
    // "0.45000000000000001".
    if (isNumberType(stored))
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    return std::unexpected(ReadError::notAText);
}

std::expected<double, ReadError> SettingsStore::readDouble(QAnyStringView key) const
{
    return numberFrom(value(key));
}

std::expected<bool, ReadError> SettingsStore::readBool(QAnyStringView key) const
{
    return booleanFrom(value(key));
}

std::expected<QString, ReadError> SettingsStore::readText(QAnyStringView key) const
{
    return textFrom(value(key));
}

std::expected<void, WriteError> SettingsStore::writeDouble(QAnyStringView key, double value)
{
    return store(key, QVariant(value));
}

std::expected<void, WriteError> SettingsStore::writeBool(QAnyStringView key, bool value)
{
    return store(key, QVariant(value));
}

std::expected<void, WriteError> SettingsStore::writeText(QAnyStringView key, const QString& value)
{
    return store(key, QVariant(value));
}

std::expected<void, WriteError> SettingsStore::remove(QAnyStringView key)
{
    // An invalid QVariant stands for removal; writeText with an empty text passes a valid one,
    // which is not a removal.
    return store(key, QVariant());
}
