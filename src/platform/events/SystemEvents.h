#pragma once

#include <QObject>

// What the desktop tells the program about itself: the displays or the system going to sleep and waking,
// the user's session becoming inactive and active again, another application's window coming to the
// front, and the preference for reduced motion. Missing sources simply never report.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemEvents() override;

    // The desktop's latest reduce-motion preference; false until it is known. Cheap: read it per frame.
    virtual bool reduceMotion() const = 0;

signals:
    void displaySleep();
    void displayWake();
    void sessionSleep();
    void sessionWake();
    void frontAppChanged();
    void reduceMotionChanged(bool reduceMotion);
};
