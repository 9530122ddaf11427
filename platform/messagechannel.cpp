#include "messagechannel.h"
#include "instancelock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace platform {

namespace {
// A message line is short ("8750 0 12"); anything longer is no message of
// ours and is thrown away whole, never cut into pieces.
constexpr int MaxLineBytes = 255;
}

QString MessageChannel::channelPath(const QString &caption, std::string *error)
{
    if (QDir::isAbsolutePath(caption))
        return caption;
    const std::string folder = userRuntimeFolder(error);
    if (folder.empty())
        return {};
    QString safe = caption;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QString::fromStdString(folder) + QLatin1Char('/') + safe;
}

MessageListener::MessageListener(QObject *parent) : QObject(parent)
{
    m_retry = new QTimer(this);
    m_retry->setInterval(RetryIntervalMs);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!isListening())
            tryListen();
    });
}

MessageListener::~MessageListener()
{
    stop();
}

bool MessageListener::listen(const QString &caption)
{
    stop();
    m_caption = caption;
    // Kept on from here until stop(): it listens again should the first try
    // fail or the server ever stop by itself.
    m_retry->start();
    return tryListen();
}

bool MessageListener::tryListen()
{
    closeServer();
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(MaxConnections);
    // A name somebody answers on is never taken over (listening would
    // replace the socket file under its owner).
    bool ok = false;
    QString cause;
    std::string folderError;
    m_path = MessageChannel::channelPath(m_caption, &folderError);
    if (m_path.isEmpty()) {
        cause = QString::fromStdString(folderError);
    } else if (MessageChannel::windowExists(m_path)) {
        cause = QStringLiteral("another program answers there");
    } else {
        // Nobody answers: anything there was left by a copy that died. The
        // folder is this user's own and the caller holds the instance lock,
        // so the name is ours to take.
        if (QFileInfo::exists(m_path))
            QLocalServer::removeServer(m_path);
        ok = server->listen(m_path);
        if (!ok)
            cause = server->errorString();
    }
    if (!ok) {
        const QString why =
            QStringLiteral("Cannot listen on %1: %2").arg(m_path.isEmpty() ? m_caption : m_path, cause);
        delete server;
        if (why != m_lastFailure) {
            m_lastFailure = why;
            std::fprintf(stderr, "%s\n", qPrintable(why));
            emit listenFailed(why);
        }
        return false;
    }
    m_lastFailure.clear();
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &MessageListener::onNewConnection);
    return true;
}

void MessageListener::closeServer()
{
    for (const QPointer<QLocalSocket> &sock : std::as_const(m_connections))
        if (sock)
            sock->abort();
    m_connections.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void MessageListener::stop()
{
    m_retry->stop();
    closeServer();
}

bool MessageListener::isListening() const
{
    return m_server && m_server->isListening();
}

int MessageListener::connectionCount() const
{
    int n = 0;
    for (const QPointer<QLocalSocket> &sock : m_connections)
        if (sock && sock->state() == QLocalSocket::ConnectedState)
            ++n;
    return n;
}

void MessageListener::onNewConnection()
{
    while (QLocalSocket *sock = m_server->nextPendingConnection()) {
        m_connections.removeAll(QPointer<QLocalSocket>());
        // Bounded: the oldest connection makes room for the newest, so idle
        // or hostile clients can neither use up our descriptors (which would
        // make the server stop for good) nor lock out a real sender.
        while (m_connections.size() >= MaxConnections) {
            QPointer<QLocalSocket> oldest = m_connections.takeFirst();
            if (oldest)
                oldest->abort();
        }
        m_connections.append(sock);
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);

        // A connection that sends nothing for a while is dropped.
        auto *idle = new QTimer(sock);
        idle->setSingleShot(true);
        idle->setInterval(IdleTimeoutMs);
        connect(idle, &QTimer::timeout, sock, [sock] { sock->abort(); });
        idle->start();

        auto buffer = std::make_shared<QByteArray>();
        auto discarding = std::make_shared<bool>(false);
        connect(sock, &QLocalSocket::readyRead, this, [this, sock, idle, buffer, discarding] {
            idle->start();
            buffer->append(sock->readAll());
            qsizetype nl;
            while ((nl = buffer->indexOf('\n')) >= 0) {
                const QByteArray line = buffer->left(nl);
                buffer->remove(0, nl + 1);
                if (*discarding) {
                    *discarding = false; // the end of an over-long line
                    continue;
                }
                if (line.size() > MaxLineBytes)
                    continue;
                handleLine(line);
            }
            if (buffer->size() > MaxLineBytes) {
                buffer->clear();
                *discarding = true;
            }
        });
    }
}

void MessageListener::handleLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return; // not a message of ours: ignored
    bool ok1 = false, ok2 = false, ok3 = false;
    const unsigned msg = parts[0].toUInt(&ok1, 16);
    const long long w = parts[1].toLongLong(&ok2);
    const long long l = parts[2].toLongLong(&ok3);
    if (ok1 && ok2 && ok3)
        emit messageReceived(msg, w, l);
}

namespace MessageChannel {

bool windowExists(const QString &caption, int timeoutMs)
{
    const QString path = channelPath(caption);
    if (path.isEmpty())
        return false;
    QLocalSocket sock;
    sock.connectToServer(path);
    const bool ok = sock.waitForConnected(timeoutMs);
    if (ok)
        sock.disconnectFromServer();
    return ok;
}

bool postMessage(const QString &caption, unsigned message, long long wParam, long long lParam, int timeoutMs)
{
    const QString path = channelPath(caption);
    if (path.isEmpty())
        return false;
    QLocalSocket sock;
    sock.connectToServer(path);
    if (!sock.waitForConnected(timeoutMs))
        return false;
    const QByteArray line = QByteArray::number(message, 16) + ' ' + QByteArray::number(wParam) + ' '
        + QByteArray::number(lParam) + '\n';
    sock.write(line);
    const bool ok = sock.waitForBytesWritten(timeoutMs);
    sock.disconnectFromServer();
    if (sock.state() != QLocalSocket::UnconnectedState)
        sock.waitForDisconnected(timeoutMs);
    return ok;
}

} // namespace MessageChannel
} // namespace platform
