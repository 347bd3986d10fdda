#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int eventWait = 10000; // ms: a bound for waiting on an event that is expected

// A socket file with nobody listening, as a crashed instance leaves it.
void leaveStaleSocket(const QString& path)
{
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_LT(static_cast<std::size_t>(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(descriptor);
}

// Sends raw bytes to the instance's socket the way any local program could.
void send(const QString& path, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(eventWait));
    socket.write(bytes);
    ASSERT_TRUE(socket.waitForBytesWritten(eventWait));
    socket.disconnectFromServer();
}

} // namespace

TEST(SingleInstance, ASecondLaunchHandsOverAReopenRequest)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    SingleInstance running(directory.path());
    int reopens = 0;
    running.onReopen = [&] { ++reopens; };
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);

    for (int launch = 1; launch <= 2; ++launch) {
        SingleInstance second(directory.path());
        second.onReopen = [] { FAIL() << "only the running instance reopens"; };
        EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reopens == launch; }, eventWait));
    }
}

TEST(SingleInstance, TheSocketIsOurUsersAlone)
{
    QTemporaryDir directory;
    SingleInstance running(directory.path());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(running.socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST(SingleInstance, AStaleSocketFromACrashedInstanceIsTakenOver)
{
    QTemporaryDir directory;
    SingleInstance crashed(directory.path());
    leaveStaleSocket(crashed.socketPath());
    ASSERT_TRUE(QFile::exists(crashed.socketPath()));

    SingleInstance running(directory.path());
    int reopens = 0;
    running.onReopen = [&] { ++reopens; };
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    SingleInstance second(directory.path());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reopens == 1; }, eventWait));
}

TEST(SingleInstance, AnInstanceThatEndsLeavesTheNextLaunchThePrimary)
{
    QTemporaryDir directory;
    {
        SingleInstance first(directory.path());
        ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    }
    SingleInstance next(directory.path());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::primary);
}

TEST(SingleInstance, AnythingButTheExactRequestIsIgnored)
{
    QTemporaryDir directory;
    SingleInstance running(directory.path());
    int reopens = 0;
    running.onReopen = [&] { ++reopens; };
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);

    const std::vector<QByteArray> foreign{
        "hello\n",          "reopen",     "REOPEN\n",           "reopen now\n",
        "reopen\nreopen\n", "\nreopen\n", QByteArray(4096, 'r')};
    for (const QByteArray& message : foreign)
        send(running.socketPath(), message);
    // Connections are served in order: once the genuine request is heard, every foreign one was too.
    send(running.socketPath(), "reopen\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopens >= 1; }, eventWait));
    QCoreApplication::processEvents();
    EXPECT_EQ(reopens, 1);
}

// Stand-ins for a running instance that is stuck: it holds the socket, but no answer ever comes.
struct StuckCase {
    const char* what;
    bool accepts; // whether it takes the connection (and then never reads it)
};

class StuckInstance : public testing::TestWithParam<StuckCase> {};

TEST_P(StuckInstance, IsNamedAndNeverReplaced)
{
    QTemporaryDir directory;
    SingleInstance probe(directory.path());
    const QByteArray path = QFile::encodeName(probe.socketPath());
    std::unique_ptr<QLocalServer> server;
    int listener = -1;
    if (GetParam().accepts) {
        server = std::make_unique<QLocalServer>();
        ASSERT_TRUE(server->listen(probe.socketPath()));
    } else {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), path.size());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 4), 0);
    }

    SingleInstance launch(directory.path(), 200);
    EXPECT_EQ(launch.claim(), SingleInstance::Claim::unresponsive) << GetParam().what;
    EXPECT_TRUE(launch.problem().contains(QStringLiteral("process %1").arg(getpid())))
        << qPrintable(launch.problem());
    EXPECT_TRUE(launch.problem().contains(probe.socketPath())) << qPrintable(launch.problem());
    // The stuck instance keeps its socket: a second copy never starts beside it.
    struct stat info {};
    ASSERT_EQ(lstat(path.constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    if (server) {
        QLocalSocket again;
        again.connectToServer(probe.socketPath());
        EXPECT_TRUE(again.waitForConnected(eventWait)) << "the stuck instance's socket was taken";
    }
    if (listener >= 0)
        close(listener);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, StuckInstance,
                         testing::Values(StuckCase{"listens but never accepts", false},
                                         StuckCase{"accepts but never answers", true}),
                         [](const auto& info) { return info.param.accepts ? "accepts" : "neverAccepts"; });

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name), m_original(qgetenv(name))
    {
        set(value);
    }
    ~ScopedEnvironment() { set(m_original); }
    void set(const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

private:
    const char* m_name;
    QByteArray m_original;
};

TEST(SingleInstance, DefaultFolderIsAPrivateRuntimeFolderOrOurOwnUnderTmp)
{
    QTemporaryDir runtime;
    QTemporaryDir temporary;
    ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ScopedEnvironment temporaryVariable("TMPDIR", QFile::encodeName(temporary.path()));
    EXPECT_EQ(SingleInstance::defaultDirectory(), runtime.path());

    const QString fallback = temporary.path() + QStringLiteral("/tumblefur-%1").arg(getuid());
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    EXPECT_EQ(SingleInstance::defaultDirectory(), fallback);
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    runtimeVariable.set("relative/folder");
    EXPECT_EQ(SingleInstance::defaultDirectory(), fallback);
    runtimeVariable.set(QByteArray());
    EXPECT_EQ(SingleInstance::defaultDirectory(), fallback);

    // A fallback folder that others may enter, or a link in its place, is not ours to use.
    ASSERT_EQ(chmod(QFile::encodeName(fallback).constData(), 0755), 0);
    EXPECT_EQ(SingleInstance::defaultDirectory(), QString());
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    ASSERT_TRUE(QFile::link(runtime.path(), fallback));
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    EXPECT_EQ(SingleInstance::defaultDirectory(), QString());
}

TEST(SingleInstance, SimultaneousLaunchesLeaveExactlyOneRunning)
{
    QTemporaryDir directory;
    constexpr int launchCount = 4;
    std::vector<std::unique_ptr<QProcess>> launches;
    for (int i = 0; i < launchCount; ++i) {
        auto launch = std::make_unique<QProcess>();
        launch->setProgram(QCoreApplication::applicationFilePath());
        launch->setArguments({"--claim-as-launch", directory.path()});
        launches.push_back(std::move(launch));
    }
    for (auto& launch : launches)
        launch->start();

    QProcess* primary = nullptr;
    int handedOver = 0;
    for (auto& launch : launches) {
        ASSERT_TRUE(launch->waitForStarted(eventWait));
        ASSERT_TRUE(launch->canReadLine() || launch->waitForReadyRead(eventWait));
        const QByteArray claim = launch->readLine().trimmed();
        if (claim == "primary") {
            EXPECT_EQ(primary, nullptr) << "two primaries";
            primary = launch.get();
        } else {
            EXPECT_EQ(claim, "handedOver");
            ++handedOver;
            EXPECT_TRUE(launch->waitForFinished(eventWait));
            EXPECT_EQ(launch->exitCode(), 0);
        }
    }
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(handedOver, launchCount - 1);

    // Every other launch reached the primary with its request.
    int reopens = 0;
    while (reopens < handedOver && (primary->canReadLine() || primary->waitForReadyRead(eventWait))) {
        while (primary->canReadLine()) {
            EXPECT_EQ(primary->readLine().trimmed(), "reopen");
            ++reopens;
        }
    }
    EXPECT_EQ(reopens, handedOver);
    primary->closeWriteChannel();
    EXPECT_TRUE(primary->waitForFinished(eventWait));
    EXPECT_EQ(primary->state(), QProcess::NotRunning);
}

// A folder that cannot hold the socket (others may enter it, it is missing, it is read-only, or none was
// found at all): the claim is made on a name in the abstract namespace instead, and still only one
// instance runs.
TEST(SingleInstance, WithoutAUsableFolderOneInstanceStillRuns)
{
    QTemporaryDir shared;
    QTemporaryDir readOnly;
    QTemporaryDir temporary;
    ScopedEnvironment temporaryVariable("TMPDIR", QFile::encodeName(temporary.path()));
    ASSERT_EQ(chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    std::vector<QString> folders{shared.path(), shared.path() + "/missing", QString()};
    // Permissions do not hold root back: a read-only file system does.
    const bool mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,mode=0700,size=64k",
                                                     "tumblefur-test", readOnly.path()}) == 0;
    if (mounted)
        folders.push_back(readOnly.path());
    else
        std::printf("the read-only folder is skipped: a tmpfs cannot be mounted here\n");
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        SingleInstance running(folder);
        int reopens = 0;
        running.onReopen = [&] { ++reopens; };
        ASSERT_EQ(running.claim(), SingleInstance::Claim::primary) << qPrintable(running.problem());
        SingleInstance second(folder);
        EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver) << qPrintable(second.problem());
        EXPECT_TRUE(QTest::qWaitFor([&] { return reopens == 1; }, eventWait));
    }
    if (mounted) {
        EXPECT_EQ(QProcess::execute("umount", {readOnly.path()}), 0);
    }
    EXPECT_FALSE(QFile::exists(shared.path() + "/tumblefur.socket"));
}

// A runtime folder that fills up (or turns read-only) after the first launch: the lock cannot be made any
// more, but the first instance still listens on its socket file there, and the next launch hands over to
// it instead of starting a second copy on the abstract name.
TEST(SingleInstance, AFolderThatCanNoLongerBeWrittenStillLeadsToTheRunningInstance)
{
    QTemporaryDir folder;
    if (QProcess::execute("mount",
                          {"-t", "tmpfs", "-o", "mode=0700,size=64k", "tumblefur-test", folder.path()}) != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    SingleInstance running(folder.path());
    int reopens = 0;
    running.onReopen = [&] { ++reopens; };
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary) << qPrintable(running.problem());
    ASSERT_EQ(QProcess::execute("mount", {"-o", "remount,ro", folder.path()}), 0);
    SingleInstance second(folder.path());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver) << qPrintable(second.problem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return reopens == 1; }, eventWait));
    EXPECT_EQ(QProcess::execute("umount", {"-l", folder.path()}), 0);
}

namespace {

// Listens on the abstract `name` as another user (nobody), as anyone on the machine could; -1 on failure.
pid_t squat(const QByteArray& name)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t squatter = fork();
    if (squatter == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), name.size());
        // The name as the kernel sees it may be the bytes given or the whole zero-padded field: both.
        for (const auto length :
             {socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()), socklen_t(sizeof address)}) {
            const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
            if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
                listen(listener, 4) != 0)
                _exit(1);
        }
        (void)write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool listening = squatter > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!listening && squatter > 0) {
        kill(squatter, SIGKILL);
        waitpid(squatter, nullptr, 0);
    }
    return listening ? squatter : -1;
}

} // namespace

// Anyone may take a name in the abstract namespace: one another user holds is never handed a request. With
// a usable folder the folder decides; without one, the launch says plainly why it runs without the check.
TEST(SingleInstance, AnAbstractNameAnotherUserHoldsIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    QTemporaryDir shared;
    QTemporaryDir own;
    ASSERT_EQ(chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(own.path()).constData(), 0700), 0);

    SingleInstance withFolder(own.path());
    const pid_t first = squat(withFolder.abstractName().toUtf8());
    ASSERT_GT(first, 0) << "the other user could not listen";
    EXPECT_EQ(withFolder.claim(), SingleInstance::Claim::primary) << qPrintable(withFolder.problem());
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);

    SingleInstance launch(shared.path());
    const pid_t second = squat(launch.abstractName().toUtf8());
    ASSERT_GT(second, 0) << "the other user could not listen";
    EXPECT_EQ(launch.claim(), SingleInstance::Claim::unavailable);
    EXPECT_TRUE(launch.problem().contains(shared.path() + " is not a folder only this user may enter"))
        << qPrintable(launch.problem());
    EXPECT_TRUE(launch.problem().contains(launch.abstractName() + " belongs to another user"))
        << qPrintable(launch.problem());
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
}
