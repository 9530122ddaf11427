// One copy of Lumorin per user: the built program is started as a user
// would start it, several times over, in a private runtime folder.
#include "platform/messagechannel.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kCaption = QStringLiteral("Lumorin.Net");
}

class LumorinInstanceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtimeDir;
    QTemporaryDir socketDir;

    void startLumorin(QProcess &p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        env.insert(QStringLiteral("TMPDIR"), socketDir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(LUMORIN_BINARY), {});
        QVERIFY2(p.waitForStarted(5000), qPrintable(p.errorString()));
    }

    // The first copy is up once its window answers under its caption.
    static bool waitForWindow(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (platform::MessageChannel::windowExists(kCaption))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    static void stop(QProcess &p)
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtimeDir.isValid());
        QVERIFY(socketDir.isValid());
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The channel's socket lives in the temporary folder of whoever
        // resolves the name: this test and the programs it starts agree.
        qputenv("TMPDIR", socketDir.path().toLocal8Bit());
    }

    void secondStartEndsWithOneAndLeavesTheFirstRunning()
    {
        QProcess first;
        startLumorin(first);
        QVERIFY2(waitForWindow(10000), "the first copy never opened its window");

        QProcess second;
        startLumorin(second);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(second.readAll(), QByteArray());

        // The first copy is untouched: still running and still reachable.
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(platform::MessageChannel::postMessage(kCaption, 0x8750, 0, 12));
        QVERIFY(platform::MessageChannel::windowExists(kCaption));
        stop(first);
    }

    void copyThatDiedDoesNotLockTheUserOut()
    {
        QProcess crashed;
        startLumorin(crashed);
        QVERIFY(waitForWindow(10000));
        crashed.kill(); // no clean-up: the lock file and the socket stay behind
        QVERIFY(crashed.waitForFinished(5000));

        QProcess next;
        startLumorin(next);
        QVERIFY2(waitForWindow(10000), "a new copy could not start after a crash");
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);
    }
};

QTEST_MAIN(LumorinInstanceTest)
#include "lumorin_instance_test.moc"
