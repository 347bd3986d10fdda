#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One running program per user. The first launch listens on a local socket in a folder only its user can
// enter; a later launch finds it there, hands it a reopen request and ends. The socket accepts only
// connections from the same user and only the exact reopen request. A socket file left by a crashed
// instance is taken over; a lock file around the claim keeps two simultaneous launches from both winning.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,    // this process runs the program and now listens for reopen requests
        handedOver, // another instance runs and was asked to reopen: end this process (status 0)
        unavailable // no usable private folder or socket: run without single-instance support
    };

    // `directory`: where the socket and the lock live; it must be a folder private to this user.
    explicit SingleInstance(QString directory = defaultDirectory(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR when it is a folder of ours that only we may enter; otherwise a folder of ours
    // with mode 0700 under the temporary folder (created when missing). Empty when neither is usable.
    static QString defaultDirectory();

    [[nodiscard]] Claim claim();

    QString socketPath() const;

    // Called on the primary instance for every reopen request.
    std::function<void()> onReopen;

private:
    void accept();
    void read(QLocalSocket* connection, QByteArray& received);

    QString m_directory;
    QLocalServer* m_server = nullptr;
};
