/*
 * Runs AutostartEntry against real files in temporary folders: what state it reads from a desktop
 * entry, and what enable() and disable() then do to it. The fixture points XDG_CONFIG_HOME at a
 * folder of its own, so the user's real autostart folder is not touched. Tables pair the text of
 * an entry, or the folder of a program, with the expected outcome. Where desktop-file-validate and
 * gio are installed, they also judge the written entry; otherwise those checks are left out.
 */
#include "AutostartEntry.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

#include <unistd.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    // The old value is read in the initialiser list, before the body overwrites it. An optional
    // keeps a variable that was not set apart from one that was set to nothing.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment() { m_old ? qputenv(m_name, *m_old) : qunsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// desktop-file-validate's verdict on `bytes`, or nullopt when the tool is not installed.
std::optional<QString> validatorComplaints(const QByteArray& bytes)
{
    // Looked up on each call, so callers test the result and skip the check when there is none.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tumblefur.desktop"));
    writeAll(path, bytes);
    QProcess process;
    // Puts both output streams into the one text that readAll() returns below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {path});
    // -1 waits without a time limit.
    process.waitForFinished(-1);
    // An empty string means the entry was accepted, so callers compare with QString() and a
    // failure prints the complaints.
    return process.exitCode() == 0 ? QString() : QString::fromUtf8(process.readAll());
}

class AutostartEntryTest : public ::testing::Test {
protected:
    // Must stay declared before configHome, whose initialiser uses its path. Destruction runs the
    // other way round: the variable is restored first, then the folder is deleted.
    QTemporaryDir config;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.path().toUtf8()};
    QString path() const { return config.filePath(QStringLiteral("autostart/tumblefur.desktop")); }
    // The user's entry; the program under test is not named tumblefur, so name it.
    static AutostartEntry userEntry()
    {
        return {AutostartEntry::userFilePath(), QStringLiteral("tumblefur")};
    }
};

TEST_F(AutostartEntryTest, enablingWritesAValidEntryIntoANewFolderAndDisablingRemovesIt)
{
    // enable() has to make the folder itself, so the test is worth something only if it is not
    // there yet.
    ASSERT_FALSE(QFileInfo::exists(config.filePath(QStringLiteral("autostart"))));
    const AutostartEntry entry = userEntry();
    EXPECT_EQ(entry.filePath(), path());
    EXPECT_EQ(entry.state(), AutostartEntry::State::absent);
    EXPECT_FALSE(entry.isEnabled());

    ASSERT_TRUE(entry.enable());
    EXPECT_EQ(entry.state(), AutostartEntry::State::enabled);
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_TRUE(entry.isOurs());
    // contents() is the exact text enable() writes, byte for byte.
    EXPECT_EQ(readAll(path()), entry.contents());
    if (const auto complaints = validatorComplaints(entry.contents())) {
        EXPECT_EQ(*complaints, QString());
    }
    // Nothing but the entry is left behind by the atomic write.
    EXPECT_EQ(
        QDir(config.filePath(QStringLiteral("autostart"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("tumblefur.desktop")});

    ASSERT_TRUE(entry.enable()); // already on: unchanged
    EXPECT_EQ(readAll(path()), entry.contents());

    ASSERT_TRUE(entry.disable());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(entry.state(), AutostartEntry::State::absent);
    EXPECT_TRUE(entry.disable()); // already off
}

TEST_F(AutostartEntryTest, theFileIsReadAfreshEachTime)
{
    // This one object is used throughout: a state remembered from enable() would make the checks
    // below fail.
    const AutostartEntry entry = userEntry();
    ASSERT_TRUE(entry.enable());
    QFile::remove(path()); // removed by hand while the program runs
    EXPECT_FALSE(entry.isEnabled());
    // The text differs from contents() but its Exec still starts tumblefur, so it counts as
    // enabled.
    writeAll(path(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=tumblefur\n");
    EXPECT_TRUE(entry.isEnabled());
}

TEST(AutostartEntryPath, followsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    // Fixes the home folder, so that the fallback path is the same on every machine.
    const ScopedEnvironment home("HOME", "/home/someone");
    const struct {
        QByteArray configHome;
        QString expected;
    } cases[] = {
        {"/tmp/elsewhere", QStringLiteral("/tmp/elsewhere/autostart/tumblefur.desktop")},
        {"", QStringLiteral("/home/someone/.config/autostart/tumblefur.desktop")},
        {"relative/config", QStringLiteral("/home/someone/.config/autostart/tumblefur.desktop")},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each row starts from the original value.
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(AutostartEntry::userFilePath(), c.expected) << c.configHome.constData();
    }
}

// Entries found at the path: what the check box shows, and what switching it on and off does. A file that
// is not ours never changes.
TEST_F(AutostartEntryTest, entriesThatAreNotOursAreReadButNeverChanged)
{
    using State = AutostartEntry::State;
    // contents() gives the text without writing a file, so it can serve as the base for the
    // altered rows below.
    const QByteArray ours = AutostartEntry(path(), QStringLiteral("tumblefur")).contents();
    const struct {
        const char* what;
        // A byte array, so that a row can hold a zero byte.
        QByteArray text;
        State state;
        bool enableChangesIt;  // else enabling leaves the file as it was
        bool disableRemovesIt; // else disabling leaves the file as it was
        // Failing depends on whether the wish is already met. A foreign entry does not start the
        // program, so disabling succeeds with nothing to do while enabling is refused. A
        // hand-written entry that starts it is the reverse. For our own switched-off entry both
        // succeed: enabling rewrites it, disabling removes it.
        bool enableFails;
        bool disableFails;
    } cases[] = {
        {"another program", "[Desktop Entry]\nType=Application\nName=X\nExec=xterm -e tumblefur\n",
         State::foreign, false, false, true, false},
        {"a name that only starts alike", "[Desktop Entry]\nExec=tumblefur-helper\n", State::foreign, false,
         false, true, false},
        {"no desktop entry group", "Exec=tumblefur\n", State::foreign, false, false, true, false},
        {"another group first", "[Desktop Action x]\nExec=tumblefur\n[Desktop Entry]\nExec=tumblefur\n",
         State::foreign, false, false, true, false},
        {"Exec only in an action", "[Desktop Entry]\nName=X\n[Desktop Action x]\nExec=tumblefur\n",
         State::foreign, false, false, true, false},
        {"binary garbage", QByteArray("\x00\x01\xff[Desktop", 9), State::foreign, false, false, true, false},
        {"hand-written, absolute path",
         "[Desktop Entry]\nType=Application\nName=Cat\nExec=/opt/tf/bin/tumblefur\n", State::enabled, false,
         false, false, true},
        {"hand-written, through env", "# mine\n[Desktop Entry]\nExec=env QT_QPA_PLATFORM=xcb tumblefur\n",
         State::enabled, false, false, false, true},
        {"hand-written, quoted path", "[Desktop Entry]\nExec=\"/home/a b/tumblefur\" --quiet\n",
         State::enabled, false, false, false, true},
        {"hand-written, hidden", "[Desktop Entry]\nExec=tumblefur\nHidden=true\n", State::disabled, false,
         false, true, false},
        {"hand-written, switched off", "[Desktop Entry]\nExec=tumblefur\nX-GNOME-Autostart-enabled=false\n",
         State::disabled, false, false, true, false},
        {"ours, hidden by hand", ours + "Hidden=true\n", State::disabled, true, true, false, false},
        {"ours, switched off",
         QByteArray(ours).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false"),
         State::disabled, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the row's text is on disk; the state is read only when asked for.
        const AutostartEntry entry(path(), QStringLiteral("tumblefur"));
        writeAll(path(), c.text);
        EXPECT_EQ(entry.state(), c.state);
        EXPECT_EQ(entry.isEnabled(), c.state == State::enabled);

        const auto enabled = entry.enable();
        EXPECT_EQ(enabled.has_value(), !c.enableFails);
        // The error may be read only when the call failed.
        if (!enabled) {
            EXPECT_TRUE(enabled.error().is(AutostartEntry::FailureCode::notOurEntry));
        }
        // Holds after a refusal too: the file must still have the row's exact bytes.
        EXPECT_EQ(readAll(path()), c.enableChangesIt ? ours : c.text);
        // Enabled afterwards either because it was before or because enable() rewrote it. A
        // refused enable() must not make the entry look switched on.
        EXPECT_EQ(entry.isEnabled(), c.state == State::enabled || c.enableChangesIt);

        // enable() may have rewritten the file, so disable() gets the row's text afresh.
        writeAll(path(), c.text);
        const auto disabled = entry.disable();
        EXPECT_EQ(disabled.has_value(), !c.disableFails);
        if (!disabled) {
            EXPECT_TRUE(disabled.error().is(AutostartEntry::FailureCode::notOurEntry));
        }
        EXPECT_EQ(QFileInfo::exists(path()), !c.disableRemovesIt);
        if (!c.disableRemovesIt) {
            EXPECT_EQ(readAll(path()), c.text);
        }
        QFile::remove(path());
    }
}

TEST_F(AutostartEntryTest, aFolderInTheEntrysPlaceIsForeign)
{
    // mkpath() makes the last part as well, so a folder now stands where the entry file would be.
    ASSERT_TRUE(QDir().mkpath(path()));
    const AutostartEntry entry = userEntry();
    EXPECT_EQ(entry.state(), AutostartEntry::State::foreign);
    EXPECT_FALSE(entry.enable());
    // Succeeds because a folder starts nothing at login; the next line checks that it is still
    // there.
    EXPECT_TRUE(entry.disable());
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(AutostartEntryTest, aFolderThatCannotBeMadeFailsAndLeavesTheEntryOff)
{
    // A file where the folder should be stops even root.
    writeAll(config.filePath(QStringLiteral("autostart")), "not a folder");
    const AutostartEntry entry = userEntry();
    const auto blocked = entry.enable();
    // Must hold before error() is read.
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().is(AutostartEntry::FailureCode::cannotCreate));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(entry.disable());
}

TEST_F(AutostartEntryTest, aReadOnlyFolderFailsAndLeavesTheEntryOff)
{
    // The permission bits set below do not stop root, so enable() would succeed and the test would
    // fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = config.filePath(QStringLiteral("autostart"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder can be listed and entered, but no file can be made in it. It exists already, so
    // the failure is cannotWrite, not the cannotCreate of a folder that could not be made.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const AutostartEntry entry = userEntry();
    const auto readOnly = entry.enable();
    // Given back before the first ASSERT: a failed one returns at once, and the temporary folder
    // could then not clear out its contents.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(readOnly);
    EXPECT_TRUE(readOnly.error().is(AutostartEntry::FailureCode::cannotWrite));
    EXPECT_FALSE(entry.isEnabled());
}

TEST(AutostartEntryProgram, isTheBareNameOnlyWhenThatNameOnPathIsThisProgram)
{
    QTemporaryDir bin;
    // The link in /proc resolves to the test's own binary, which is the program defaultProgram()
    // sees as running.
    const QString running = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    {
        // PATH holds only this empty folder, so a tumblefur installed on the machine cannot change
        // the result.
        const ScopedEnvironment path("PATH", bin.path().toUtf8());
        EXPECT_EQ(AutostartEntry::defaultProgram(), running); // nothing on PATH
        writeAll(bin.filePath(QStringLiteral("tumblefur")), "#!/bin/sh\n");
        // Without the execute bit the file would not count as a program on PATH, and the check
        // would only repeat the one above.
        QFile::setPermissions(bin.filePath(QStringLiteral("tumblefur")), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(AutostartEntry::defaultProgram(), running); // another program of that name
        QFile::remove(bin.filePath(QStringLiteral("tumblefur")));
        // The name now leads to the running binary itself, so the bare name is enough.
        ASSERT_TRUE(QFile::link(running, bin.filePath(QStringLiteral("tumblefur"))));
        EXPECT_EQ(AutostartEntry::defaultProgram(), QStringLiteral("tumblefur")); // an installed link to us
    }
}

} // namespace

namespace {

// What GLib, which starts the entries of most desktops at login, runs for the entry at `entryPath`:
// `gio launch` starts it, and the stand-in program writes the path it was started as to `record`.
// nullopt when gio is not installed.
std::optional<QString> programGLibStarts(const QString& entryPath, const QString& record)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return std::nullopt;
    QProcess launch;
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(gio, {QStringLiteral("launch"), entryPath});
    launch.waitForFinished(-1);
    // The refusal is returned as text; the caller's comparison with the program's path then fails
    // and prints it.
    if (launch.exitCode() != 0)
        return QStringLiteral("gio refused the entry: ") + QString::fromUtf8(launch.readAll());
    // The program runs on its own once started; wait for its record (written whole by a rename).
    for (int tries = 0; tries < 500 && !QFileInfo::exists(record); ++tries)
        QThread::msleep(20);
    // The wait ends after 500 × 20 ms = 10 s at the latest. If there is no record by then, opening
    // fails and the message below is returned; otherwise chopped(1) takes off the newline the
    // program printed.
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).chopped(1)
                                          : QStringLiteral("<the program never ran>");
}

} // namespace

// The entry starts the program at whatever path it was run from: quoted as the desktop entry format asks,
// accepted by desktop-file-validate and started by GLib. A path no entry can hold is refused with a reason
// and no file is written.
TEST_F(AutostartEntryTest, theEntryStartsTheProgramWhereverItLives)
{
    const struct {
        const char* folder;
        // False for folders with control characters or a percent sign, which enable() must refuse.
        bool writable;
    } cases[] = {
        {"plain", true},
        {"with space", true},
        {"quotes ' \" and ` $HOME", true},
        {"back\\slash & pipe | semi ; hash # (paren) ~ * ?", true},
        {"caf\xc3\xa9 \xf0\x9f\x90\x88 =", true},
        {"tab\there", false},
        {"cr\rhere", false},
        {"new\nline", false},
        {"per%cent", false},
        {"field %U code", false},
    };
    QTemporaryDir programs;
    // Lies beside the program folders, so the path is the same for every row.
    const QString record = programs.filePath(QStringLiteral("started-as"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = programs.filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/tumblefur");
        // The script writes its own path to a file beside it, then renames that to the record, so
        // the waiting side never reads a half-written one. $0 is in double quotes because the
        // folder names hold spaces and shell characters.
        writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" >\"$0.record\" && mv \"$0.record\" '" +
                              record.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        // A record left by the previous row would end the wait at once and give that row's path.
        QFile::remove(record);

        const AutostartEntry entry(path(), program);
        const auto enabled = entry.enable();
        EXPECT_EQ(enabled.has_value(), c.writable);
        if (!c.writable) {
            ASSERT_FALSE(enabled);
            EXPECT_TRUE(enabled.error().is(AutostartEntry::FailureCode::unwritableProgram));
            EXPECT_FALSE(enabled.error().message.empty());
            EXPECT_FALSE(QFileInfo::exists(path()));
            EXPECT_FALSE(entry.isEnabled());
            // With no entry written there is nothing to validate, start or remove.
            continue;
        }
        EXPECT_TRUE(entry.isEnabled());
        const QByteArray text = readAll(path());
        // The cast matters where char is signed: the byte 0xc3 of the é would be -61 and count as
        // a control character.
        EXPECT_FALSE(std::ranges::any_of(text, [](char b) { return b != '\n' && uchar(b) < 0x20; }));
        if (const auto complaints = validatorComplaints(text)) {
            EXPECT_EQ(*complaints, QString());
        }
        // Comparing the path the program was started as shows that the quoting survives GLib's own
        // parsing.
        if (const auto started = programGLibStarts(path(), record)) {
            EXPECT_EQ(*started, program);
        }
        // The refused rows expect no file at the path, so each accepted row has to clear its own.
        ASSERT_TRUE(entry.disable());
    }
}

// A link or something that is not a file in the entry's place: read as the session reads it, never
// written through nor removed, never waited on, and the reason is there to show.
TEST_F(AutostartEntryTest, linksFifosAndFoldersAreNeverOurs)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("shared.desktop"));
    const QByteArray ours = AutostartEntry(path(), QStringLiteral("tumblefur")).contents();
    // The target holds exactly our text, so only the link can be the reason it is not ours.
    writeAll(target, ours);
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("autostart"))));
    const AutostartEntry entry = userEntry();

    ASSERT_TRUE(QFile::link(target, path()));
    EXPECT_TRUE(entry.isEnabled()) << "a link that starts Tumblefur starts it";
    EXPECT_FALSE(entry.isOurs());
    EXPECT_NE(entry.whyNotOurs().indexOf(QStringLiteral("link")), -1) << entry.whyNotOurs().toStdString();
    const auto disabled = entry.disable();
    ASSERT_FALSE(disabled);
    EXPECT_TRUE(disabled.error().is(AutostartEntry::FailureCode::notOurEntry));
    // The error carries the same reason that whyNotOurs() gives.
    EXPECT_EQ(disabled.error().message, entry.whyNotOurs().toStdString());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    // The link now starts another program, so enable() has something to change; it must refuse and
    // leave the target's bytes alone.
    writeAll(target, "[Desktop Entry]\nExec=xterm\n");
    EXPECT_FALSE(entry.enable());
    EXPECT_EQ(readAll(target), "[Desktop Entry]\nExec=xterm\n");
    // Removes the link, not its target.
    QFile::remove(path());

    // Opening a fifo to read waits for a writer, and none ever comes: code that simply opened the
    // path would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    EXPECT_EQ(entry.state(), AutostartEntry::State::foreign);
    EXPECT_FALSE(entry.whyNotOurs().isEmpty());
    EXPECT_FALSE(entry.enable());
    EXPECT_TRUE(entry.disable());
    // Still not a regular file, so enable() did not put an entry in its place.
    EXPECT_FALSE(QFileInfo(path()).isFile());
    QFile::remove(path());

    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_NE(entry.whyNotOurs().indexOf(QStringLiteral("folder")), -1) << entry.whyNotOurs().toStdString();

    writeAll(config.filePath(QStringLiteral("other.desktop")), "");
    const AutostartEntry handWritten(config.filePath(QStringLiteral("other.desktop")),
                                     QStringLiteral("tumblefur"));
    // An ordinary file that starts the program but was not written by enable() has a reason too,
    // while a missing file, checked last, has none.
    writeAll(handWritten.filePath(), "[Desktop Entry]\nExec=/opt/tumblefur\n");
    EXPECT_FALSE(handWritten.whyNotOurs().isEmpty());
    EXPECT_TRUE(AutostartEntry(config.filePath(QStringLiteral("none.desktop")), QStringLiteral("tumblefur"))
                    .whyNotOurs()
                    .isEmpty());
}

TEST(AutostartEntryPath, withoutHomeOrXdgConfigHomeThereIsNoEntry)
{
    const ScopedEnvironment home("HOME", "");
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", "");
    EXPECT_EQ(AutostartEntry::userFilePath(), QString());
    // An entry can still be built on the path that was returned; it reads as off and refuses to be
    // enabled.
    const AutostartEntry entry(AutostartEntry::userFilePath(), QStringLiteral("tumblefur"));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(entry.enable());
    // Joining the fixed part of the path to no home folder would lead to the file system's root.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/.config/autostart/tumblefur.desktop")));
}
