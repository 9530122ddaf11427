#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace platform {

// The channel between the programs that stands for a window message posted
// to a window found by its caption. The receiving program listens under the
// caption while its main window exists; "the window exists" means that a
// connection to that name succeeds. A message is one line
// "<msg-hex> <wparam> <lparam>".
//
// The channel is per user: a local socket named after the caption in the
// user's runtime folder, beside the instance lock. Only the program that
// holds its instance lock listens, so a socket found there that nobody
// answers was left by a copy that died and is taken over.
class MessageListener : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 16;
    static constexpr int IdleTimeoutMs = 2000;
    static constexpr int RetryIntervalMs = 1000;

    explicit MessageListener(QObject *parent = nullptr);
    ~MessageListener() override;
    // Starts listening under the caption. False when that failed now; the
    // failure is reported (listenFailed, and on standard error) and the
    // listener tries again every RetryIntervalMs until stop().
    bool listen(const QString &caption);
    void stop();
    bool isListening() const;
    // Client connections open right now (at most MaxConnections).
    int connectionCount() const;

signals:
    void messageReceived(unsigned message, long long wParam, long long lParam);
    // Listening failed; `reason` names the socket and the cause. Sent once
    // per distinct failure while the retries go on.
    void listenFailed(const QString &reason);

private:
    bool tryListen();
    void closeServer();
    void onNewConnection();
    void handleLine(const QByteArray &line);
    QLocalServer *m_server = nullptr;
    QTimer *m_retry = nullptr;
    QString m_caption;
    QString m_path;
    QString m_lastFailure;
    QList<QPointer<QLocalSocket>> m_connections;
};

namespace MessageChannel {
// Where the channel of a caption lives: the user's runtime folder (an
// absolute path is taken as it is). Empty when the user has no private
// runtime folder (`error` says why): a channel in a folder other users can
// write would let them answer in the program's place.
QString channelPath(const QString &caption, std::string *error = nullptr);
// True when a program listens under the caption right now.
bool windowExists(const QString &caption, int timeoutMs = 100);
// Posts the message; false when nobody listens under the caption.
bool postMessage(const QString &caption, unsigned message, long long wParam, long long lParam, int timeoutMs = 200);
} // namespace MessageChannel

} // namespace platform
