#include "Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

// Sets (or, with nullopt, unsets) an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~ScopedEnvironment() { m_old ? qputenv(m_name, *m_old) : qunsetenv(m_name); }

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// Where the file goes for a bundle: beside a bundle the user unpacked or built, in the user's state
// folder for one installed in a system folder.
TEST(DiagnosticsLocation, BesideTheBundleUnlessThatIsASystemFolder)
{
    QTemporaryDir unpacked;
    const QString state = unpacked.filePath(QStringLiteral("state"));
    const struct {
        const char* what;
        QString bundle;
        std::optional<QByteArray> stateHome;
        std::optional<QByteArray> home;
        QString expected;
    } cases[] = {
        {"unpacked", unpacked.filePath(QStringLiteral("Tumblefur")), state.toUtf8(), "/home/u",
         unpacked.filePath(QStringLiteral("touchbar-diagnostics.json"))},
        {"installed, with XDG_STATE_HOME", QStringLiteral("/usr/lib/tumblefur"), state.toUtf8(), "/home/u",
         state + QStringLiteral("/Tumblefur/touchbar-diagnostics.json")},
        {"installed, with HOME only", QStringLiteral("/usr/lib/tumblefur"), std::nullopt, "/home/u",
         QStringLiteral("/home/u/.local/state/Tumblefur/touchbar-diagnostics.json")},
        {"installed, relative XDG_STATE_HOME", QStringLiteral("/usr/local/lib/tumblefur"), "state", "/home/u",
         QStringLiteral("/home/u/.local/state/Tumblefur/touchbar-diagnostics.json")},
        {"installed, no home at all", QStringLiteral("/usr/lib/tumblefur"), std::nullopt, std::nullopt,
         QString()},
        {"no bundle", QString(), state.toUtf8(), "/home/u", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnvironment stateHome("XDG_STATE_HOME", c.stateHome);
        const ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(Diagnostics::location(c.bundle.isEmpty() ? std::nullopt : std::optional(c.bundle)),
                  c.expected);
    }
}

TEST(DiagnosticsLocation, TheStateFolderIsMadeOnTheFirstWrite)
{
    QTemporaryDir state;
    const QString path = state.filePath(QStringLiteral("Tumblefur/touchbar-diagnostics.json"));
    ASSERT_TRUE(Diagnostics::write(path, "{}\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{}\n");
}

constexpr uid_t victim = 64'001; // numeric ids: no account is needed
constexpr uid_t attacker = 64'002;

void becomeUser(uid_t user)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
        ::_exit(100);
}

bool scriptIntact(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == "precious\n";
}

void chown(const QString& path, uid_t user)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
}

// The report lives in a folder every user may write (sticky, like /tmp). While the program writes it
// again and again, another user keeps swapping the report's name between a file of their own and a link
// to the victim's start-up script: the script must never change.
TEST(DiagnosticsWrite, AnotherUserFlippingALinkInASharedFolderNeverRedirectsTheWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as two users";
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString home = root.filePath(QStringLiteral("home"));
    const QString script = home + QStringLiteral("/.bashrc");
    const QString shared = root.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(home));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    chown(home, victim);
    chown(script, victim);
    const QString report = shared + QStringLiteral("/touchbar-diagnostics.json");

    const pid_t flipper = ::fork();
    ASSERT_GE(flipper, 0);
    if (flipper == 0) {
        becomeUser(attacker);
        const QByteArray name = QFile::encodeName(report);
        const QByteArray link = name + ".link", file = name + ".file";
        const QByteArray target = QFile::encodeName(script);
        for (;;) {
            ::symlink(target.constData(), link.constData());
            ::rename(link.constData(), name.constData());
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                ::close(fd);
            ::rename(file.constData(), name.constData());
        }
    }
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        becomeUser(victim);
        // The window between a look at the name and the write is short: many tries, until one gets through.
        for (int i = 0; i < 100'000; ++i) {
            (void)Diagnostics::write(report, "{\"event\": \"pet tapped\"}\n");
            if (i % 256 == 0 && !scriptIntact(script))
                break;
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ::kill(flipper, SIGKILL);
    ::waitpid(flipper, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;

    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious\n");
    EXPECT_TRUE(QFileInfo(script).isFile());
}

} // namespace
