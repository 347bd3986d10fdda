/*
 * Carries a signal number from an asynchronous handler to a callback run by the event loop. The
 * constructor makes the socket pair first, then the notifier, then installs the handler, so the
 * handler finds a valid descriptor; the destructor undoes this in reverse. The descriptors sit at
 * file scope because a plain signal handler receives no object pointer.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> handledSignals = {SIGTERM, SIGINT, SIGHUP};

// [0] is read by the event loop, [1] written by the handler.
int signalSockets[2] = {-1, -1};

extern "C" void forwardSignal(int signal)
{
    // write() may change errno, which the interrupted code could be about to check.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The socket is non-blocking, so a full buffer drops the byte instead of hanging the handler.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        signalSockets[0] = signalSockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : handledSignals) {
        // A hang-up the launcher chose to ignore (nohup) stays ignored.
        struct sigaction before = {};
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (int signal : handledSignals) {
        struct sigaction current = {};
        // A handler that someone else installed since, or an ignored SIGHUP, is left alone.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == forwardSignal)
            std::signal(signal, SIG_DFL);
    }
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignals::ignoreBrokenPipes()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // Drains everything queued: SIGTERM then SIGINT gives calls with 15 and 2, and the empty
    // non-blocking socket ends the loop.
    while (::read(signalSockets[0], &byte, 1) == 1) {
        if (m_onSignal)
            m_onSignal(byte);
    }
}
