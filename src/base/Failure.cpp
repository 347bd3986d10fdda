/*
 * Builds the readable text of a failure and attaches the file it concerns, keeping any detail
 * already there.
 */
#include "Failure.h"

std::string Failure::description() const
{
    std::string text = domain + " error " + std::to_string(code);
    if (!message.empty())
        text += ": " + message;
    return text;
}

Failure Failure::concerning(const std::string& file, const std::string& cause) &&
{
    if (detail.empty())
        detail = cause.empty() ? file : file + ": " + cause;
    return std::move(*this);
}
