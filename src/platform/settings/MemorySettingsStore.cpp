/*
 * Keeps the settings in a hash and counts every store call, removals and refused writes included.
 */
#include "MemorySettingsStore.h"

QVariant MemorySettingsStore::value(QAnyStringView key) const
{
    return values.value(key.toString());
}

std::expected<void, WriteError> MemorySettingsStore::store(QAnyStringView key, const QVariant& value)
{
    ++writeCount;
    if (value.isValid())
        values.insert(key.toString(), value);
    else
        values.remove(key.toString());
    // An empty text clears the problem left by an earlier failing write.
    setSaveProblem(failWrites ? QStringLiteral("writes fail in this test") : QString());
    if (failWrites)
        return std::unexpected(*failWrites);
    return {};
}
