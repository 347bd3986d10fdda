/*
 * Holds one shared setting and emits changed() only when the stored value really differs.
 */
#include "MotionPreference.h"

MotionPreference& MotionPreference::shared()
{
    static MotionPreference preference;
    return preference;
}

void MotionPreference::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit changed(reduce);
}
