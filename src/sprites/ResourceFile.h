#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <expected>
#include <string>

// Reads a whole file the program loads. It never waits on the file: it is opened without blocking and read
// only when it is a regular file, so a FIFO or a device in its place (which could stall the program for
// good, or feed it without end) is refused like a missing file. A file longer than `limit` bytes is
// refused too, before more than `limit` + 1 bytes are held.
namespace ResourceFile {

struct Problem {
    QFileDevice::FileError error = QFileDevice::OpenError; // what QFile would report for the same fault
    std::string cause; // "No such file or directory", "not a regular file"
};

[[nodiscard]] std::expected<QByteArray, Problem> read(const QString& path, std::int64_t limit);

// The caps: far above any file of ours, far below what would strain the machine.
constexpr std::int64_t imageLimit = 64 * 1024 * 1024; // bytes of one PNG sheet
constexpr std::int64_t tableLimit = 4 * 1024 * 1024;  // bytes of one JSON frame table

} // namespace ResourceFile
