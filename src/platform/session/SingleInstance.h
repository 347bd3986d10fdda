#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One running program per user. The first launch listens on a local socket in a folder only its user can
// enter; a later launch finds it there, hands it a reopen request, waits for its answer and ends. The
// socket accepts only connections from the same user and only the exact reopen request. A socket file left
// by a crashed instance is taken over; a lock file around the claim keeps two simultaneous launches from
// both winning. An instance that holds the socket but never answers (stuck) is never replaced: two copies
// would write the same settings. Where the folder cannot take a socket (read-only, a full disk, none at
// all), the socket is a name in Linux's abstract namespace instead (an instance that started while the
// folder could still be written is found on its socket file first); anyone may connect to such a name, so
// both ends check that the other is this user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,      // this process runs the program and now listens for reopen requests
        handedOver,   // another instance runs and reopened: end this process (status 0)
        unresponsive, // another instance holds the socket but did not answer: end this process (status 1)
        unavailable   // no usable private folder or socket: run without single-instance support
    };

    static constexpr int defaultAnswerWait = 5000; // ms a running instance has to answer a reopen request

    // `directory`: where the socket and the lock live; it must be a folder private to this user. An empty
    // one means none could be found (see defaultDirectory). `answerWait`: in ms.
    explicit SingleInstance(QString directory = defaultDirectory(), int answerWait = defaultAnswerWait,
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR when it is a folder of ours that only we may enter; otherwise a folder of ours
    // with mode 0700 under the temporary folder (created when missing). Empty when neither is usable.
    static QString defaultDirectory();

    // Runs the event loop while it waits for the answer of a running instance (at most `answerWait`), so a
    // running instance on this very thread is heard too.
    [[nodiscard]] Claim claim();

    // After `unresponsive` or `unavailable`: what went wrong, as one line for people.
    QString problem() const { return m_problem; }

    QString socketPath() const;
    // The name in the abstract namespace used where the folder cannot hold the socket.
    QString abstractName() const;

    // Called on the primary instance for every reopen request.
    std::function<void()> onReopen;

private:
    void accept();
    void read(QLocalSocket* connection, QByteArray& received);

    // The socket file in the folder; none (`problem` says why) when the folder cannot take one.
    std::optional<Claim> claimInFolder(QString& problem);
    // The instance listening on the socket file, if one does: handed over to, or found stuck.
    std::optional<Claim> reachSocketFile();
    // The same claim on a name in Linux's abstract namespace, which needs no file at all.
    Claim claimAbstractName(const QString& folderProblem);
    Claim handOver(QLocalSocket& running);
    Claim unavailable(QString problem);

    QString m_directory;
    int m_answerWait;
    QLocalServer* m_server = nullptr;
    QString m_problem;
};
