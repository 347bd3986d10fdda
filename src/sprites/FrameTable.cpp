/*
 * Turns a JSON file into named lists of rectangles, checking the shape of each value on the way.
 * Reading, parsing and shape errors each end the call at once, so a caller gets a complete table
 * or a failure, never a partial one. Whether rectangles lie inside a sheet is not checked while
 * reading, because that needs the sheet's size; fits() answers it separately.
 */
#include "FrameTable.h"

#include "ResourceFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

bool FrameRect::fits(std::int64_t sheetWidth, std::int64_t sheetHeight) const
{
    // Subtracting the size from the sheet avoids x + width, which could overflow for huge values
    // from a file. The size is known to be positive by then. A 32 wide frame on a 96 wide sheet
    // may start at 64 at most.
    return x >= 0 && y >= 0 && width > 0 && height > 0 && x <= sheetWidth - width &&
           y <= sheetHeight - height;
}

namespace {

Failure shapeFailure(const QString& what)
{
    return Failure::frameTable(what.toStdString());
}

// A JSON number that is a whole value representable as a signed 64-bit integer.
std::optional<std::int64_t> wholeNumber(const QJsonValue& value)
{
    // A missing key arrives as an undefined value and is turned away here too, as is a number in
    // quotes.
    if (!value.isDouble())
        return std::nullopt;
    // Compared as a double, so 5.0 counts as whole and 5.5 does not.
    const double number = value.toDouble();
    // 2^63 itself is out of range; every double below it in magnitude with no fraction fits.
    if (!std::isfinite(number) || number != std::trunc(number) || number >= 9223372036854775808.0 ||
        number < -9223372036854775808.0)
        return std::nullopt;
    // The cast is defined only because the range was checked first.
    return static_cast<std::int64_t>(number);
}

} // namespace

std::expected<FrameTable, Failure> readFrameTable(const QString& path)
{
    const auto read = ResourceFile::read(path, ResourceFile::tableLimit);
    if (!read)
        return std::unexpected(Failure{"QFile", int(read.error().error), read.error().cause});
    const QByteArray& bytes = *read;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return std::unexpected(Failure{"QJsonParseError", int(parseError.error),
                                       QStringLiteral("%1 at offset %2")
                                           .arg(parseError.errorString())
                                           .arg(parseError.offset)
                                           .toStdString()});
    }
    if (!document.isObject())
        return std::unexpected(shapeFailure(QStringLiteral("The frame table is not a JSON object")));

    FrameTable table;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        const QString name = member.key();
        if (!member.value().isArray())
            return std::unexpected(shapeFailure(QStringLiteral("\"%1\" is not an array").arg(name)));
        const QJsonArray array = member.value().toArray();
        std::vector<FrameRect> rects;
        // An empty array is accepted and gives a name with no rectangles, so callers must not
        // assume a first frame.
        rects.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array[i].isObject()) {
                return std::unexpected(
                    shapeFailure(QStringLiteral("\"%1\" item %2 is not an object").arg(name).arg(i)));
            }
            const QJsonObject rectObject = array[i].toObject();
            FrameRect rect;
            // Pairs each key with the member it fills, so one loop checks all four. The pointers
            // refer to the local rect, which is copied into the list only once it is complete.
            const std::pair<const char*, std::int64_t*> fields[] = {
                {"x", &rect.x}, {"y", &rect.y}, {"width", &rect.width}, {"height", &rect.height}};
            for (const auto& [key, target] : fields) {
                const auto number = wholeNumber(rectObject.value(QLatin1String(key)));
                if (!number) {
                    return std::unexpected(shapeFailure(QStringLiteral("\"%1\" item %2: \"%3\" is missing or "
                                                                       "not a 64-bit integer")
                                                            .arg(name)
                                                            .arg(i)
                                                            .arg(QLatin1String(key))));
                }
                *target = *number;
            }
            rects.push_back(rect);
        }
        table.emplace(name.toStdString(), std::move(rects));
    }
    return table;
}
