#pragma once

#include <QString>

#include <cstdio>
#include <optional>

// Builds and checks every cat's atlas from `resources`, printing one PASS line per cat to `out` and, on
// the first failure, one line to `err`. Returns the process exit status (0 or 1). Needs no display. Run it
// before any application object exists, so the image decoders' own complaints stay off standard error.
int runSelfTest(const std::optional<QString>& resources, std::FILE* out, std::FILE* err);
