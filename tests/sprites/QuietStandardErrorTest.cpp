#include "QuietStandardError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <string_view>

#include <unistd.h>

namespace {

// Writes through both the C stream (buffered) and the raw descriptor, as libpng and Qt's default
// message handler do.
void say(std::string_view text)
{
    std::fputs(std::string(text).c_str(), stderr);
    std::fflush(stderr);
    EXPECT_EQ(write(STDERR_FILENO, text.data(), text.size()), ssize_t(text.size()));
}

TEST(QuietStandardError, HidesOnlyWhatIsWrittenWhileItLivesAndRestoresStandardError)
{
    testing::internal::CaptureStderr();
    std::fputs("before;", stderr); // still buffered when the guard starts: must not be lost
    {
        const QuietStandardError quiet;
        EXPECT_TRUE(quiet.active());
        say("hidden;");
    }
    say("after;");
    {
        const QuietStandardError again; // a second guard, once the first is gone, works the same
        say("hidden again;");
    }
    say("end;");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "before;after;after;end;end;");
}

TEST(QuietStandardError, DoesNothingOnceAnApplicationExists)
{
    int argc = 1;
    char name[] = "sprites_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    testing::internal::CaptureStderr();
    {
        const QuietStandardError quiet;
        EXPECT_FALSE(quiet.active());
        say("kept;");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kept;kept;");
}

} // namespace
