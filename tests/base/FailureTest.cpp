/*
 * Checks the text a failure shows its reader: the domain, the word "error" and the code, then a
 * colon and the detail only when there is one, so resourcesMissing() gives just "Tumblefur error
 * 1". Codes count per domain.
 */
#include "Failure.h"

#include <gtest/gtest.h>

TEST(Failure, TheProgramsOwnFailuresCarryTheirDomainsAndCodes)
{
    struct Case {
        Failure failure;
        const char* description;
    };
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
