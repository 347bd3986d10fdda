#pragma once

#include <limits>
#include <optional>

// Decides when the pet's system-modal Touch Bar should be presented again after the system took it away.
// A plain value: it holds no timers and reads no clock. Every time passed in is in seconds on one clock
// chosen by the caller (the same clock for every call); distantPast compares earlier than any of them.
//
// A scene the system never managed to show is retried (at most three times per reset, with growing
// pauses); a scene that was seen and then stayed away for half a second counts as dismissed by the user,
// and the request is dropped.
struct TouchBarRecovery {
    static constexpr double distantPast = -std::numeric_limits<double>::infinity();

    static constexpr int maximumAttempts = 3;
    static constexpr double dismissalDelay = 0.5; // s a seen scene must stay away to count as dismissed

    bool requested = false;
    bool suspended = false;
    // Counts resets; a check scheduled under another generation is stale.
    int generation = 0;
    // Presentations asked for since the last reset without the scene being seen.
    int attempts = 0;
    double retryAt = distantPast;
    // The scene has been seen on screen and not yet seen to go.
    bool wasVisible = false;
    std::optional<double> visibilityLostAt;

    void show();
    void hide();
    void suspend();
    void resume();
    // The frontmost application changed.
    void contextChanged();

    void visibilityChanged(bool visible, double now);
    // Whether to present the scene now. May drop the request when a seen scene has stayed away.
    bool shouldPresent(bool visible, double now);

    bool operator==(const TouchBarRecovery&) const = default;

private:
    void reset();
};
