/*
 * Checks that every animation's name leads back to the same animation and that together the names
 * match the expected set exactly, so a new animation needs its name added here.
 */
#include "PetAnimation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(PetAnimation, OneNamePerAnimationAndBack)
{
    // The names of the sprite sequences, as the frame tables and the design spell them.
    const std::set<std::string> expected = {"idleFront", "idleRight", "idleLeft",  "walkRight", "walkLeft",
                                            "runRight",  "runLeft",   "playRight", "playLeft",  "eat",
                                            "sleep",     "pet",       "carry",     "groom"};
    std::set<std::string> names;
    for (PetAnimation animation : PetAnimations::allCases) {
        const std::string_view name = PetAnimations::name(animation);
        names.emplace(name);
        EXPECT_EQ(PetAnimations::named(name), animation) << name;
    }
    EXPECT_EQ(names, expected);
    // Near misses must find nothing: lookup ignores neither case nor trailing spaces, and a bare
    // prefix such as "walk" is not enough.
    for (const char* stranger : {"", "Walk", "walk", "idlefront", "carry "})
        EXPECT_FALSE(PetAnimations::named(stranger)) << stranger;
}
