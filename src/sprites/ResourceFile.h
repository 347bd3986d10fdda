#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <expected>
#include <string>

// Reads a whole artwork file, with the cause of a failure in the words the loaders' messages use. It never
// waits on the file (see SafeFile::read): a FIFO or a device in its place, which could stall the program for
// good or feed it without end, is refused like a missing file, and so is a file longer than `limit` bytes.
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
