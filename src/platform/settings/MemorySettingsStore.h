#pragma once

#include "SettingsStore.h"

#include <QHash>

#include <optional>

// Settings held in memory, for tests. `values` may hold anything a damaged or hand-edited file could
// give (texts that are not numbers, lists, binary data); `failWrites` makes every write report the
// given error, while still changing what reads give, as the real store does.
class MemorySettingsStore final : public SettingsStore {
public:
    QVariant value(QAnyStringView key) const override;

    QHash<QString, QVariant> values;
    std::optional<WriteError> failWrites;
    int writeCount = 0; // writes and removals so far

protected:
    [[nodiscard]] std::expected<void, WriteError> store(QAnyStringView key, const QVariant& value) override;
};
