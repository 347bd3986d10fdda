#pragma once

#include "SystemEvents.h"

// System events for tests: emit the signals by hand; the reduce-motion preference is set directly.
class FakeSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;

    bool reduceMotion() const override { return m_reduceMotion; }
    // Stores the preference and, when it changes, reports it as the desktop would.
    void setReduceMotion(bool reduce);

private:
    bool m_reduceMotion = false;
};
