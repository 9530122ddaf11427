#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace platform {

// The channel between the programs that stands for a window message posted
// to a window found by its caption. The receiving program listens under the
// caption while its main window exists; "the window exists" means that a
// connection to that name succeeds. A message is one line
// "<msg-hex> <wparam> <lparam>".
class MessageListener : public QObject {
    Q_OBJECT
public:
    explicit MessageListener(QObject *parent = nullptr);
    ~MessageListener() override;
    bool listen(const QString &caption);
    void stop();
    bool isListening() const;

signals:
    void messageReceived(unsigned message, long long wParam, long long lParam);

private:
    void onNewConnection();
    QLocalServer *m_server = nullptr;
};

namespace MessageChannel {
// True when a program listens under the caption right now.
bool windowExists(const QString &caption, int timeoutMs = 100);
// Posts the message; false when nobody listens under the caption.
bool postMessage(const QString &caption, unsigned message, long long wParam, long long lParam, int timeoutMs = 200);
} // namespace MessageChannel

} // namespace platform
