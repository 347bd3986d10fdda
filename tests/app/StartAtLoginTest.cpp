/*
 * Clicks the login box of a real settings window and checks the outcome against the autostart file
 * on disk. The fixture points XDG_CONFIG_HOME at a temporary folder before it connects the window,
 * so the connected entry and entryPath() must meet at the same private file. That file is the
 * state the tests share with the window: they write it, show the window again so that the box
 * reads it, click, and compare box, note and file. After a change that fails, the box must show
 * what the file says, not what was clicked.
 */
#include "StartAtLogin.h"
#include "AutostartEntry.h"
#include "SettingsWindow.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QStringList catNames{"Biscuit (Rust)", "Sunny (Ginger)"};
const QStringList locationTitles{"Touch Bar", "Desktop", "Desktop + Touch Bar"};

// The settings window wired to the user's autostart entry in a temporary XDG_CONFIG_HOME.
class StartAtLoginTest : public ::testing::Test {
protected:
    // The variable has to change before userFilePath() is called in the body, or the entry could
    // lie in the real user's configuration. The window itself is built earlier, as a member.
    StartAtLoginTest() : m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // This test program is not named tumblefur; the entry names the installed program.
        connectStartAtLogin(window,
                            AutostartEntry(AutostartEntry::userFilePath(), QStringLiteral("tumblefur")));
    }
    // Runs before the members are destroyed, so the variable stops naming the temporary folder
    // while that folder still exists.
    ~StartAtLoginTest() override { qputenv("XDG_CONFIG_HOME", m_oldConfigHome); }

    // Spelled out here instead of asking userFilePath(), so a wrong folder or file name there
    // makes the tests fail.
    QString entryPath() const { return config.filePath(QStringLiteral("autostart/tumblefur.desktop")); }
    QCheckBox* box() const { return window.loginButton(); }
    // On the box's mark: the box takes clicks on its mark and its text only.
    void clickBox() { QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(8, box()->height() / 2)); }
    // The box reads the file when the window is shown, so a visible window has to be hidden first.
    void showAgain()
    {
        window.hide();
        window.show();
    }

    QTemporaryDir config;
    SettingsWindow window{catNames, locationTitles};

private:
    QByteArray m_oldConfigHome;
};

TEST_F(StartAtLoginTest, theBoxSitsBelowTheSeparatorAlignedWithTheOtherBoxes)
{
    EXPECT_EQ(box()->text(), QStringLiteral("Start at login"));
    // Read without showing the window: the layout has to be in place once the window is
    // constructed.
    EXPECT_EQ(box()->geometry(), QRect(24, 266, 250, 22));
    EXPECT_EQ(box()->x(), window.remindersButton()->x());
}

TEST_F(StartAtLoginTest, clickingWritesAndRemovesTheEntry)
{
    window.show();
    EXPECT_FALSE(box()->isChecked());

    clickBox();
    EXPECT_TRUE(box()->isChecked());
    EXPECT_TRUE(AutostartEntry(entryPath(), QStringLiteral("tumblefur")).isOurs());
    // The line breaks on both sides pin the whole line, so an Exec with arguments would not match.
    EXPECT_TRUE(readAll(entryPath()).contains("\nExec=tumblefur\n"));

    clickBox();
    EXPECT_FALSE(box()->isChecked());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
}

TEST_F(StartAtLoginTest, theBoxReadsTheFileEachTimeTheWindowIsShown)
{
    window.show();
    writeAll(entryPath(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/tumblefur\n");
    EXPECT_FALSE(box()->isChecked()); // not read while the window stays up
    showAgain();
    EXPECT_TRUE(box()->isChecked());

    // Only Hidden=true is new here: the file and its Exec line are still there, yet the box must
    // be off.
    writeAll(entryPath(),
             "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/tumblefur\nHidden=true\n");
    showAgain();
    EXPECT_FALSE(box()->isChecked());

    QFile::remove(entryPath());
    showAgain();
    EXPECT_FALSE(box()->isChecked());
}

TEST_F(StartAtLoginTest, aChangeThatFailsLeavesTheBoxShowingTheFileAndSaysWhy)
{
    // In each case the click must change neither the box nor the file. The last case has a plain
    // file where the folder belongs, so nothing can be created below it; its null note means that
    // only the message after the click is checked, and only for being visible.
    const struct {
        const char* what;
        QString path;
        QByteArray text;
        bool checked;     // what the box shows before and after the click
        const char* note; // a word of what the window says under the box, before and after the click
    } cases[] = {
        {"a foreign entry", entryPath(), "[Desktop Entry]\nExec=xterm\n", false, "Another program"},
        {"a hand-written entry that starts Tumblefur", entryPath(), "[Desktop Entry]\nExec=tumblefur --x\n",
         true, "by hand"},
        {"a file where the folder should be", config.filePath(QStringLiteral("autostart")), "not a folder",
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(c.path, c.text);
        showAgain();
        EXPECT_EQ(box()->isChecked(), c.checked);
        if (c.note) {
            EXPECT_TRUE(window.loginNote()->isVisible());
            EXPECT_TRUE(window.loginNote()->text().contains(QLatin1String(c.note)))
                << window.loginNote()->text().toStdString();
        }
        clickBox();
        EXPECT_EQ(box()->isChecked(), c.checked);
        EXPECT_EQ(readAll(c.path), c.text);
        EXPECT_TRUE(window.loginNote()->isVisible()) << "a failed change is said next to the box";
        if (c.note) {
            EXPECT_TRUE(window.loginNote()->text().contains(QLatin1String(c.note)));
        }
        QFile::remove(c.path);
        // The last case puts a plain file at this very path, so the folder left by the cases
        // before must be gone.
        QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively();
    }
}

// A link in the entry's place is never ours, and a program path no entry can hold is refused: the box
// stays off and the window says why.
TEST_F(StartAtLoginTest, aLinkOrAnUnwritablePathIsExplainedNextToTheBox)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("entry.desktop"));
    writeAll(target, "[Desktop Entry]\nExec=xterm\n");
    // QFile::link creates no missing folders, so the link's folder is made first.
    QDir().mkpath(QFileInfo(entryPath()).absolutePath());
    ASSERT_TRUE(QFile::link(target, entryPath()));
    showAgain();
    EXPECT_TRUE(window.loginNote()->text().contains(QLatin1String("link")));
    clickBox();
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(readAll(target), "[Desktop Entry]\nExec=xterm\n");
    QFile::remove(entryPath());
    showAgain();
    EXPECT_FALSE(window.loginNote()->isVisible());

    SettingsWindow other{catNames, locationTitles};
    connectStartAtLogin(other, AutostartEntry(entryPath(), QStringLiteral("/opt/100% cat/tumblefur")));
    other.show();
    QCheckBox* otherBox = other.loginButton();
    QTest::mouseClick(otherBox, Qt::LeftButton, {}, QPoint(8, otherBox->height() / 2));
    EXPECT_FALSE(otherBox->isChecked());
    // The link was removed above, so a file here could only come from this click.
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_TRUE(other.loginNote()->isVisible());
    EXPECT_TRUE(other.loginNote()->text().contains(QLatin1String("cannot be written")))
        << other.loginNote()->text().toStdString();
}

} // namespace
