#pragma once

#include <QString>

#include <optional>

// The bundle's resource root: the folder holding the running executable, found from /proc/self/exe so
// no application object is needed. Absent when it cannot be determined.
std::optional<QString> bundleResourceRoot();
