#pragma once

#include <string>

// A failure as a value: where it came from (domain), a numeric code and an optional message.
// The program's own failures use the domains "Tumblefur", "Tumblefur.Sprites" and "Tumblefur.Gait";
// failures of reading files and decoding JSON keep the wording of the layer that reported them.
struct Failure {
    std::string domain;
    int code = 0;
    std::string message;

    // "Tumblefur.Sprites error 1: Missing or invalid cat sprite sheet", or without a message
    // "Tumblefur error 4".
    std::string description() const;

    bool operator==(const Failure&) const = default;
};
