#include "Failure.h"

std::string Failure::description() const
{
    std::string text = domain + " error " + std::to_string(code);
    if (!message.empty())
        text += ": " + message;
    return text;
}
