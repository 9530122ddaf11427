// The channel between the programs: where it lives, what a client can and
// cannot do to it, and how a failure to listen is reported and mended.
#include "platform/instancelock.h"
#include "platform/messagechannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
const QString kName = QStringLiteral("Lumorin.Net");

struct Received {
    std::vector<long long> lParams;
};
} // namespace

class MessageChannelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> runtime;

    // Waits for what the listener does on its own time; the limit is one
    // that only a fault reaches, even on a busy machine.
    static void waitUntil(const std::function<bool()> &done, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(10);
    }

private slots:
    void init()
    {
        runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(runtime->isValid());
        QFile::setPermissions(runtime->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    }

    // The lock and the channel never live where another user can write:
    // $XDG_RUNTIME_DIR when it is private, else a private folder of the
    // user's own in the temp folder, else nowhere (refused, with the reason).
    void theRuntimeFolderIsNeverShared_data()
    {
        QTest::addColumn<QString>("xdg");      // "private", "open" or "" (unset)
        QTest::addColumn<QString>("fallback"); // what stands at the fallback name: "", "open", "link", "private"
        QTest::addColumn<QString>("expected"); // "xdg", "fallback" or "refused"
        QTest::addColumn<QString>("reason");
        QTest::newRow("private runtime folder") << "private" << "" << "xdg" << "";
        QTest::newRow("runtime folder open to others") << "open" << "" << "fallback" << "";
        QTest::newRow("no runtime folder") << "" << "" << "fallback" << "";
        QTest::newRow("own fallback made before") << "" << "private" << "fallback" << "";
        QTest::newRow("fallback open to others") << "" << "open" << "refused" << "may be written by other users";
        QTest::newRow("fallback is a link") << "open" << "link" << "refused" << "is not a folder";
    }

    void theRuntimeFolderIsNeverShared()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QFETCH(QString, reason);
        QTemporaryDir tmp, xdgDir, elsewhere;
        QVERIFY(tmp.isValid() && xdgDir.isValid() && elsewhere.isValid());
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (xdg == QLatin1String("open"))
            QVERIFY(QFile::setPermissions(xdgDir.path(), open));
        if (xdg.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", xdgDir.path().toLocal8Bit());
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        const QString own = tmp.path() + QStringLiteral("/kesta-") + QString::number(QFileInfo(tmp.path()).ownerId());
        if (fallback == QLatin1String("open") || fallback == QLatin1String("private")) {
            QVERIFY(QDir().mkdir(own));
            QVERIFY(QFile::setPermissions(own, fallback == QLatin1String("open") ? open
                                                                                 : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        } else if (fallback == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), own));
        }

        std::string error;
        const QString folder = QString::fromStdString(platform::userRuntimeFolder(&error));
        const QString lockPath = QString::fromStdString(platform::InstanceLock("KESTA TEST").path());
        platform::InstanceLock lock("KESTA TEST");
        const bool locked = lock.tryAcquire();
        if (locked)
            lock.release();
        const QString channel = platform::MessageChannel::channelPath(kName);
        qputenv("TMPDIR", oldTmp);

        if (expected == QLatin1String("refused")) {
            QVERIFY2(folder.isEmpty(), qPrintable(folder));
            QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
            QVERIFY(!locked);
            QVERIFY2(QString::fromStdString(lock.error()).contains(reason), lock.error().c_str());
            QVERIFY(channel.isEmpty());
            // Whoever listens in the shared folder is no window of ours.
            platform::MessageListener stranger;
            QVERIFY(stranger.listen(own + QStringLiteral("/Lumorin.Net")));
            qputenv("TMPDIR", tmp.path().toLocal8Bit());
            QVERIFY(!platform::MessageChannel::windowExists(kName));
            QVERIFY(!platform::MessageChannel::postMessage(kName, 0x400, 1, 2));
            platform::MessageListener ours;
            QSignalSpy failed(&ours, &platform::MessageListener::listenFailed);
            QVERIFY(!ours.listen(kName));
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.at(0).at(0).toString().contains(reason), qPrintable(failed.at(0).at(0).toString()));
            qputenv("TMPDIR", oldTmp);
            return;
        }
        const QString want = expected == QLatin1String("xdg") ? xdgDir.path() : own;
        QCOMPARE(folder, want);
        QVERIFY(error.empty());
        QVERIFY(locked);
        QCOMPARE(lockPath, want + QStringLiteral("/KESTA_TEST.lock"));
        QCOMPARE(channel, want + QStringLiteral("/Lumorin.Net"));
        QCOMPARE(QFileInfo(want).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(want).ownerId(), QFileInfo(tmp.path()).ownerId());
    }

    void theChannelIsInTheRuntimeFolder()
    {
        QCOMPARE(platform::MessageChannel::channelPath(kName), runtime->path() + QStringLiteral("/Lumorin.Net"));
        platform::MessageListener listener;
        QVERIFY(listener.listen(kName));
        QVERIFY(QFileInfo(runtime->path() + QStringLiteral("/Lumorin.Net")).exists());
        QVERIFY(platform::MessageChannel::windowExists(kName));
        listener.stop();
        QVERIFY(!platform::MessageChannel::windowExists(kName));
    }

    // What a killed copy leaves behind (a socket file nobody answers) does
    // not keep the next one from listening.
    void aLeftOverSocketIsTakenOver()
    {
        const QString path = platform::MessageChannel::channelPath(kName);
        {
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        platform::MessageListener listener;
        QVERIFY(listener.listen(kName));
        QVERIFY(platform::MessageChannel::windowExists(kName));
    }

    // A name somebody else answers on is not taken: the failure is reported
    // with the reason, and the listener tries again until it gets the name.
    void aFailureToListenIsReportedAndRetried()
    {
        auto other = std::make_unique<QLocalServer>();
        QVERIFY(other->listen(platform::MessageChannel::channelPath(kName)));
        platform::MessageListener listener;
        QSignalSpy failed(&listener, &platform::MessageListener::listenFailed);
        QVERIFY(!listener.listen(kName));
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(runtime->path()));
        other.reset();
        waitUntil([&] { return listener.isListening(); });
        QVERIFY(listener.isListening());
        QCOMPARE(failed.count(), 1); // reported once, not at every retry
    }

    // Hostile or forgotten clients: many idle connections neither stop the
    // server nor keep a real sender out; idle ones are dropped.
    void idleConnectionsAreBoundedAndDropped()
    {
        platform::MessageListener listener;
        Received got;
        connect(&listener, &platform::MessageListener::messageReceived, this,
                [&](unsigned, long long, long long l) { got.lParams.push_back(l); });
        QVERIFY(listener.listen(kName));

        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 200; ++i) {
            auto s = std::make_unique<QLocalSocket>();
            s->connectToServer(platform::MessageChannel::channelPath(kName));
            QVERIFY(s->waitForConnected(1000));
            QCoreApplication::processEvents();
            idle.push_back(std::move(s));
            QCoreApplication::processEvents();
        }
        waitUntil([&] { return false; }, 200);
        QVERIFY(listener.isListening());
        QVERIFY(listener.connectionCount() <= platform::MessageListener::MaxConnections);
        QVERIFY(platform::MessageChannel::postMessage(kName, 0x8750, 0, 12));
        waitUntil([&] { return !got.lParams.empty(); });
        QCOMPARE(got.lParams, std::vector<long long> {12});

        // Left alone, the idle ones are dropped.
        waitUntil([&] { return listener.connectionCount() == 0; });
        QCOMPARE(listener.connectionCount(), 0);
    }

    // A line longer than a message can be is thrown away whole: no tail of
    // it is ever taken as a message. Lines split over several writes and
    // several lines in one write still arrive.
    void anOverLongLineIsDiscardedWhole()
    {
        platform::MessageListener listener;
        Received got;
        connect(&listener, &platform::MessageListener::messageReceived, this,
                [&](unsigned, long long, long long l) { got.lParams.push_back(l); });
        QVERIFY(listener.listen(kName));

        QLocalSocket s;
        s.connectToServer(platform::MessageChannel::channelPath(kName));
        QVERIFY(s.waitForConnected(1000));
        const QByteArray pad(300, 'x');
        const struct { QByteArray bytes; } writes[] = {
            {pad + "8750 0 99\n"},               // over-long, message-shaped tail
            {QByteArray(250, ' ')},              // an over-long line in two writes...
            {QByteArray(20, ' ') + "8750 0 98\n"}, // ...ending in a message
            {"8750 0 "},                         // a real message in two writes
            {"5\n8750 0 6\n"},                   // and another in the same write
        };
        for (const auto &w : writes) {
            s.write(w.bytes);
            QVERIFY(s.waitForBytesWritten(1000));
            QTest::qWait(30);
        }
        waitUntil([&] { return got.lParams.size() >= 2; });
        QTest::qWait(50);
        QCOMPARE(got.lParams, (std::vector<long long> {5, 6}));
    }
};

QTEST_GUILESS_MAIN(MessageChannelTest)
#include "test_messagechannel.moc"
