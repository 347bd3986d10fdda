/*
 * Points the standard error descriptor at /dev/null while a guard lives and restores it from a
 * duplicate, under a process-wide mutex so that no guard saves another's redirection as the
 * original.
 */
#include "QuietStandardError.h"

#include <QCoreApplication>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex& silencing()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

QuietStandardError::QuietStandardError()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    m_lock = std::unique_lock(silencing());
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && nowhere >= 0 && dup2(nowhere, STDERR_FILENO) >= 0)
        m_saved = saved;
    else if (saved >= 0)
        close(saved);
    if (nowhere >= 0)
        close(nowhere);
    // Without a saved copy the guard is inactive, so others need not wait for its destruction.
    if (m_saved < 0)
        m_lock = {};
}

QuietStandardError::~QuietStandardError()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
}
