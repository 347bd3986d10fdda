#include "TerminationSignals.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <unistd.h>

namespace {

constexpr int eventWait = 10000; // ms: a bound for waiting on an event that is expected

struct SignalCase {
    const char* what;
    int signal;
};

class EndingSignals : public testing::TestWithParam<SignalCase> {};

// Each of these would end the program on the spot; instead it reaches the orderly path on the event loop.
TEST_P(EndingSignals, ReachTheEventLoopInsteadOfKillingTheProgram)
{
    std::vector<int> received;
    TerminationSignals handlers([&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(handlers.installed());
    ASSERT_EQ(::raise(GetParam().signal), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, eventWait)) << GetParam().what;
    EXPECT_EQ(received, std::vector<int>{GetParam().signal}) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         testing::Values(SignalCase{"kill, logout", SIGTERM}, SignalCase{"Ctrl+C", SIGINT},
                                         SignalCase{"terminal closed, session ended", SIGHUP}),
                         [](const auto& info) { return std::to_string(info.param.signal); });

TEST(HangUp, IgnoredAtStartStaysIgnored)
{
    // nohup: the program is meant to outlive its terminal.
    std::signal(SIGHUP, SIG_IGN);
    {
        std::vector<int> received;
        TerminationSignals handlers([&](int signal) { received.push_back(signal); });
        struct sigaction now = {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    struct sigaction after = {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "ending the handlers brought the hang-up back";
    std::signal(SIGHUP, SIG_DFL);
}

TEST(BrokenPipes, AWriteToAPipeWithoutReaderFailsInsteadOfKillingTheProgram)
{
    TerminationSignals::ignoreBrokenPipes();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    errno = 0;
    // Without the setting, the process dies right here of SIGPIPE.
    EXPECT_EQ(::write(ends[1], "warning\n", 8), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

} // namespace
