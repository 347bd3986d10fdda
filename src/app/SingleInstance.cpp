#include "SingleInstance.h"

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray reopenRequest = QByteArrayLiteral("reopen\n");

constexpr int claimLockWait = 5000; // ms: another launch holds the claim only while it sets up
constexpr int connectWait = 1000;   // ms: a listening instance accepts at once
constexpr int handOverWait = 1000;  // ms
constexpr int staleLockAge = 10000; // ms: a claim lock this old belongs to a launch that died

// A folder we own that no one else may enter, and not a link to somewhere else.
bool isPrivateFolder(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user id at the other end of a connected local socket, or -1.
long peerUid(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return static_cast<long>(credentials.uid);
}

bool isSameUser(qintptr descriptor)
{
    return peerUid(descriptor) == static_cast<long>(getuid());
}

} // namespace

SingleInstance::SingleInstance(QString directory, QObject* parent)
    : QObject(parent), m_directory(std::move(directory))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime;

    const QString fallback = QDir::tempPath() + QStringLiteral("/tumblefur-%1").arg(getuid());
    if (mkdir(QFile::encodeName(fallback).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {};
    // Someone else's folder, or one others may enter, is never used.
    return isPrivateFolder(fallback) ? fallback : QString();
}

QString SingleInstance::socketPath() const
{
    return m_directory + QStringLiteral("/tumblefur.socket");
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_server)
        return Claim::primary;
    if (!isPrivateFolder(m_directory))
        return Claim::unavailable;

    QLockFile lock(m_directory + QStringLiteral("/tumblefur.lock"));
    lock.setStaleLockTime(staleLockAge);
    if (!lock.tryLock(claimLockWait))
        return Claim::unavailable;

    QLocalSocket running;
    running.connectToServer(socketPath());
    if (running.waitForConnected(connectWait)) {
        // Only a socket of our own user is asked; the folder is private, so anything else is a fault.
        if (!isSameUser(running.socketDescriptor()))
            return Claim::unavailable;
        running.write(reopenRequest);
        const bool sent = running.waitForBytesWritten(handOverWait);
        running.disconnectFromServer();
        return sent ? Claim::handedOver : Claim::unavailable;
    }

    // Nobody listens: whatever socket file is there was left by an instance that ended without removing it.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        delete server;
        return Claim::unavailable;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::primary;
}

void SingleInstance::accept()
{
    while (QLocalSocket* connection = m_server->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (!isSameUser(connection->socketDescriptor())) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        auto received = std::make_shared<QByteArray>();
        connect(connection, &QLocalSocket::readyRead, this,
                [this, connection, received] { read(connection, *received); });
        read(connection, *received);
    }
}

void SingleInstance::read(QLocalSocket* connection, QByteArray& received)
{
    // The request is one short line; anything else, or anything longer, ends the connection unheard.
    received += connection->read(reopenRequest.size() + 1 - received.size());
    if (!reopenRequest.startsWith(received)) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    if (received != reopenRequest)
        return;
    connection->disconnectFromServer();
    if (onReopen)
        onReopen();
}
