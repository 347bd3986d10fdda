/*
 * Keeps a reduce-motion preference set by hand, storing it before the signal so that slots read
 * the new value.
 */
#include "FakeSystemEvents.h"

void FakeSystemEvents::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged(reduce);
}
