#pragma once

#include "Failure.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

// One rectangle of a frame table, in sheet pixels, origin at the sheet's top-left corner.
struct FrameRect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    // Non-negative origin, positive size, wholly inside a sheet of the given size.
    bool fits(std::int64_t sheetWidth, std::int64_t sheetHeight) const;
};

// A decoded frame table: sequence name (or a cat's raw value) to its rectangles.
using FrameTable = std::map<std::string, std::vector<FrameRect>, std::less<>>;

// Reads and decodes a frame table. The whole object must have the table's shape: a JSON object whose
// every member is an array of objects with integer "x", "y", "width" and "height" (other members of a
// rectangle are ignored). Reading failures come back in domain "QFile" with QFile's codes (a FIFO, a device
// or a file past the table cap among them: see ResourceFile), malformed JSON in domain "QJsonParseError" with
// Qt's wording, and a wrong shape in domain "FrameTable".
[[nodiscard]] std::expected<FrameTable, Failure> readFrameTable(const QString& path);
