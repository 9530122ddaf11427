// One copy of Lumorin per user: the built program is started as a user
// would start it, several times over, in a private runtime folder.
#include "platform/messagechannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
const QString kCaption = QStringLiteral("Lumorin.Net");

// This test run again as a child that takes the lock files named in this
// variable (separated by newlines) the way a starting Lumorin takes them,
// says so, and waits to be killed.
constexpr const char *kHoldVariable = "KESTA_HOLD_LOCK_FILES";

// How long a process may take to start, open its window, say something or
// end on a busy machine: only a fault takes this long.
constexpr int ProcessWaitMs = 60000;

int HoldLockFilesUntilKilled()
{
    std::vector<std::unique_ptr<QLockFile>> held;
    for (const QString &path : qEnvironmentVariable(kHoldVariable).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        auto lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return 2;
        held.push_back(std::move(lock));
    }
    std::printf("HELD\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
} // namespace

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
        QVERIFY2(p.waitForStarted(ProcessWaitMs), qPrintable(p.errorString()));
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
            p.waitForFinished(ProcessWaitMs);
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
        QVERIFY2(waitForWindow(ProcessWaitMs), "the first copy never opened its window");

        QProcess second;
        startLumorin(second);
        QVERIFY(second.waitForFinished(ProcessWaitMs));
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
        QVERIFY(waitForWindow(ProcessWaitMs));
        crashed.kill(); // no clean-up: the lock file and the socket stay behind
        QVERIFY(crashed.waitForFinished(ProcessWaitMs));

        QProcess next;
        startLumorin(next);
        QVERIFY2(waitForWindow(ProcessWaitMs), "a new copy could not start after a crash");
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);
    }

    // The channel lives in the user's runtime folder beside the lock, never
    // in a folder all users share.
    void theChannelIsInTheUsersRuntimeFolder()
    {
        QProcess lumorin;
        startLumorin(lumorin);
        QVERIFY(waitForWindow(ProcessWaitMs));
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
        QVERIFY(waitForWindow(ProcessWaitMs));

        QProcess other;
        startLumorin(other, otherRuntime.path());
        const QString otherChannel = otherRuntime.path() + QStringLiteral("/Lumorin.Net");
        QDeadlineTimer deadline(ProcessWaitMs);
        while (!platform::MessageChannel::windowExists(otherChannel) && !deadline.hasExpired())
            QTest::qWait(50);
        QVERIFY2(platform::MessageChannel::windowExists(otherChannel), "the other copy never listened");
        other.terminate();
        QVERIFY(other.waitForFinished(ProcessWaitMs));
        stop(other);

        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(platform::MessageChannel::windowExists(kCaption));
        QVERIFY(platform::MessageChannel::postMessage(kCaption, 0x8750, 0, 7));
        stop(first);
    }

    QString lockPath() const { return runtimeDir.filePath(QStringLiteral("KESTA_LUMORIN.lock")); }
    QString markerPath() const { return lockPath() + QStringLiteral(".rmlock"); }

    // A Lumorin killed with its lock files taken: a child takes them as a
    // starting copy does and is killed while it holds them.
    void killHolding(const QStringList &paths)
    {
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldVariable), paths.join(QLatin1Char('\n')));
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(holder.waitForStarted(ProcessWaitMs));
        QByteArray said;
        QDeadlineTimer deadline(ProcessWaitMs);
        while (!said.contains("HELD") && holder.state() == QProcess::Running && !deadline.hasExpired()) {
            holder.waitForReadyRead(100);
            said += holder.readAll();
        }
        QVERIFY2(said.contains("HELD"), said.constData());
        holder.kill();
        QVERIFY(holder.waitForFinished(ProcessWaitMs));
        for (const QString &p : paths)
            QVERIFY2(QFileInfo::exists(p), qPrintable(p));
    }

    static void makeEmpty(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

    // A copy killed while it takes over the lock of a copy that died before
    // it leaves the marker of its take-over beside the lock, written or not,
    // and perhaps a lock file of its own it had no time to write. None of it
    // keeps the next start out.
    void aKilledTakeOverNeverLocksTheUserOut_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("marker held when killed") << "marker";
        QTest::newRow("marker created, not written") << "empty marker";
        QTest::newRow("own lock created, not written") << "empty lock";
    }

    void aKilledTakeOverNeverLocksTheUserOut()
    {
        QFETCH(QString, leftover);
        QProcess crashed;
        startLumorin(crashed);
        QVERIFY(waitForWindow(ProcessWaitMs));
        crashed.kill(); // its lock stays behind, stale
        QVERIFY(crashed.waitForFinished(ProcessWaitMs));
        QVERIFY(QFileInfo::exists(lockPath()));

        if (leftover == QLatin1String("marker")) {
            killHolding({markerPath()});
        } else if (leftover == QLatin1String("empty marker")) {
            makeEmpty(markerPath());
        } else {
            // The stale lock was removed and the taker's own made, both under
            // its marker, when it was killed.
            QVERIFY(QFile::remove(lockPath()));
            killHolding({markerPath()});
            makeEmpty(lockPath());
        }

        for (int start = 0; start < 2; ++start) {
            QProcess next;
            startLumorin(next);
            QVERIFY2(waitForWindow(ProcessWaitMs), "a stale lock kept Lumorin from starting");
            QCOMPARE(next.state(), QProcess::Running);
            QVERIFY(!QFileInfo::exists(markerPath()));
            // It holds the lock for real: a second start still ends silently.
            QProcess second;
            startLumorin(second);
            QVERIFY(second.waitForFinished(ProcessWaitMs));
            QCOMPARE(second.exitCode(), 1);
            QCOMPARE(second.readAll(), QByteArray());
            QCOMPARE(next.state(), QProcess::Running);
            stop(next); // and once more over the lock this one leaves
        }
    }

    // A copy that is taking over a stale lock runs: a start beside it ends
    // silently, as beside any running copy, and removes nothing of it.
    void aStartBesideATakeOverEndsSilently()
    {
        QFile::remove(markerPath());
        makeEmpty(lockPath());
        QLockFile taker(markerPath());
        QVERIFY(taker.tryLock(0));
        QProcess second;
        startLumorin(second);
        QVERIFY(second.waitForFinished(ProcessWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(second.readAll(), QByteArray());
        QVERIFY(QFileInfo::exists(lockPath()));
        QVERIFY(QFileInfo::exists(markerPath()));
        taker.unlock();
        QVERIFY(QFile::remove(lockPath()));
    }

    // The runtime folder cannot take a lock file (files there may not grow:
    // a full disk). That is no running copy: Lumorin says why it does not
    // start, and leaves nothing in the folder that would keep it out later.
    void aFullRuntimeFolderIsNamedNotTakenForACopy()
    {
        QProcess lumorin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        env.insert(QStringLiteral("TMPDIR"), socketDir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        lumorin.setProcessEnvironment(env);
        lumorin.setProcessChannelMode(QProcess::MergedChannels);
        // A write past the limit fails as on a full disk instead of ending
        // the process; an ignored signal stays ignored through both starts.
        lumorin.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_IGN); });
        lumorin.start(QStringLiteral("prlimit"),
                      {QStringLiteral("--fsize=8:8"), QStringLiteral("--"), QStringLiteral(LUMORIN_BINARY)});
        QVERIFY2(lumorin.waitForStarted(ProcessWaitMs), qPrintable(lumorin.errorString()));
        QByteArray output;
        QDeadlineTimer deadline(ProcessWaitMs);
        while (!output.contains("does not start") && lumorin.state() == QProcess::Running && !deadline.hasExpired()) {
            lumorin.waitForReadyRead(100);
            output += lumorin.readAll();
        }
        output += lumorin.readAll();
        QVERIFY2(output.contains("Lumorin does not start"), output.constData());
        // The advice fits a full disk: space, not another folder.
        QVERIFY2(output.contains("cannot be written (File too large). Lumorin does not start. Free some space in "
                                 + runtimeDir.path().toLocal8Bit() + "."),
                 output.constData());
        QVERIFY2(!output.contains("XDG_RUNTIME_DIR"), output.constData());
        QVERIFY(!platform::MessageChannel::windowExists(kCaption));
        stop(lumorin);
        // No lock file, marker or trial file stays behind (the channel of a
        // copy killed before may).
        QStringList left =
            QDir(runtimeDir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        left.removeAll(kCaption);
        QCOMPARE(left, QStringList());

        QProcess later;
        startLumorin(later);
        QVERIFY2(waitForWindow(ProcessWaitMs), "Lumorin did not start once the folder took files again");
        stop(later);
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
        QVERIFY2(lumorin.waitForStarted(ProcessWaitMs), qPrintable(lumorin.errorString()));
        QByteArray output;
        QDeadlineTimer deadline(ProcessWaitMs);
        while (!output.contains("Lumorin does not start") && !deadline.hasExpired()) {
            lumorin.waitForReadyRead(100);
            output += lumorin.readAll();
        }
        QVERIFY2(output.contains("no private runtime folder"), output.constData());
        QVERIFY2(output.contains("may be written by other users"), output.constData());
        QVERIFY2(output.contains("Lumorin does not start. Set XDG_RUNTIME_DIR to a folder of your own."), output.constData());
        // Nothing of Lumorin's in the folder others can write.
        QVERIFY(QDir(squatted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
        stop(lumorin);
    }
};

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty(kHoldVariable))
        return HoldLockFilesUntilKilled();
    QGuiApplication app(argc, argv);
    LumorinInstanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "lumorin_instance_test.moc"
