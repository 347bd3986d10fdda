#pragma once

#include <string>
#include <utility>

// The program's own failure codes, one scoped enumeration per domain; domainOf names each one's domain.
// Another layer adds its own the same way (AutostartEntry::FailureCode).
enum class AppFailure : int {
    noResourceDirectory = 1, // the resource folder cannot be found
    invalidFrame = 4,        // a frame or sequence fails the self-test
};
enum class SpritesFailure : int {
    invalidSprites = 1, // any sprite-loading failure, with its message
};
enum class GaitFailure : int {
    invalidGait = 1, // the gait rig cannot be built, with its message
};
enum class FrameTableFailure : int {
    invalidFrameTable = 1, // a frame table of the wrong shape, with its message
};

constexpr const char* domainOf(AppFailure)
{
    return "Tumblefur";
}
constexpr const char* domainOf(SpritesFailure)
{
    return "Tumblefur.Sprites";
}
constexpr const char* domainOf(GaitFailure)
{
    return "Tumblefur.Gait";
}
constexpr const char* domainOf(FrameTableFailure)
{
    return "FrameTable";
}

// A failure as a value: where it came from (domain), a numeric code and an optional message.
// The program's own failures are made from a code above; failures of reading files and decoding JSON
// keep the domain and code of the layer that reported them ("QFile", "QJsonParseError").
struct Failure {
    std::string domain;
    int code = 0;
    std::string message;
    // For people, not for matching: which file the failure concerns and what went wrong with it, when the
    // message alone does not say ("…/CatSprites/snow-v2.png: No such file or directory"). Empty otherwise.
    std::string detail = {};

    // The failure with that code, in the code's domain.
    template <typename Code> static Failure of(Code code, std::string message = {})
    {
        return {domainOf(code), std::to_underlying(code), std::move(message)};
    }
    // Whether it is that code of that code's domain, whatever the message.
    template <typename Code> bool is(Code code) const
    {
        return domain == domainOf(code) && this->code == std::to_underlying(code);
    }

    static Failure resourcesMissing() { return of(AppFailure::noResourceDirectory); }
    static Failure frameRejected() { return of(AppFailure::invalidFrame); }
    static Failure sprites(std::string message)
    {
        return of(SpritesFailure::invalidSprites, std::move(message));
    }
    static Failure gait(std::string message) { return of(GaitFailure::invalidGait, std::move(message)); }
    static Failure frameTable(std::string message)
    {
        return of(FrameTableFailure::invalidFrameTable, std::move(message));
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
