#pragma once

#include <QObject>

// The process-wide reduce-motion preference the views read each frame. Off by default; the application
// keeps it in step with the desktop's animation setting, and tests set it directly.
class MotionPreference : public QObject {
    Q_OBJECT
public:
    static MotionPreference& shared();

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

signals:
    void changed(bool reduceMotion);

private:
    MotionPreference() = default;
    bool m_reduceMotion = false;
};
