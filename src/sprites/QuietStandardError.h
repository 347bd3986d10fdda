#pragma once

#include <mutex>

// While it lives, writes to standard error go nowhere. The image decoders (libpng) complain about a
// broken file straight to standard error, past Qt's message handler, and the command-line self-test
// reports a failure in one line of its own. Once an application object exists the guard does nothing:
// a running program's standard error is its log and stays whole. One guard at a time in the process;
// a second one waits for the first.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

    bool active() const { return m_saved >= 0; }

private:
    std::unique_lock<std::mutex> m_lock;
    int m_saved = -1; // a copy of the original standard error while silenced
};
