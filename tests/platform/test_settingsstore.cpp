// The per-user settings file: a write the disk cuts short (a file-size limit
// in a child process) keeps the old file whole and is reported; a write that
// fits keeps every value.
#include "platform/settingsstore.h"

#include "limitedsave.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Each function can run in two roles: normally as the parent, and in the failing-write case as a
// child started again under a file-size limit, which is told apart by LimitedSaveTarget() being
// non-empty.
class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir config;

private slots:
    // Only the parent points the per-user configuration at the temporary folder; a child leaves
    // the variable as it finds it, so both processes work on the same settings file.
    void initTestCase()
    {
        QVERIFY(config.isValid());
        // A child writes into the folder of the parent that started it.
        if (kesta::testsupport::LimitedSaveTarget().isEmpty())
            qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }

    void everyValueStays()
    {
        platform::SettingsStore store("KESTA_STORE_TEST");
        QVERIFY(store.setValue("MSComm", "CommPort", "3"));
        QVERIFY(store.setValue("MSComm", "Baudrate", "38400"));
        QVERIFY(store.setValue("", "TVtype", "4"));
        // Writing CommPort a second time must replace the 3, not add a second entry; the read-back
        // below expects 5.
        QVERIFY(store.setValue("MSComm", "CommPort", "5"));
        // A second store under the same name must see every value, including the one with an empty
        // section name.
        const platform::SettingsStore again("KESTA_STORE_TEST");
        QCOMPARE(again.value("MSComm", "CommPort", "-"), std::string("5"));
        QCOMPARE(again.value("MSComm", "Baudrate", "-"), std::string("38400"));
        QCOMPARE(again.value("", "TVtype", "-"), std::string("4"));
        // Only the ini file may remain in the folder; a temporary file left behind by a save would
        // lengthen this list.
        QCOMPARE(kesta::testsupport::FolderNames(QFileInfo(QString::fromStdString(again.fileName())).path()),
                 QStringList{QStringLiteral("KESTA_STORE_TEST.ini")});
    }

    void writeFailingPartWayKeepsTheOldFile()
    {
        using namespace kesta::testsupport;
        // In the child, a single save runs under the size limit, and its result goes back to the
        // parent as text.
        if (!LimitedSaveTarget().isEmpty()) {
            platform::SettingsStore store("KESTA_STORE_LIMITED");
            const bool ok = store.setValue("MSComm", "Baudrate", "38400");
            ReportFromChild(ok ? QStringLiteral("saved") : QStringLiteral("not saved"));
            return;
        }
        platform::SettingsStore store("KESTA_STORE_LIMITED");
        // Two values make the old file larger than 20 bytes, so a write that is cut short has
        // something to lose.
        QVERIFY(store.setValue("MSComm", "CommPort", "3"));
        QVERIFY(store.setValue("Function", "TVtype", "4"));
        const QString path = QString::fromStdString(store.fileName());
        const QByteArray old = FileBytes(path);
        QVERIFY(old.size() > 20);
        const QStringList before = FolderNames(QFileInfo(path).path());

        // Runs this same test function again in a child process, with path as its limited target.
        const LimitedSaveRun run = RunLimitedSave({QStringLiteral("writeFailingPartWayKeepsTheOldFile")}, path);
        QVERIFY2(run.finished, qPrintable(run.output));
        // After the child's cut-short save, the file's bytes and the folder listing must both be
        // exactly as before.
        QCOMPARE(FileBytes(path), old);
        QCOMPARE(FolderNames(QFileInfo(path).path()), before);
        // The store must also report the failure rather than claim the value was saved.
        QCOMPARE(run.reported, QStringLiteral("not saved"));
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "test_settingsstore.moc"
