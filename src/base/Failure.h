#pragma once

#include <string>

// A failure as a value: where it came from (domain), a numeric code and an optional message.
// The program's own failures use the domains and codes below; failures of reading files and decoding
// JSON keep the domain and code of the layer that reported them ("QFile", "QJsonParseError").
struct Failure {
    std::string domain;
    int code = 0;
    std::string message;
    // For people, not for matching: which file the failure concerns and what went wrong with it, when the
    // message alone does not say ("…/CatSprites/snow-v2.png: No such file or directory"). Empty otherwise.
    std::string detail = {};

    // The program's own domains.
    static constexpr const char* appDomain = "Tumblefur";
    static constexpr const char* spritesDomain = "Tumblefur.Sprites";
    static constexpr const char* gaitDomain = "Tumblefur.Gait";
    static constexpr const char* frameTableDomain = "FrameTable";

    // The program's own codes, each meaningful within its domain.
    enum Code : int {
        noResourceDirectory = 1, // appDomain: the resource folder cannot be found
        invalidFrame = 4,        // appDomain: a frame or sequence fails the self-test
        invalidSprites = 1,      // spritesDomain: any sprite-loading failure, with its message
        invalidGait = 1,         // gaitDomain: the gait rig cannot be built, with its message
        invalidFrameTable = 1,   // frameTableDomain: a frame table of the wrong shape, with its message
    };

    static Failure resourcesMissing() { return {appDomain, noResourceDirectory, {}}; }
    static Failure frameRejected() { return {appDomain, invalidFrame, {}}; }
    static Failure sprites(std::string message)
    {
        return {spritesDomain, invalidSprites, std::move(message)};
    }
    static Failure gait(std::string message) { return {gaitDomain, invalidGait, std::move(message)}; }
    static Failure frameTable(std::string message)
    {
        return {frameTableDomain, invalidFrameTable, std::move(message)};
    }

    // "Tumblefur.Sprites error 1: Missing or invalid cat sprite sheet", or without a message
    // "Tumblefur error 4".
    std::string description() const;

    // Whether it is the same failure: domain, code and message; the detail only explains it.
    bool operator==(const Failure& other) const
    {
        return domain == other.domain && code == other.code && message == other.message;
    }

    // Gives the failure the file it concerns, with the cause when there is one, unless it already names one.
    Failure concerning(const std::string& file, const std::string& cause = {}) &&;
};
