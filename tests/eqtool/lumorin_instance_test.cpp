// One copy of Lumorin per user: the built program is started as a user
// would start it, several times over, in a private runtime folder.
#include "platform/messagechannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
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

    void startLumorin(QProcess &p, const QString &runtime = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? runtimeDir.path() : runtime);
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
        // The channel lives in the user's runtime folder: this test and the
        // programs it starts share one.
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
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

    // The channel lives in the user's runtime folder beside the lock, never
    // in a folder all users share.
    void theChannelIsInTheUsersRuntimeFolder()
    {
        QProcess lumorin;
        startLumorin(lumorin);
        QVERIFY(waitForWindow(10000));
        QVERIFY(QFileInfo(runtimeDir.path() + QStringLiteral("/Lumorin.Net")).exists());
        QVERIFY(QDir(socketDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
        stop(lumorin);
    }

    // A copy started with another runtime folder (another user, another
    // session) has its own channel; its end leaves the first reachable.
    void aCopyWithAnotherRuntimeFolderLeavesTheFirstReachable()
    {
        QTemporaryDir otherRuntime;
        QVERIFY(otherRuntime.isValid());
        QFile::setPermissions(otherRuntime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess first;
        startLumorin(first);
        QVERIFY(waitForWindow(10000));

        QProcess other;
        startLumorin(other, otherRuntime.path());
        const QString otherChannel = otherRuntime.path() + QStringLiteral("/Lumorin.Net");
        QDeadlineTimer deadline(10000);
        while (!platform::MessageChannel::windowExists(otherChannel) && !deadline.hasExpired())
            QTest::qWait(50);
        QVERIFY2(platform::MessageChannel::windowExists(otherChannel), "the other copy never listened");
        other.terminate();
        QVERIFY(other.waitForFinished(5000));
        stop(other);

        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(platform::MessageChannel::windowExists(kCaption));
        QVERIFY(platform::MessageChannel::postMessage(kCaption, 0x8750, 0, 7));
        stop(first);
    }

    // No runtime folder, and the private fallback in the shared temp folder
    // was made by someone else open to all: Lumorin takes no lock and no
    // channel there, and says why instead of ending without a word.
    void withoutAPrivateFolderItRefusesAndSaysWhy()
    {
        QTemporaryDir sharedTmp;
        QVERIFY(sharedTmp.isValid());
        const QString squatted =
            sharedTmp.path() + QStringLiteral("/kesta-") + QString::number(QFileInfo(sharedTmp.path()).ownerId());
        QVERIFY(QDir().mkdir(squatted));
        QVERIFY(QFile::setPermissions(squatted, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
                                                    | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                    | QFileDevice::WriteOther | QFileDevice::ExeOther));
        QProcess lumorin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), sharedTmp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        lumorin.setProcessEnvironment(env);
        lumorin.setProcessChannelMode(QProcess::MergedChannels);
        lumorin.start(QStringLiteral(LUMORIN_BINARY), {});
        QVERIFY2(lumorin.waitForStarted(5000), qPrintable(lumorin.errorString()));
        QByteArray output;
        QDeadlineTimer deadline(10000);
        while (!output.contains("Lumorin does not start") && !deadline.hasExpired()) {
            lumorin.waitForReadyRead(100);
            output += lumorin.readAll();
        }
        QVERIFY2(output.contains("no private runtime folder"), output.constData());
        QVERIFY2(output.contains("may be written by other users"), output.constData());
        // Nothing of Lumorin's in the folder others can write.
        QVERIFY(QDir(squatted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
        stop(lumorin);
    }
};

QTEST_MAIN(LumorinInstanceTest)
#include "lumorin_instance_test.moc"
