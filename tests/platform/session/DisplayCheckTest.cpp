/*
 * Checks which Qt platform DisplayCheck::choose() settles on for a given session and command line.
 * Each row describes the session as plain values, so no display is needed. choose() below turns a
 * row into an argument vector, and the test compares the outcome, the new QT_QPA_PLATFORM and
 * whether X11 is to be checked. A row that ends without a display must also say what is wrong and
 * what is needed.
 */
#include "DisplayCheck.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using DisplayCheck::Outcome;

struct Case {
    const char* name;
    // Given as the current QT_QPA_PLATFORM, then whether X11 and Wayland are there.
    DisplayCheck::Session session;
    std::vector<const char*> arguments; // after the program's name
    Outcome outcome;
    // Rows with -platform expect nullptr even when the variable says wayland, as Qt lets the
    // argument win over it.
    const char* platformVariable; // what QT_QPA_PLATFORM becomes; nullptr: left as it is
    bool x11;                     // the X11 display is checked
    // Compared only for noDisplay rows; those where just XWayland is lacking override it.
    const char* needs = "a graphical desktop session";
};

DisplayCheck::Choice choose(const Case& row)
{
    // The program's name comes first, as in main(), so {"-platform", "vnc"} gives a count of 3. No
    // null pointer ends the list: the count is its only bound.
    std::vector<const char*> argv{"tumblefur"};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    return DisplayCheck::choose(row.session, static_cast<int>(argv.size()), argv.data());
}

TEST(DisplayCheckTest, ChoosesXcbWheneverX11IsThereUnlessAskedOtherwise)
{
    // Named so that a row reads as x11 or !x11 instead of a bare true or false.
    const bool x11 = true;
    const bool wayland = true;
    const std::vector<Case> cases{
        {"X11 session", {"", x11, !wayland}, {}, Outcome::ready, "xcb", true},
        {"Wayland session with XWayland", {"", x11, wayland}, {}, Outcome::ready, "xcb", true},
        {"session exporting wayland", {"wayland", x11, wayland}, {}, Outcome::ready, "xcb", true},
        {"wayland first, xcb second", {"wayland;xcb", x11, wayland}, {}, Outcome::ready, "xcb", true},
        {"wayland-egl", {"wayland-egl", x11, wayland}, {}, Outcome::ready, "xcb", true},
        {"xcb with options", {"xcb:nograb", x11, !wayland}, {}, Outcome::ready, "xcb", true},
        {"offscreen for tests", {"offscreen", x11, !wayland}, {}, Outcome::ready, nullptr, false},
        {"minimal, no display at all", {"minimal", !x11, !wayland}, {}, Outcome::ready, nullptr, false},
        {"offscreen first", {"offscreen;xcb", !x11, wayland}, {}, Outcome::ready, nullptr, false},
        {"-platform wins over X11",
         {"", x11, !wayland},
         {"-platform", "vnc"},
         Outcome::ready,
         nullptr,
         false},
        {"-platform= form",
         {"wayland", x11, wayland},
         {"-platform=offscreen"},
         Outcome::ready,
         nullptr,
         false},
        {"-platform xcb still checks X11",
         {"wayland", x11, wayland},
         {"-platform", "xcb"},
         Outcome::ready,
         nullptr,
         true},
        {"-platform xcb without X11",
         {"", !x11, wayland},
         {"-platform", "xcb"},
         Outcome::noDisplay,
         nullptr,
         false},
        {"Wayland without XWayland", {"", !x11, wayland}, {}, Outcome::noDisplay, nullptr, false, "XWayland"},
        {"exporting wayland without XWayland",
         {"wayland", !x11, wayland},
         {},
         Outcome::noDisplay,
         nullptr,
         false,
         "XWayland"},
        {"no session", {"", !x11, !wayland}, {}, Outcome::noDisplay, nullptr, false},
        {"platform variable, no session",
         {"wayland", !x11, !wayland},
         {},
         Outcome::noDisplay,
         nullptr,
         false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const DisplayCheck::Choice choice = choose(row);
        EXPECT_EQ(choice.result.outcome, row.outcome);
        // A null pointer expects no value at all, which differs from an empty one. The message in
        // the else branch dereferences the optional, but is evaluated only when the check fails,
        // and then there is a value.
        if (row.platformVariable)
            EXPECT_EQ(choice.platformVariable, QByteArray(row.platformVariable));
        else
            EXPECT_FALSE(choice.platformVariable) << choice.platformVariable->constData();
        EXPECT_EQ(choice.x11, row.x11);
        if (row.outcome == Outcome::noDisplay) {
            EXPECT_FALSE(choice.result.problem.isEmpty());
            EXPECT_EQ(choice.result.needs, QString::fromUtf8(row.needs));
        }
    }
}

} // namespace
