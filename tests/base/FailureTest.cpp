/*
 * Pins the text that failures produce and the rule that a code is matched together with its
 * domain, by building failures and comparing description() and is().
 */
#include "Failure.h"

#include <gtest/gtest.h>

TEST(Failure, TheProgramsOwnFailuresCarryTheirDomainsAndCodes)
{
    struct Case {
        Failure failure;
        const char* description;
    };
    // The text is the domain, "error" and the code; a colon and the message follow only if there
    // is a message, which the first two lack.
    const Case cases[] = {
        {Failure::resourcesMissing(), "Tumblefur error 1"},
        {Failure::frameRejected(), "Tumblefur error 4"},
        {Failure::sprites("Missing or invalid cat sprite sheet"),
         "Tumblefur.Sprites error 1: Missing or invalid cat sprite sheet"},
        {Failure::gait("Original cat canvas"), "Tumblefur.Gait error 1: Original cat canvas"},
        {Failure::frameTable("\"walk\" is not an array"), "FrameTable error 1: \"walk\" is not an array"},
        {Failure{"QFile", 5, "Permission denied"}, "QFile error 5: Permission denied"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.failure.description(), c.description);
}

// The codes of different domains share numbers: a code matches only a failure of its own domain.
TEST(Failure, ACodeMatchesOnlyItsOwnDomain)
{
    const Failure gait = Failure::gait("Original cat canvas");
    EXPECT_TRUE(gait.is(GaitFailure::invalidGait));
    EXPECT_FALSE(gait.is(SpritesFailure::invalidSprites));
    EXPECT_FALSE(gait.is(AppFailure::noResourceDirectory));
    // Code 1 is also the number in "FrameTable error 1", so only the domain can tell these two
    // apart.
    EXPECT_FALSE(Failure({"QFile", 1, {}}).is(FrameTableFailure::invalidFrameTable));
    EXPECT_TRUE(Failure::frameRejected().is(AppFailure::invalidFrame));
    EXPECT_FALSE(Failure::frameRejected().is(AppFailure::noResourceDirectory));
}
