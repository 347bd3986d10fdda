#pragma once

#include <QByteArray>
#include <QProcess>

#include <unistd.h>

inline constexpr int eventWait = 10000; // ms: a bound for an event that is expected to come

// The test's own X server, started before the application object so that Qt connects to it.
class TestDisplay {
public:
    bool start()
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return false;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(pipe[1]),
                               QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        ::close(pipe[1]);
        QByteArray number;
        char digit = 0;
        while (m_server.waitForStarted(eventWait) && ::read(pipe[0], &digit, 1) == 1 && digit != '\n')
            number += digit;
        ::close(pipe[0]);
        if (number.isEmpty())
            return false;
        qputenv("DISPLAY", ":" + number);
        return true;
    }

    ~TestDisplay()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(eventWait))
            m_server.kill();
        m_server.waitForFinished(eventWait);
    }

private:
    QProcess m_server;
};
