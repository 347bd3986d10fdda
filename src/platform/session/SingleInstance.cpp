#include "SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray reopenRequest = QByteArrayLiteral("reopen\n");
const QByteArray reopenAnswer = QByteArrayLiteral("reopened\n");

constexpr int claimLockWait = 5000; // ms: another launch holds the claim only while it sets up
constexpr int connectWait = 1000;   // ms: a listening instance accepts at once
constexpr int staleLockAge = 10000; // ms: a claim lock this old belongs to a launch that died

// A folder we own that no one else may enter, and not a link to somewhere else.
bool isPrivateFolder(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The process at the other end of a connected local socket (for a client: the one that listens), if known.
std::optional<ucred> peer(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials;
}

bool isSameUser(qintptr descriptor)
{
    const auto credentials = peer(descriptor);
    return credentials && credentials->uid == getuid();
}

QString fallbackDirectory()
{
    return QDir::tempPath() + QStringLiteral("/tumblefur-%1").arg(getuid());
}

} // namespace

SingleInstance::SingleInstance(QString directory, int answerWait, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_answerWait(answerWait)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime;

    const QString fallback = fallbackDirectory();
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
    QString folderProblem;
    if (m_directory.isEmpty()) {
        folderProblem = QStringLiteral("neither $XDG_RUNTIME_DIR nor %1 is a folder only this user may enter")
                            .arg(fallbackDirectory());
    } else if (!isPrivateFolder(m_directory)) {
        folderProblem = QStringLiteral("%1 is not a folder only this user may enter").arg(m_directory);
    } else if (const std::optional<Claim> claimed = claimInFolder(folderProblem)) {
        return *claimed;
    }
    // A folder that cannot be written (read-only, or on a full disk) cannot hold a socket file: a name in
    // the kernel's abstract namespace needs none.
    return claimAbstractName(folderProblem);
}

std::optional<SingleInstance::Claim> SingleInstance::claimInFolder(QString& problem)
{
    QLockFile lock(m_directory + QStringLiteral("/tumblefur.lock"));
    lock.setStaleLockTime(staleLockAge);
    if (!lock.tryLock(claimLockWait)) {
        if (lock.error() == QLockFile::LockFailedError) {
            return unavailable(
                QStringLiteral("cannot lock %1/tumblefur.lock (another launch holds it)").arg(m_directory));
        }
        // QLockFile tells no more than this; errno still holds the cause.
        problem = QStringLiteral("cannot lock %1/tumblefur.lock (%2)")
                      .arg(m_directory, QString::fromLocal8Bit(std::strerror(errno)));
        // The folder may have filled up or turned read-only since an instance started listening in it.
        return reachSocketFile();
    }

    if (const std::optional<Claim> reached = reachSocketFile())
        return reached;
    // An instance that started while this folder could not be written listens on the abstract name. Anyone
    // may take that name: one of another user's is passed by, and the folder, which is ours, decides.
    QLocalSocket abstract;
    abstract.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    abstract.connectToServer(abstractName());
    if (abstract.waitForConnected(connectWait) && isSameUser(abstract.socketDescriptor()))
        return handOver(abstract);
    abstract.abort();

    // Nobody listens: whatever socket file is there was left by an instance that ended without removing it.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        problem = QStringLiteral("cannot listen on %1 (%2)").arg(socketPath(), server->errorString());
        delete server;
        return std::nullopt;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::primary;
}

std::optional<SingleInstance::Claim> SingleInstance::reachSocketFile()
{
    QLocalSocket running;
    running.connectToServer(socketPath());
    if (running.waitForConnected(connectWait))
        return handOver(running);
    // Someone listens but lets the connection wait: as stuck as one that never answers.
    if (running.error() == QLocalSocket::SocketTimeoutError) {
        m_problem = QStringLiteral("another Tumblefur holds %1 but accepts no connection; not starting a "
                                   "second copy")
                        .arg(socketPath());
        return Claim::unresponsive;
    }
    return std::nullopt;
}

QString SingleInstance::abstractName() const
{
    // Per user, and per folder the instance would otherwise use, so that separate sessions of one user
    // (and tests with folders of their own) stay apart as their socket files do.
    const QString folder = m_directory.isEmpty() ? fallbackDirectory() : m_directory;
    return QStringLiteral("tumblefur-%1-%2")
        .arg(getuid())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1).toHex().left(16)));
}

SingleInstance::Claim SingleInstance::claimAbstractName(const QString& folderProblem)
{
    const QString name = abstractName();
    const auto connectToRunning = [&](QLocalSocket& running) {
        running.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        running.connectToServer(name);
        return running.waitForConnected(connectWait);
    };
    // Whoever holds the name answers; when that is another user, the folder's problem is part of why.
    const auto handOverOrSayWhy = [&](QLocalSocket& running) {
        const Claim claimed = handOver(running);
        if (claimed == Claim::unavailable)
            m_problem = folderProblem + QStringLiteral(", and ") + m_problem;
        return claimed;
    };
    if (QLocalSocket running; connectToRunning(running))
        return handOverOrSayWhy(running);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server->listen(name)) {
        const QString why = server->errorString();
        delete server;
        // Another launch took the name a moment ago: it is the one running.
        if (QLocalSocket running; connectToRunning(running))
            return handOverOrSayWhy(running);
        return unavailable(QStringLiteral("%1, and the abstract socket @%2 cannot be had either (%3)")
                               .arg(folderProblem, name, why));
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::primary;
}

SingleInstance::Claim SingleInstance::handOver(QLocalSocket& running)
{
    // Only a socket of our own user is asked; the folder is private, so anything else is a fault.
    const QString where = running.socketOptions().testFlag(QLocalSocket::AbstractNamespaceOption)
                              ? QLatin1Char('@') + abstractName()
                              : socketPath();
    const auto owner = peer(running.socketDescriptor());
    if (!owner || owner->uid != getuid())
        return unavailable(QStringLiteral("%1 belongs to another user").arg(where));

    running.write(reopenRequest);
    QByteArray answer;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&running, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&running, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&running, &QLocalSocket::readyRead, &loop, [&] {
        answer += running.read(reopenAnswer.size() - answer.size());
        if (answer.size() >= reopenAnswer.size())
            loop.quit();
    });
    deadline.start(m_answerWait);
    // The instance may run on this very thread: only an event loop lets it hear the request.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    running.abort();
    if (answer == reopenAnswer)
        return Claim::handedOver;

    m_problem =
        QStringLiteral("another Tumblefur (process %1) holds %2 but did not answer within %3 seconds; "
                       "not starting a second copy")
            .arg(owner->pid)
            .arg(where)
            .arg(m_answerWait / 1000.0);
    return Claim::unresponsive;
}

SingleInstance::Claim SingleInstance::unavailable(QString problem)
{
    m_problem = std::move(problem);
    return Claim::unavailable;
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
    if (onReopen)
        onReopen();
    // Answered once the request has been acted on: the new launch learns that this instance is alive.
    connection->write(reopenAnswer);
    connection->disconnectFromServer();
}
