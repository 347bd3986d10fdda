/*
 * Runs the built program as a child process on a folder of cat sheets and compares its exit code,
 * standard output and standard error. Each test makes a fixture folder, may damage a sheet in it,
 * and passes the folder to runCopy(), which returns a ProgramRun. The program checks the cats in a
 * fixed order, so a failure leaves exactly the pass lines of the cats before the broken one.
 */
#include "SpriteFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

namespace {

struct ProgramRun {
    // Stays -1 unless the program ended by itself, so a crash cannot be taken for an exit code of
    // 0 or 1.
    int status = -1;
    QString out;
    QString err;
};

// Runs a copy of the real program from `bundle`, so its resource root is that folder.
ProgramRun runCopy(const QString& bundle, const QStringList& arguments)
{
    const QString program = bundle + "/tumblefur";
    // QFile::copy never overwrites, so a copy from an earlier run has to go first.
    QFile::remove(program);
    // The copy keeps the executable permission. EXPECT is used because gtest's ASSERT macros
    // return without a value, which this function cannot do.
    EXPECT_TRUE(QFile::copy(QStringLiteral(TUMBLEFUR_EXECUTABLE), program));
    QProcess process;
    // No display at all: the self-test needs none, and without the flag the program explains that it
    // needs one and ends instead of opening its windows.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return ProgramRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                      QString::fromUtf8(process.readAllStandardOutput()),
                      QString::fromUtf8(process.readAllStandardError())};
}

const QString passLines[] = {
    "PASS Biscuit (Rust): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
    "PASS Sunny (Golden): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
    "PASS Snow (White): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
    "PASS Midnight (Black): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
    "PASS Mist (Lavender): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
    "PASS Oreo (Panda): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
    "PASS Dumpling (Chubby): directional walk/idle + pet/eat/sleep/hug; fixed 96\u00d796 canvas\n",
};

// n must lie between 0 and 7, since nothing guards the array's end. For 3 it returns the lines of
// Biscuit, Sunny and Snow, the cats before Midnight.
QString firstPassLines(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += passLines[i];
    return text;
}

TEST(SelfTest, PassesEveryCatOfACompleteFolder)
{
    SpriteFixture fixture;
    // The flag counts wherever it stands; other arguments are ignored.
    const ProgramRun run = runCopy(fixture.root(), {"--verbose", "--self-test"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, firstPassLines(7));
    EXPECT_EQ(run.err, "");
}

TEST(SelfTest, StopsAtTheFirstBrokenCatWithOneLineOnStandardError)
{
    struct Case {
        const char* what;
        std::function<void(const SpriteFixture&)> breakMidnight;
    };
    const Case cases[] = {
        {"sheet missing", [](const SpriteFixture& f) { f.remove("midnight-v2.png"); }},
        // The PNG decoder complains about this one on its own; only our line may reach standard error.
        {"sheet truncated inside its image data",
         [](const SpriteFixture& f) {
             // ReadWrite keeps the contents, so resize() leaves the first 80 bytes; WriteOnly
             // would have emptied the sheet. A failed ASSERT leaves only this lambda, not the
             // test.
             QFile sheet(f.file("midnight-v2.png"));
             ASSERT_TRUE(sheet.open(QIODevice::ReadWrite));
             ASSERT_TRUE(sheet.resize(80));
         }},
    };
    for (const Case& c : cases) {
        SpriteFixture fixture;
        c.breakMidnight(fixture);
        const ProgramRun run = runCopy(fixture.root(), {"--self-test"});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, firstPassLines(3)) << c.what;
        EXPECT_EQ(
            run.err,
            "Sprite validation failed: Tumblefur.Sprites error 1: Missing or invalid cat sprite sheet\n")
            << c.what;
    }
}

TEST(SelfTest, OnlyTheExactFlagSelectsIt)
{
    SpriteFixture fixture;
    // These differ from the flag in case, by an added value and by a prefix, so a loose comparison
    // would accept at least one of them.
    for (const QString& near : {QString("--Self-Test"), QString("--self-test=1"), QString("x--self-test")}) {
        const ProgramRun run = runCopy(fixture.root(), {near});
        EXPECT_EQ(run.out, "") << near.toStdString();
        EXPECT_FALSE(run.err.startsWith("Sprite validation")) << near.toStdString();
        // A failed self-test also ends with 1, so the status alone proves little. The missing pass
        // lines and the different error text show that the normal start was taken, which stops for
        // want of a display.
        EXPECT_EQ(run.status, 1) << near.toStdString();
        EXPECT_TRUE(run.err.contains("--self-test")) << run.err.toStdString();
    }
}

} // namespace
