#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The animations a pet can show, one sprite sequence each. Their names (the names of the sequences in
// the sprite files and frame tables) are kept in one table here; everything else passes the value and
// turns it into text only at the edges (files, keys shown to people, traces).
enum class PetAnimation : std::uint8_t {
    idleFront,
    idleRight,
    idleLeft,
    walkRight,
    walkLeft,
    runRight,
    runLeft,
    playRight,
    playLeft,
    eat,
    sleep,
    pet,
    carry,
    groom,
};

namespace PetAnimations {

inline constexpr std::size_t count = 14;

inline constexpr std::array<PetAnimation, count> allCases = {
    PetAnimation::idleFront, PetAnimation::idleRight, PetAnimation::idleLeft, PetAnimation::walkRight,
    PetAnimation::walkLeft,  PetAnimation::runRight,  PetAnimation::runLeft,  PetAnimation::playRight,
    PetAnimation::playLeft,  PetAnimation::eat,       PetAnimation::sleep,    PetAnimation::pet,
    PetAnimation::carry,     PetAnimation::groom,
};

// The table of names, in the order of the enumeration.
inline constexpr std::array<std::string_view, count> names = {
    "idleFront", "idleRight", "idleLeft", "walkRight", "walkLeft", "runRight", "runLeft",
    "playRight", "playLeft",  "eat",      "sleep",     "pet",      "carry",    "groom",
};

constexpr std::size_t index(PetAnimation animation)
{
    return static_cast<std::size_t>(animation);
}

constexpr std::string_view name(PetAnimation animation)
{
    return names[index(animation)];
}

// Exact, case-sensitive match of a name.
constexpr std::optional<PetAnimation> named(std::string_view text)
{
    for (PetAnimation animation : allCases) {
        if (name(animation) == text)
            return animation;
    }
    return std::nullopt;
}

// Walking, running, playing and being carried move the whole cat: a cross-fade would show two cats.
constexpr bool movesBodily(PetAnimation animation)
{
    switch (animation) {
    case PetAnimation::walkRight:
    case PetAnimation::walkLeft:
    case PetAnimation::runRight:
    case PetAnimation::runLeft:
    case PetAnimation::playRight:
    case PetAnimation::playLeft:
    case PetAnimation::carry:
        return true;
    default:
        return false;
    }
}

} // namespace PetAnimations
