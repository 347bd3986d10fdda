// Fuzzes frame-table decoding through the file path the atlas loader reads.
#include "FrameTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("table.json"));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const auto table = readFrameTable(path);
    if (!table)
        return 0;
    // Whatever numbers a table holds, the bounds check must stay free of overflow.
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    for (const auto& [name, rects] : *table) {
        for (const FrameRect& rect : rects) {
            (void)rect.fits(0, 0);
            (void)rect.fits(184, 240);
            (void)rect.fits(largest, largest);
        }
    }
    return 0;
}
