/*
 * Translates the outcome of SafeFile::read into the file's bytes, or into a QFileDevice error with
 * a readable cause.
 */
#include "ResourceFile.h"

#include "SafeFile.h"

#include <cerrno>
#include <cstring>

std::expected<QByteArray, ResourceFile::Problem> ResourceFile::read(const QString& path, std::int64_t limit)
{
    auto contents = SafeFile::read(path, limit);
    if (contents)
        return std::move(contents->bytes);
    switch (contents.error()) {
    case SafeFile::ReadProblem::missing:
        return std::unexpected(Problem{QFileDevice::OpenError, std::strerror(ENOENT)});
    case SafeFile::ReadProblem::notRegular:
    case SafeFile::ReadProblem::link:
        return std::unexpected(Problem{QFileDevice::OpenError, "not a regular file"});
    case SafeFile::ReadProblem::tooLarge:
        return std::unexpected(
            Problem{QFileDevice::ReadError, "larger than " + std::to_string(limit) + " bytes"});
    // The message for this case is built from errno after the switch, so nothing that could change
    // errno may be put between the read and that line.
    case SafeFile::ReadProblem::unreadable:
        break;
    }
    // errno still holds the cause of the failed open or read.
    return std::unexpected(Problem{QFileDevice::OpenError, std::strerror(errno)});
}
