#pragma once

#include "PetLife.h"

#include <string>
#include <string_view>

// Replays a scripted life for debugging and for comparing a change against recorded runs. Each command
// is applied to one life; after each the whole life is printed as one JSON line.
namespace LifeTrace {

// Applies one command line to `life`. False when the line is not a known command with valid arguments.
// Blank lines and comments are not commands: filter them with isCommand first.
[[nodiscard]] bool apply(PetLife& life, std::string_view line);

// False for blank lines and lines starting with '#'.
bool isCommand(std::string_view line);

// The 32 fields and the drawing queries of `life` as one JSON object, without a line break.
std::string json(const PetLife& life);

} // namespace LifeTrace
