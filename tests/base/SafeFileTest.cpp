/*
 * Checks reading, replacing and removing files against real links, FIFOs, folders and permission
 * bits in a temporary folder. A test first lays out its names with at() and put(), runs the
 * operation, compares the exact problem reported, and then looks at the disk to see that link
 * targets and refused names are unchanged. What a link may do depends on who could have placed it:
 * a folder with mode 0777 plays the one others can write to, while the temporary folder itself is
 * the user's alone.
 */
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SafeFileTest : public testing::Test {
protected:
    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The file is closed when the function ends, so the bytes are on disk for the caller. A failed
    // ASSERT leaves only this function; the calling test goes on.
    void put(const char* name, const QByteArray& bytes) const
    {
        QFile file(at(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The marker keeps a file that cannot be opened apart from an empty one. Opening follows
    // links, and on a FIFO it would wait for a writer, so call this only once a FIFO has been
    // replaced.
    QByteArray contentsOf(const char* name) const
    {
        QFile file(at(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir dir;
};

// What a read finds at a path. A FIFO must come back at once, without anybody writing to it.
TEST_F(SafeFileTest, ReadsOnlyPlainFilesWithinTheLimitAndNeverWaits)
{
    using Problem = SafeFile::ReadProblem;
    put("file", "a=1\n");
    // One byte more than the limit of 100 passed to read() below.
    put("large", QByteArray(101, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(at("folder")));
    ASSERT_TRUE(QFile::link(at("file"), at("link")));
    ASSERT_TRUE(QFile::link(at("fifo"), at("link-to-fifo")));
    // A link in a folder others may write to may be someone else's.
    ASSERT_TRUE(QDir().mkdir(at("shared")));
    // Set by chmod because the mode given by mkdir is cut down by the process's umask.
    ASSERT_EQ(::chmod(QFile::encodeName(at("shared")).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(at("file"), at("shared/link")));
    // The first link lies in the user's own folder but leads to one in the shared folder, so
    // ownOnly has to judge every link on the way, not just the first.
    ASSERT_TRUE(QFile::link(at("shared/link"), at("link-to-shared-link")));
    // A folder reached through a link others could have put there (they may replace even ours).
    ASSERT_TRUE(QFile::link(dir.path(), at("shared/linked-folder")));
    // The same name appears with different link rules to show what the rule alone changes:
    // "shared/link" is read with follow and refused with ownOnly. A path below a plain file counts
    // as missing, and a link to a FIFO is reported by what it leads to.
    const struct {
        const char* name;
        SafeFile::Links links;
        std::expected<QByteArray, Problem> expected;
    } cases[] = {
        {"file", SafeFile::Links::follow, QByteArray("a=1\n")},
        {"link", SafeFile::Links::follow, QByteArray("a=1\n")},
        {"link", SafeFile::Links::refuse, std::unexpected(Problem::link)},
        {"link", SafeFile::Links::ownOnly, QByteArray("a=1\n")},
        {"shared/link", SafeFile::Links::follow, QByteArray("a=1\n")},
        {"shared/link", SafeFile::Links::ownOnly, std::unexpected(Problem::link)},
        {"link-to-shared-link", SafeFile::Links::ownOnly, std::unexpected(Problem::link)},
        {"missing", SafeFile::Links::ownOnly, std::unexpected(Problem::missing)},
        {"link-to-fifo", SafeFile::Links::ownOnly, std::unexpected(Problem::notRegular)},
        {"shared/linked-folder/file", SafeFile::Links::follow, QByteArray("a=1\n")},
        {"shared/linked-folder/file", SafeFile::Links::ownOnly, std::unexpected(Problem::link)},
        {"missing", SafeFile::Links::follow, std::unexpected(Problem::missing)},
        {"file/below", SafeFile::Links::follow, std::unexpected(Problem::missing)},
        {"fifo", SafeFile::Links::follow, std::unexpected(Problem::notRegular)},
        {"link-to-fifo", SafeFile::Links::follow, std::unexpected(Problem::notRegular)},
        {"folder", SafeFile::Links::follow, std::unexpected(Problem::notRegular)},
        {"large", SafeFile::Links::follow, std::unexpected(Problem::tooLarge)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = SafeFile::read(at(c.name), 100, c.links);
        // Must hold before either side is opened: value and error are read below on the strength
        // of it.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(read->bytes, *c.expected);
            // The stamp has to equal the one stampOf() gives for the same name, also when that
            // name is a link, so the two can be compared later.
            EXPECT_EQ(read->stamp, SafeFile::stampOf(at(c.name)));
        } else {
            EXPECT_EQ(read.error(), c.expected.error());
        }
    }
}

// A replacement writes a new file under the name; a link there is replaced itself, its target untouched.
TEST_F(SafeFileTest, ReplacesTheNameNeverWhatALinkPointsAt)
{
    put("target", "precious\n");
    ASSERT_TRUE(QFile::link(at("target"), at("name")));
    ASSERT_TRUE(SafeFile::replace(at("name"), "new\n"));
    EXPECT_EQ(contentsOf("target"), "precious\n");
    EXPECT_FALSE(QFileInfo(at("name")).isSymLink());
    EXPECT_EQ(contentsOf("name"), "new\n");
    // The two are "target" and "name". Hidden and system entries are counted too, so a leftover
    // temporary file shows up whatever its name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file left: "
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// A folder kept elsewhere behind a link (dotfiles) is the user's own: the file goes into it.
TEST_F(SafeFileTest, WritesIntoAFolderReachedThroughALink)
{
    ASSERT_TRUE(QDir().mkdir(at("real")));
    ASSERT_TRUE(QFile::link(at("real"), at("linked")));
    ASSERT_TRUE(SafeFile::replace(at("linked/name"), "new\n"));
    EXPECT_EQ(contentsOf("real/name"), "new\n");
}

// With default options a FIFO gives way to the new file. The refusal under onlyOverPlainFiles is a
// case of the next test.
TEST_F(SafeFileTest, AFifoAtTheNameIsReplacedUnlessOnlyPlainFilesMayBe)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("name")).constData(), 0600), 0);
    ASSERT_TRUE(SafeFile::replace(at("name"), "new\n"));
    EXPECT_EQ(contentsOf("name"), "new\n");
}

TEST_F(SafeFileTest, ReplacementRefusesWhatItMustNotReplace)
{
    using Problem = SafeFile::ReplaceProblem;
    put("target", "precious\n");
    ASSERT_TRUE(QFile::link(at("target"), at("link")));
    ASSERT_TRUE(QDir().mkdir(at("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    put("file", "old\n");
    ASSERT_TRUE(QFile::link(dir.path(), at("linked-folder")));
    // The user's own links (this folder is ours alone) to what is not a file. A link to /dev/null is how
    // people keep a program from saving: replacing what it leads to would replace the device (as root).
    ASSERT_TRUE(QFile::link(at("fifo"), at("own-link-to-fifo")));
    ASSERT_TRUE(QFile::link(at("folder"), at("own-link-to-folder")));
    // A folder reached through a link in a folder others may write to: they could have put it there.
    ASSERT_TRUE(QDir().mkdir(at("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(at("shared")).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(at("folder"), at("shared/linked-folder")));
    // With onlyOverPlainFiles the name itself must be a plain file, so a link is refused even
    // though its target is one. With followOwnLinks the link is followed, and what it leads to
    // must be a plain file. A missing folder and a plain file in a folder's place give the same
    // problem.
    const struct {
        const char* name;
        SafeFile::ReplaceOptions options;
        Problem problem;
    } cases[] = {
        {"link", {.onlyOverPlainFiles = true}, Problem::occupied},
        {"folder", {}, Problem::occupied},
        {"fifo", {.onlyOverPlainFiles = true}, Problem::occupied},
        {"missing-folder/file", {}, Problem::noFolder},
        {"file/below", {}, Problem::noFolder},
        {"own-link-to-fifo", {.followOwnLinks = true}, Problem::occupied},
        {"own-link-to-folder", {.followOwnLinks = true}, Problem::occupied},
        {"shared/linked-folder/file", {}, Problem::linkOnTheWay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto replaced = SafeFile::replace(at(c.name), "new\n", c.options);
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error(), c.problem);
    }
    EXPECT_EQ(contentsOf("target"), "precious\n");
    EXPECT_EQ(contentsOf("file"), "old\n");
    EXPECT_FALSE(QFileInfo::exists(at("other")));
    struct stat fifo {};
    // lstat does not follow links, so this is the type of the name itself: the FIFO is still
    // there.
    ASSERT_EQ(::lstat(QFile::encodeName(at("fifo")).constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    EXPECT_TRUE(QFileInfo(at("own-link-to-fifo")).isSymLink());
    // This is where the refused write to "shared/linked-folder/file" would have landed.
    EXPECT_FALSE(QFileInfo::exists(at("folder/file")));
}

TEST_F(SafeFileTest, KeepsTheModeOfTheFileItReplacesAndRespectsReadOnlyFiles)
{
    put("private", "old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(at("private")).constData(), 0600), 0);
    ASSERT_TRUE(SafeFile::replace(at("private"), "new\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(at("private")).constData(), &info), 0);
    // The mask drops the file type bits, which st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write read-only files";
    // Renaming a new file into place needs write permission on the folder only, so the refusal has
    // to come from looking at the mode of the file itself.
    ASSERT_EQ(::chmod(QFile::encodeName(at("private")).constData(), 0400), 0);
    EXPECT_EQ(SafeFile::replace(at("private"), "newer\n"),
              std::unexpected(SafeFile::ReplaceProblem::notWritable));
    EXPECT_EQ(contentsOf("private"), "new\n");
}

TEST_F(SafeFileTest, RemovingANameLeavesALinksTargetAlone)
{
    put("target", "precious\n");
    ASSERT_TRUE(QFile::link(at("target"), at("name")));
    EXPECT_TRUE(SafeFile::removeName(at("name")));
    EXPECT_FALSE(QFileInfo(at("name")).isSymLink());
    EXPECT_EQ(contentsOf("target"), "precious\n");
    // The name went with the first call, so this one finds nothing and must still succeed.
    EXPECT_TRUE(SafeFile::removeName(at("name"))) << "nothing there is what was asked";
}

} // namespace
