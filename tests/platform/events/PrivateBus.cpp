/*
 * Runs a dbus-daemon of its own for as long as the object lives, with its configuration and socket
 * in a temporary folder. Any step that fails in the constructor returns early and leaves the
 * address empty, which isRunning() reports as false.
 */
#include "PrivateBus.h"

#include <QFile>

namespace {

constexpr int startWait = 10000; // ms

const char configuration[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus()
{
    if (!m_folder.isValid())
        return;
    const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QString::fromLatin1(configuration).arg(m_folder.path()).toUtf8());
    config.close();

    // Without forking, the daemon stays the process that QProcess started, so the destructor can
    // stop it. It prints its address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(startWait))
        return;
    // Output may come in pieces, so this reads on until a whole line is there, or nothing more
    // arrives in time.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(startWait)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(startWait))
            m_daemon.kill();
        m_daemon.waitForFinished(startWait);
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    static int serial = 0;
    // connectToBus returns the existing connection for a name already in use; the serial makes
    // each call open a new one.
    const QString unique = QStringLiteral("%1-%2").arg(name).arg(++serial);
    m_connections << unique;
    return QDBusConnection::connectToBus(m_address, unique);
}
