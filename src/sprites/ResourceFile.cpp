#include "ResourceFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t chunk = 64 * 1024; // bytes read at a time once the stated size is used up

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string errnoText(int number)
{
    return std::strerror(number);
}

} // namespace

std::expected<QByteArray, ResourceFile::Problem> ResourceFile::read(const QString& path, std::int64_t limit)
{
    // O_NONBLOCK: opening a FIFO for reading otherwise waits for a writer that may never come.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::unexpected(Problem{QFileDevice::OpenError, errnoText(errno)});
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(Problem{QFileDevice::OpenError, errnoText(errno)});
    if (!S_ISREG(info.st_mode))
        return std::unexpected(Problem{QFileDevice::OpenError, "not a regular file"});
    const auto tooLarge = [limit] {
        return Problem{QFileDevice::ReadError, "larger than " + std::to_string(limit) + " bytes"};
    };
    if (info.st_size > limit)
        return std::unexpected(tooLarge());

    // The stated size may be out of date (a file still being written): read until the end, whatever it is,
    // but never more than one byte past the cap.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<std::int64_t>(info.st_size + 1, limit + 1)));
    for (;;) {
        const std::int64_t room = limit + 1 - bytes.size();
        if (room <= 0)
            return std::unexpected(tooLarge());
        const qsizetype start = bytes.size();
        const qsizetype wanted =
            qsizetype(std::min(room, std::max<std::int64_t>(chunk, info.st_size - start)));
        bytes.resize(start + wanted);
        const ssize_t got = ::read(file.get(), bytes.data() + start, size_t(wanted));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Problem{QFileDevice::ReadError, errnoText(errno)});
        }
        bytes.resize(start + qsizetype(got));
        if (got == 0)
            return bytes;
    }
}
