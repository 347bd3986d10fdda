#include "Clock.h"

Wakeup& Wakeup::operator=(Wakeup&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_source = std::move(other.m_source);
    }
    return *this;
}

void Wakeup::cancel()
{
    // Released before cancelling, so a callback that cancels its own wake-up again finds nothing.
    if (auto source = std::move(m_source))
        source->cancel();
}
