#pragma once

#include <QString>

// Why the launch could not show the cat, as main tells the user before the program ends with status 1.
struct LaunchFailure {
    QString message;     // the alert's text
    QString informative; // what went wrong, for mending the resources
};
