/*
 * Tracks whether a scene that was asked for is on screen and limits how often it is asked for
 * again. Callers poll shouldPresent(), which feeds the visibility it is given into
 * visibilityChanged() before deciding. The other public calls start over through reset(), which
 * also bumps the generation.
 */
#include "TouchBarRecovery.h"

void TouchBarRecovery::show()
{
    requested = true;
    reset();
}

void TouchBarRecovery::hide()
{
    requested = false;
    reset();
}

void TouchBarRecovery::suspend()
{
    suspended = true;
    reset();
}

void TouchBarRecovery::resume()
{
    suspended = false;
    reset();
}

void TouchBarRecovery::contextChanged()
{
    reset();
}

void TouchBarRecovery::visibilityChanged(bool visible, double now)
{
    if (visible) {
        wasVisible = true;
        visibilityLostAt.reset();
    } else if (wasVisible) {
        wasVisible = false;
        visibilityLostAt = now;
    }
}

bool TouchBarRecovery::shouldPresent(bool visible, double now)
{
    if (!requested || suspended)
        return false;

    visibilityChanged(visible, now);

    if (visibilityLostAt) {
        if (now - *visibilityLostAt >= dismissalDelay) {
            requested = false;
            reset();
        }
        return false;
    }

    if (visible) {
        attempts = 0;
        retryAt = distantPast;
        return false;
    }

    // Polled continuously from time 0, attempts fall at 0, 1 and 3 seconds, then stop until a
    // reset or a sighting.
    if (attempts >= maximumAttempts || now < retryAt)
        return false;
    attempts += 1;
    // After attempt n the next may follow n seconds later.
    retryAt = now + attempts;
    return true;
}

void TouchBarRecovery::reset()
{
    generation += 1;
    attempts = 0;
    retryAt = distantPast;
    wasVisible = false;
    visibilityLostAt.reset();
}
