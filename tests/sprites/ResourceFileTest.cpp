/*
 * Runs ResourceFile::read on a table of things a path can lead to, from plain files around the
 * size cap to a pipe, a folder and a device. Each case gets a fresh temporary folder and states
 * either the size read or the expected error and cause.
 */
#include "ResourceFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {

constexpr std::int64_t limit = 100; // bytes: a small cap, so the edges are cheap to build

struct ReadCase {
    const char* what;
    std::function<QString(const QString& folder)> make; // makes the thing to read, returns its path
    std::int64_t readBytes;                             // what comes back; -1: a problem instead
    QFileDevice::FileError error = QFileDevice::NoError;
    const char* cause = "";
};

QString fileOf(const QString& folder, std::int64_t bytes)
{
    const QString path = folder + "/file";
    QFile file(path);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one. The file is closed, with its bytes written out, when it goes out of scope.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(qsizetype(bytes), 'x'));
    return path;
}

const ReadCase readCases[] = {
    {"empty file", [](const QString& d) { return fileOf(d, 0); }, 0},
    {"exactly at the cap", [](const QString& d) { return fileOf(d, limit); }, limit},
    {"one byte past the cap", [](const QString& d) { return fileOf(d, limit + 1); }, -1,
     QFileDevice::ReadError, "larger than 100 bytes"},
    {"missing", [](const QString& d) { return d + "/none"; }, -1, QFileDevice::OpenError,
     "No such file or directory"},
    {"FIFO",
     [](const QString& d) {
         // Opening a FIFO for reading normally blocks until someone opens it for writing, which no
         // one does here, so the read has to turn it away without waiting.
         const QString path = d + "/fifo";
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         return path;
     },
     -1, QFileDevice::OpenError, "not a regular file"},
    {"folder", [](const QString& d) { return d; }, -1, QFileDevice::OpenError, "not a regular file"},
    {"endless device", [](const QString&) { return QStringLiteral("/dev/zero"); }, -1, QFileDevice::OpenError,
     "not a regular file"},
};

class ResourceFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ResourceFileRead, ReadsOnlyRegularFilesUpToTheCap)
{
    const ReadCase& c = GetParam();
    QTemporaryDir folder;
    const auto read = ResourceFile::read(c.make(folder.path()), limit);
    // A count of 0 is a success too, as for the empty file; -1 leads to the error checks below.
    if (c.readBytes >= 0) {
        ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().cause;
        EXPECT_EQ(read->size(), c.readBytes) << c.what;
        return;
    }
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_EQ(read.error().error, c.error) << c.what;
    EXPECT_EQ(read.error().cause, c.cause) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Files, ResourceFileRead, testing::ValuesIn(readCases));

} // namespace
