#pragma once

#include <QString>

#include <optional>

// The bundle's resource root: the folder holding the running executable, found from /proc/self/exe so
// no application object is needed. Absent when it cannot be determined. A folder whose name is not valid
// UTF-8 (which Qt cannot name) is given as /proc/self/fd/N, a descriptor of it kept open for the run.
std::optional<QString> bundleResourceRoot();
