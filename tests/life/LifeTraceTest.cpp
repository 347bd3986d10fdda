/*
 * Checks the text trace of a PetLife from two sides: most tests feed a script to the lifetrace
 * program through a shell and inspect its exit status, output and errors, while one calls
 * LifeTrace::json directly. A good script gives one JSON line per command, so output index and
 * command order must match. The lines are picked apart with small regular expressions that suit
 * this flat format and are no general JSON parser.
 */
#include "LifeTrace.h"
#include "PetLife.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Outcome of one program run. A status of -1 means it did not exit by itself, for instance because
// a signal ended it, and so can't be mistaken for a real exit code.
struct TraceRun {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

std::vector<std::string> readLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs tumblefur-lifetrace on `script` (written to a temporary file).
TraceRun lifetrace(const std::string& script)
{
    // The process id and test name keep tests running side by side out of each other's files.
    // Several runs within one test share the same directory, which works because they follow one
    // another and each removes it at the end.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lifetrace-test-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the shell opens it for reading.
    std::ofstream(dir / "in") << script;
    const std::string command = std::string("'") + TUMBLEFUR_LIFETRACE + "' < '" + (dir / "in").string() +
                                "' > '" + (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
    TraceRun run;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512
    // and has to be unpacked before tests can compare it.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readLines(dir / "out");
    std::ifstream err(dir / "err");
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    std::filesystem::remove_all(dir);
    return run;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Top-level member names of a flat JSON object line, in order.
std::vector<std::string> memberNames(const std::string& line)
{
    // A name counts only directly after an opening brace or a comma and before a colon, so text
    // values such as "idle" are not collected. This holds as long as no text value itself contains
    // a comma followed by a quoted word and a colon.
    std::vector<std::string> names;
    const std::regex member(R"re([{,]"([A-Za-z]+)":)re");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), member); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

std::string member(const std::string& line, const std::string& name)
{
    // The alternatives are tried in order: quoted text, a whole array, then a bare value up to the
    // next comma or brace. The array must come before the bare form, or [0.3,2.5] would be cut to
    // [0.3. Quotes stay in the result, so tests can tell the text "42" from the number 42.
    const std::regex pattern("[{,]\"" + name + R"re(":("[^"]*"|\[[^\]]*\]|[^,}]*))re");
    std::smatch match;
    if (!std::regex_search(line, match, pattern))
        return "<missing>";
    return match[1];
}

} // namespace

TEST(LifeTrace, ReplaysTheRecordedLife)
{
    const std::filesystem::path replay = TUMBLEFUR_REPLAY_DIR;
    const TraceRun run = lifetrace(readFile(replay / "life.script"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = readLines(replay / "life.expected");
    // readLines gives an empty list for a file it can't open, and the loop below would then
    // compare nothing.
    ASSERT_FALSE(expected.empty());
    // Only the common length is compared here, so the first differing line is reported before any
    // difference in length. The size check afterwards catches output that is cut short or runs on.
    for (std::size_t i = 0; i < std::min(expected.size(), run.out.size()); ++i)
        ASSERT_EQ(run.out[i], expected[i]) << "first difference in output line " << i + 1;
    EXPECT_EQ(run.out.size(), expected.size());
}

TEST(LifeTrace, PrintsEveryFieldAndQueryInOrder)
{
    const TraceRun run = lifetrace("step 0.5 1\n");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.out.size(), 1u);
    const std::vector<std::string> expected = {
        "mood",
        "position",
        "facingLeft",
        "time",
        "poseTime",
        "gaitPhase",
        "treat",
        "toy",
        "pounceStart",
        "message",
        "messageUntil",
        "deadline",
        "target",
        "travelSpeed",
        "frontUntil",
        "nextReminder",
        "visibleAwakeTime",
        "reminderIndex",
        "calmStartedAt",
        "calmClosingMessage",
        "recentTaps",
        "seed",
        "homePosition",
        "homeRadius",
        "autoNapAfter",
        "nextAutoNap",
        "stationaryPlay",
        "directPouncePlay",
        "gentleReminders",
        "wanderingEnabled",
        "movementScale",
        "turningUntil",
        "description",
        "moving",
        "turning",
        "animationKey",
        "bubble",
        "hop",
        "stretch",
        "playVisualScale",
        "toyLift",
        "breathExpansion",
        "calmElapsed",
        "calmPrompt",
        "compactCalmPrompt",
        "spriteClock",
    };
    // Compared as ordered lists, so a field that is added, dropped or moved fails here even when
    // its value is right.
    EXPECT_EQ(memberNames(run.out[0]), expected);
    const std::string& line = run.out[0];
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    EXPECT_EQ(member(line, "mood"), "\"idle\"");
    EXPECT_EQ(member(line, "position"), "0.45000000000000001"); // reads back as 0.45
    EXPECT_EQ(member(line, "time"), "0.5");
    EXPECT_EQ(member(line, "treat"), "null");
    EXPECT_EQ(member(line, "recentTaps"), "[]");
    EXPECT_EQ(member(line, "seed"), "\"42\"");
    // JSON has no number for infinity, so it is written as text; the same goes for nan in the
    // command test.
    EXPECT_EQ(member(line, "nextAutoNap"), "\"inf\"");
    EXPECT_EQ(member(line, "reminderIndex"), "0");
    EXPECT_EQ(member(line, "facingLeft"), "false");
    EXPECT_EQ(member(line, "message"), "\"Hi! I'm on your team.\"");
    EXPECT_EQ(member(line, "calmClosingMessage"), "\"A bug isn\u2019t your worth.\"");
    EXPECT_EQ(member(line, "bubble"), "\"Hi! I'm on your team.\"");
}

TEST(LifeTrace, NumbersReadBackExactly)
{
    PetLife life;
    life.feed(0.1 + 0.2); // 0.30000000000000004
    life.tap(1.0 / 3.0);
    life.tap(2.5);
    const std::string line = LifeTrace::json(life);
    EXPECT_EQ(member(line, "recentTaps"), "[0.33333333333333331,2.5]");
    // Skips the opening bracket; strtod then stops at the comma. The comparison is exact on
    // purpose: seventeen significant digits are enough to restore any double.
    EXPECT_EQ(std::strtod(member(line, "recentTaps").c_str() + 1, nullptr), 1.0 / 3.0);
    EXPECT_EQ(member(line, "bubble"), "\"Hey! That tickles!\"");
    life.settleNear(0.5);
    EXPECT_EQ(member(LifeTrace::json(life), "homePosition"), "0.5");
    EXPECT_EQ(member(LifeTrace::json(life), "autoNapAfter"), "90");
}

TEST(LifeTrace, CommandsReachTheLife)
{
    // All commands act on one life, so each expectation depends on those before it. The comment
    // and the blank lines print nothing, leaving 19 lines for 19 commands, and the last command
    // ends in a carriage return to show that Windows line ends are accepted.
    const TraceRun run =
        lifetrace("# comment\n\n   \nstep 1e-1 1\ntap 5\nfeed\nfeed 0.3\nplay 1 0\ncarry 0.5\n"
                  "settle 0.5 0.1 20\npet\ncalm\nnap\nwake\npickUp\nputDown\nemerge\n"
                  "set mood grooming\nset wanderingEnabled 0\nset gentleReminders 0\n"
                  "set movementScale nan\nstep -1 0\r\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.size(), 19u);
    // Entry i belongs to the i-th command, not to the i-th script line. For example, the fourth
    // command puts a treat at 0.3, left of the cat at 0.45, so facingLeft turns true. The final
    // step of -1 must leave time at 0.1.
    const std::pair<std::string, std::string> expectations[][2] = {
        {{"time", "0.10000000000000001"}, {"mood", "\"idle\""}},
        {{"mood", "\"startled\""}, {"recentTaps", "[5]"}},
        {{"mood", "\"chasing\""}, {"treat", "0.80000000000000004"}},
        {{"treat", "0.29999999999999999"}, {"facingLeft", "true"}},
        {{"mood", "\"stalking\""}, {"stationaryPlay", "true"}},
        {{"position", "0.45000000000000001"}, {"mood", "\"stalking\""}}, // not carried: stays
        {{"homeRadius", "0.10000000000000001"}, {"autoNapAfter", "20"}},
        {{"mood", "\"petted\""}, {"message", "\"That feels nice! \u2661\""}},
        {{"mood", "\"calming\""}, {"calmClosingMessage", "\"A bug isn\u2019t your worth.\""}},
        {{"mood", "\"sleeping\""}, {"animationKey", "\"sleep\""}},
        {{"mood", "\"idle\""}, {"message", "\"Good morning!\""}},
        {{"mood", "\"carried\""}, {"message", "\"Wheee! \u2661\""}},
        {{"mood", "\"petted\""}, {"message", "\"Again, please! \u2661\""}},
        {{"mood", "\"arriving\""}, {"bubble", "null"}},
        {{"mood", "\"grooming\""}, {"description", "\"Washing my paws and whiskers\""}},
        {{"wanderingEnabled", "false"}, {"mood", "\"grooming\""}},
        {{"gentleReminders", "false"}, {"moving", "false"}},
        {{"movementScale", "\"nan\""}, {"turning", "false"}},
        {{"time", "0.10000000000000001"}, {"visibleAwakeTime", "0.10000000000000001"}},
    };
    for (std::size_t i = 0; i < std::size(expectations); ++i) {
        for (const auto& [name, value] : expectations[i])
            EXPECT_EQ(member(run.out[i], name), value) << "command " << i + 1 << ", " << name;
    }
}

TEST(LifeTrace, RejectsWhatItDoesNotKnow)
{
    // Covers unknown words, wrong case, missing or surplus arguments, numbers with trailing
    // letters, and flags other than 0 or 1.
    const char* bad[] = {
        "jump",
        "step 0.5",
        "step 0.5 2",
        "step fast 1",
        "step 0.5 1 extra",
        "tap",
        "tap 1x",
        "feed 0.5 0.6",
        "play 1",
        "play yes no",
        "settle 0.5 1",
        "pet now",
        "set mood Idle",
        "set mood",
        "set colour red",
        "set wanderingEnabled true",
        "set movementScale",
        "Step 0.5 1",
        "carry",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // The bad line is third because comments count towards the line number in the error. The
        // valid step after it would print a second line if the program carried on.
        const TraceRun run = lifetrace(std::string("step 0.5 1\n# fine so far\n") + line + "\nstep 0.5 1\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out.size(), 1u); // the output stops at the bad line
        EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    }
}
