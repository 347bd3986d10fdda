#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C in a terminal, the terminal or the session
// going away) into a call on the main thread's event loop, so the program ends through its orderly path
// instead of dying mid-frame. The signal handler only
// writes one byte into a socket pair; everything else happens when the event loop reads it.
// A hang-up ignored when the program started (nohup) stays ignored. One instance at a time; the default
// handlers come back when it goes away.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place (false when the socket pair could not be made).
    bool installed() const { return m_notifier != nullptr; }

    // For the whole process, from now on: writing to a pipe or socket whose reader is gone fails with
    // EPIPE instead of killing the program (a closed standard-error pipe, then any warning).
    static void ignoreBrokenPipes();

private:
    void readSignal();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
