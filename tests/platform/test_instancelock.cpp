// The instance lock: only a process that runs keeps another start out.
// Whatever a process that ended left in the runtime folder (its lock, an
// empty lock file, the marker of a take-over it did not finish) is taken
// over; a lock or a marker that a live process holds is left alone.
#include "platform/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

class InstanceLockTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime;
    QString lockPath;
    QString markerPath;
    qint64 deadPid = 0;

    // A lock file's content as its holder writes it, for a process that has
    // ended since.
    QByteArray deadOwner() const
    {
        return QByteArray::number(deadPid) + "\n\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n";
    }

    void write(const QString &path, const QString &content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (content == QLatin1String("dead"))
            QCOMPARE(f.write(deadOwner()), qint64(deadOwner().size()));
    }

    QStringList files() const
    {
        return QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        lockPath = QString::fromStdString(platform::InstanceLock("KESTA TEST").path());
        QCOMPARE(lockPath, runtime.path() + QStringLiteral("/KESTA_TEST.lock"));
        markerPath = lockPath + QStringLiteral(".rmlock");
        // A process id that no process has any more.
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
    }

    void cleanup()
    {
        for (const QString &name : files())
            QFile::remove(runtime.filePath(name));
    }

    // What a process killed at some point of its start leaves behind:
    // "empty" a file it created and was killed before writing, "dead" one it
    // wrote.
    void leftoversAreTakenOver_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("marker");
        QTest::newRow("lock created, not written") << "empty" << "none";
        QTest::newRow("stale lock, marker created, not written") << "dead" << "empty";
        QTest::newRow("marker written, new lock created, not written") << "empty" << "dead";
        QTest::newRow("both created, neither written") << "empty" << "empty";
        QTest::newRow("both written") << "dead" << "dead";
        QTest::newRow("stale lock alone") << "dead" << "none";
    }

    void leftoversAreTakenOver()
    {
        QFETCH(QString, lock);
        QFETCH(QString, marker);
        write(lockPath, lock);
        if (marker != QLatin1String("none"))
            write(markerPath, marker);

        platform::InstanceLock instance("KESTA TEST");
        QVERIFY2(instance.tryAcquire(), instance.error().c_str());
        QCOMPARE(instance.error(), std::string());
        // It is really held: a second start is refused, silently.
        platform::InstanceLock second("KESTA TEST");
        QVERIFY(!second.tryAcquire());
        QCOMPARE(second.error(), std::string());
        QVERIFY(!QFile::exists(markerPath));
        instance.release();
        QCOMPARE(files(), QStringList());
        // And the next start takes it as usual.
        platform::InstanceLock next("KESTA TEST");
        QVERIFY(next.tryAcquire());
        next.release();
    }

    // A copy that runs holds the lock, or holds the marker while it takes
    // over a stale lock: either way a start ends without a word, and
    // nothing of the runner's is removed.
    void aRunningHolderKeepsOthersOut_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("lock");
        QTest::newRow("the lock") << "lock" << "none";
        QTest::newRow("the marker, stale lock beside it") << "marker" << "dead";
        QTest::newRow("the marker, empty lock beside it") << "marker" << "empty";
    }

    void aRunningHolderKeepsOthersOut()
    {
        QFETCH(QString, held);
        QFETCH(QString, lock);
        if (lock != QLatin1String("none"))
            write(lockPath, lock);
        QLockFile runner(held == QLatin1String("lock") ? lockPath : markerPath);
        runner.setStaleLockTime(0);
        QVERIFY(runner.tryLock(0));
        const QStringList before = files();

        platform::InstanceLock instance("KESTA TEST");
        QVERIFY(!instance.tryAcquire());
        QCOMPARE(instance.error(), std::string());
        QCOMPARE(files(), before);

        // Once the runner has gone (its marker with it), the start goes on.
        runner.unlock();
        QVERIFY(instance.tryAcquire());
        instance.release();
    }

    // A lock that cannot be taken comes with the advice that fits its cause:
    // free space for a full disk, the folder's owner and permissions for a
    // permission fault, another folder only where this one cannot serve.
    void theAdviceFitsTheCause_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("says");
        QTest::newRow("no space left") << int(ENOSPC) << "Free some space in /run/user/77.";
        QTest::newRow("file too large") << int(EFBIG) << "Free some space in /run/user/77.";
        QTest::newRow("permission denied") << int(EACCES) << "Check that /run/user/77 and the files in it are yours";
        QTest::newRow("operation not permitted") << int(EPERM) << "Check that /run/user/77 and the files in it are yours";
        QTest::newRow("read-only file system") << int(EROFS) << "set XDG_RUNTIME_DIR to a folder of your own that can";
        QTest::newRow("input/output error") << int(EIO) << "";
    }

    void theAdviceFitsTheCause()
    {
        QFETCH(int, error);
        QFETCH(QString, says);
        const QString advice = QString::fromStdString(platform::lockFaultAdvice(error, "/run/user/77"));
        if (says.isEmpty()) {
            QCOMPARE(advice, QString());
            return;
        }
        QVERIFY2(advice.contains(says), qPrintable(advice));
        if (error != EROFS)
            QVERIFY2(!advice.contains(QLatin1String("XDG_RUNTIME_DIR")), qPrintable(advice));
    }

    // Without a private runtime folder (the one named is open to others, the
    // fallback in the temp folder too) the advice is to name one.
    void withoutAPrivateFolderTheAdviceIsToNameOne()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const auto open = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(shared.path(), open));
        const QString fallback =
            shared.path() + QStringLiteral("/kesta-") + QString::number(QFileInfo(shared.path()).ownerId());
        QVERIFY(QDir().mkdir(fallback));
        QVERIFY(QFile::setPermissions(fallback, open));
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", shared.path().toLocal8Bit());
        qputenv("TMPDIR", shared.path().toLocal8Bit());
        platform::InstanceLock lock("KESTA TEST");
        const bool taken = lock.tryAcquire();
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QVERIFY(!taken);
        QVERIFY2(lock.error().find("no private runtime folder") != std::string::npos, lock.error().c_str());
        QCOMPARE(lock.advice(), std::string("Set XDG_RUNTIME_DIR to a folder of your own."));
    }
};

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "test_instancelock.moc"
