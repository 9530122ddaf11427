#include "messagechannel.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace platform {

MessageListener::MessageListener(QObject *parent) : QObject(parent) {}

MessageListener::~MessageListener()
{
    stop();
}

bool MessageListener::listen(const QString &caption)
{
    stop();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(caption)) {
        // A socket left behind by a program that died: nobody answers it.
        if (!MessageChannel::windowExists(caption)) {
            QLocalServer::removeServer(caption);
            if (!m_server->listen(caption)) {
                delete m_server;
                m_server = nullptr;
                return false;
            }
        } else {
            delete m_server;
            m_server = nullptr;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &MessageListener::onNewConnection);
    return true;
}

void MessageListener::stop()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

bool MessageListener::isListening() const
{
    return m_server && m_server->isListening();
}

void MessageListener::onNewConnection()
{
    while (QLocalSocket *sock = m_server->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        connect(sock, &QLocalSocket::readyRead, this, [this, sock] {
            while (sock->canReadLine()) {
                const QByteArray line = sock->readLine(256).trimmed();
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() != 3)
                    continue; // not a message of ours: ignored
                bool ok1 = false, ok2 = false, ok3 = false;
                const unsigned msg = parts[0].toUInt(&ok1, 16);
                const long long w = parts[1].toLongLong(&ok2);
                const long long l = parts[2].toLongLong(&ok3);
                if (ok1 && ok2 && ok3)
                    emit messageReceived(msg, w, l);
            }
            if (sock->bytesAvailable() > 256)
                sock->abort(); // a peer that sends no line ends is dropped
        });
    }
}

namespace MessageChannel {

bool windowExists(const QString &caption, int timeoutMs)
{
    QLocalSocket sock;
    sock.connectToServer(caption);
    const bool ok = sock.waitForConnected(timeoutMs);
    if (ok)
        sock.disconnectFromServer();
    return ok;
}

bool postMessage(const QString &caption, unsigned message, long long wParam, long long lParam, int timeoutMs)
{
    QLocalSocket sock;
    sock.connectToServer(caption);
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
