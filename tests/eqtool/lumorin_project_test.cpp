// Lumorin's project, group-slot and export commands, driven headless through
// the window: what they write, what a bad file leaves untouched, and where a
// user reaches them.
#include "eqtool/mainwindow.h"

#include "eqtool/eqcore/exports.h"

#include "limitedsave.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

using kesta::testsupport::FileBytes;
using kesta::testsupport::WriteBytes;

} // namespace

class LumorinProjectTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    QString file(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qputenv("TMPDIR", dir.path().toLocal8Bit());
    }

    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void commandsAreWhereAUserReachesThem()
    {
        QVERIFY(form->TTTTyy1->isEnabled());
        QVERIFY(form->Save1->isEnabled());
        QStringList menus;
        for (QAction *a : form->menuBar()->actions())
            if (a->isVisible())
                menus << a->text();
        QCOMPARE(menus, (QStringList {"File", "Tool", "Group", "Export", "Help"}));
        QStringList group;
        for (QAction *a : form->Group1->actions())
            if (!a->isSeparator())
                group << a->text();
        QCOMPARE(group, (QStringList {"EQ0", "EQ1", "EQ2", "EQ3", "EQ4", "EQ5", "EQ6", "EQ7", "EQ8", "EQ9",
                                      "Generate PIC File", "Download"}));
        QVERIFY(form->GroupDownload1->isEnabled());
        QVERIFY(form->GeneratePicFile1->isEnabled());
    }

    void projectRoundTripThroughTheWindow()
    {
        const QString path = file(QStringLiteral("show.prj"));
        // Row 2 as a user types it: each edit confirmed with Enter.
        form->Edit9->setText(QStringLiteral("1.5"));
        QTest::keyClick(form->Edit9, Qt::Key_Return);
        form->Edit11->setText(QStringLiteral("3.50"));
        QTest::keyClick(form->Edit11, Qt::Key_Return);
        form->SaveProjectFile(path);
        const QByteArray saved = FileBytes(path);
        QVERIFY(!saved.isEmpty());
        QCOMPARE(saved.count('\n'), 30539);
        QVERIFY(saved.contains("\n1.500000\n"));
        QVERIFY(saved.contains("\n3.50\n"));

        form->Reset1Click();
        QCOMPARE(form->Edit9->text(), QStringLiteral("0.2"));
        form->LoadProjectFile(path);
        QCOMPARE(form->Edit37->text(), path);
        QCOMPARE(form->Edit9->text(), QStringLiteral("1.5"));
        QCOMPARE(form->Edit11->text(), QStringLiteral("3.5"));
        // Saving again writes the same file, the gain now as the number it
        // was read back as.
        form->SaveProjectFile(path);
        QByteArray expected = saved;
        expected.replace("\n3.50\n", "\n3.5\n");
        QCOMPARE(FileBytes(path), expected);
    }

    void truncatedProjectChangesNothing()
    {
        const QString good = file(QStringLiteral("good.prj"));
        form->Edit9->setText(QStringLiteral("1.5"));
        QTest::keyClick(form->Edit9, Qt::Key_Return);
        form->SaveProjectFile(good);
        const QByteArray bytes = FileBytes(good);
        const QString cut = file(QStringLiteral("cut.prj"));
        WriteBytes(cut, bytes.left(bytes.size() - 10));

        form->Reset1Click();
        const QString rowBefore = form->Edit9->text();
        const std::vector<double> target = form->model.targetCurve;
        form->LoadProjectFile(cut);
        QCOMPARE(form->Edit9->text(), rowBefore);
        QVERIFY(form->model.targetCurve == target);
        QVERIFY2(form->statusText().contains(QStringLiteral("Not Loaded")), qPrintable(form->statusText()));
        QVERIFY2(form->statusText().contains(QStringLiteral("line 30538")), qPrintable(form->statusText()));

        // A bad file in a group slot leaves the slot not loaded.
        form->LoadGroupSlotFile(3, good);
        QCOMPARE(form->groupPathEdits[3]->text(), good);
        QVERIFY(form->groupSlotItems[3]->isChecked());
        form->LoadGroupSlotFile(3, cut);
        QVERIFY(form->groupPathEdits[3]->text().isEmpty());
        QVERIFY(!form->groupSlotItems[3]->isChecked());
    }

    // A project whose values read as numbers but lie beyond the design is
    // refused before anything is applied: no error box, the window as it
    // was, the status line names the line.
    void projectBeyondTheDesignChangesNothing()
    {
        const QString good = file(QStringLiteral("fine.prj"));
        form->SaveProjectFile(good);
        QList<QByteArray> lines = FileBytes(good).split('\n');
        QCOMPARE(lines.size(), 30540); // the last is empty
        lines[30472 + 27] = "5e-324"; // section 27's bandwidth
        const QString bad = file(QStringLiteral("narrow.prj"));
        WriteBytes(bad, lines.join('\n'));

        form->LoadTargetFile(QStringLiteral(EQ_TEST_DATA_DIR "/condenser_target.dat"));
        form->Edit9->setText(QStringLiteral("1.5"));
        QTest::keyClick(form->Edit9, Qt::Key_Return);
        const QString target = form->Edit1->text();
        const std::vector<double> curve = form->model.targetCurve;
        const double fc27 = form->model.bank[27].filterFc;
        form->projectGroup.groupGain[4][4] = 1.25;

        int boxes = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                ++boxes;
                w->close();
            }
        });
        closer.start(10);
        form->LoadProjectFile(bad);
        QTest::qWait(50);
        QCOMPARE(boxes, 0);
        QVERIFY2(form->statusText().contains(QStringLiteral("Not Loaded  !!! line 30500: section 27: the bandwidth")),
                 qPrintable(form->statusText()));
        QCOMPARE(form->Edit1->text(), target);
        QCOMPARE(form->Edit9->text(), QStringLiteral("1.5"));
        QVERIFY(form->model.targetCurve == curve);
        QCOMPARE(form->model.bank[27].filterFc, fc27);
        QCOMPARE(form->projectGroup.groupGain[4][4], 1.25);
        QVERIFY(form->Timer2->isActive());

        // The same file in a group slot: refused, the slot not loaded.
        form->LoadGroupSlotFile(4, bad);
        QVERIFY(form->groupPathEdits[4]->text().isEmpty());
        QCOMPARE(form->projectGroup.groupGain[4][4], 1.25);
    }

    void picFileNeedsAllTenSlots()
    {
        const QString project = file(QStringLiteral("slot.prj"));
        form->SaveProjectFile(project);
        for (int s = 0; s < 9; ++s)
            form->LoadGroupSlotFile(s, project);
        // Nine slots: nothing is written, the status says why (no dialog).
        form->Button15Click();
        QCOMPARE(form->statusText(), QStringLiteral("Projects not properly opened\n"));
        form->Button4Click();
        QCOMPARE(form->statusText(), QStringLiteral("Projects not propriately opened\n"));

        form->LoadGroupSlotFile(9, project);
        const QString pic = file(QStringLiteral("group.log"));
        form->SavePicFile(pic);
        const QByteArray bytes = FileBytes(pic);
        QCOMPARE(bytes.count('\n'), 3200);
        // The preset sections are flat: the first word is 1.0.
        QVERIFY(bytes.startsWith("DW 0x0020\nDW 0x0000\n"));
        QCOMPARE(form->Edit36->text(), pic);
    }

    void exportsWriteTheirFormats()
    {
        const QString list = file(QStringLiteral("filters.prj"));
        form->SaveFilterListFile(list);
        QCOMPARE(FileBytes(list), QByteArray::fromStdString(eqcore::FormatFilterList(form->model.bank)));
        QCOMPARE(form->Edit25->text(), list);
        const QString curve = file(QStringLiteral("manual.flt"));
        form->SaveCurveFile(curve, eqcore::ManualEqExportCurve(form->model));
        QVERIFY(FileBytes(curve).startsWith("660\n 20.000000,"));
        // A file that cannot be written is reported; an old one stays.
        const QString tooLong = file(QString(246, QLatin1Char('c')) + QStringLiteral(".flt"));
        WriteBytes(tooLong, "old");
        form->SaveCurveFile(tooLong, eqcore::ManualEqExportCurve(form->model));
        QCOMPARE(FileBytes(tooLong), QByteArray("old"));
        QVERIFY2(form->statusText().contains(QStringLiteral("Save Failed")), qPrintable(form->statusText()));
    }

    // After a failure, a later command of the same kind that works replaces
    // the failure on the status line with its own result: a user never takes
    // a good save for a failed one. Shown again later (Reset), the line keeps
    // the last result, not an older failure.
    void theStatusLineTellsTheLastResult()
    {
        const QString good = file(QStringLiteral("last.prj"));
        form->SaveProjectFile(good);
        const QString cut = file(QStringLiteral("last-cut.prj"));
        WriteBytes(cut, FileBytes(good).left(1000));
        const QString nowhere = file(QStringLiteral("no-such-folder/x"));
        const QString target = QStringLiteral(EQ_TEST_DATA_DIR "/condenser_target.dat");
        const QString source = QStringLiteral(EQ_TEST_DATA_DIR "/dynamic_source.dat");

        struct Case {
            const char *what;
            std::function<void()> fail;
            std::function<void()> work;
            QString failed; // a part of the failure text
            QString worked; // the whole text after the success
        };
        const std::vector<Case> cases {
            {"project save", [&] { form->SaveProjectFile(nowhere + QStringLiteral(".prj")); },
             [&] { form->SaveProjectFile(good); }, QStringLiteral("Save Failed  !!! "),
             QStringLiteral("File:%1 Saved\n").arg(good)},
            {"project load", [&] { form->LoadProjectFile(cut); }, [&] { form->LoadProjectFile(good); },
             QStringLiteral("Not Loaded  !!! "),
             QStringLiteral("File:%1 Loaded; its group slots are empty, EQ0..EQ9 cleared: load them again\n").arg(good)},
            {"group slot", [&] { form->LoadGroupSlotFile(3, cut); }, [&] { form->LoadGroupSlotFile(3, good); },
             QStringLiteral("Not Loaded  !!! "), QStringLiteral("File:%1 Loaded into EQ3\n").arg(good)},
            {"curve export", [&] { form->SaveCurveFile(nowhere + QStringLiteral(".flt"), form->model.targetCurve); },
             [&] { form->SaveCurveFile(file(QStringLiteral("t.flt")), form->model.targetCurve); },
             QStringLiteral("Save Failed  !!! "), QStringLiteral("File:%1 Saved\n").arg(file(QStringLiteral("t.flt")))},
            {"filter list", [&] { form->SaveFilterListFile(nowhere + QStringLiteral(".prj")); },
             [&] { form->SaveFilterListFile(file(QStringLiteral("f.prj"))); }, QStringLiteral("Save Failed  !!! "),
             QStringLiteral("File:%1 Saved\n").arg(file(QStringLiteral("f.prj")))},
            {"target curve", [&] { form->LoadTargetFile(nowhere + QStringLiteral(".dat")); },
             [&] { form->LoadTargetFile(target); }, QStringLiteral("Target File:x Open Failed"), QString()},
            {"source curve", [&] { form->LoadSourceFile(nowhere + QStringLiteral(".dat")); },
             [&] { form->LoadSourceFile(source); }, QStringLiteral("Mic File:x Load Failed"), QString()},
        };
        for (const Case &c : cases) {
            c.fail();
            QVERIFY2(form->statusText().contains(c.failed), qPrintable(QString::fromLatin1(c.what) + ": " + form->statusText()));
            c.work();
            QVERIFY2(form->statusText() == c.worked, qPrintable(QString::fromLatin1(c.what) + ": " + form->statusText()));
            // A later command that shows the line again keeps it.
            form->Reset1Click();
            QVERIFY2(form->statusText() == c.worked, qPrintable(QString::fromLatin1(c.what) + ", after Reset: " + form->statusText()));
            form->LoadTargetFile(target); // the source needs a target
        }
    }

    // Every kind of file Lumorin saves, written where the disk runs out
    // part-way: the old file stays whole and the status says the save failed.
    void savesFailingPartWayKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"project", "pic", "filterlist", "curve"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void savesFailingPartWayKeepTheOldFile()
    {
        QFETCH(QString, kind);
        using namespace kesta::testsupport;
        const QString target = LimitedSaveTarget();
        if (!target.isEmpty()) {
            // The child: save as a user does, then say what the window said.
            if (kind == QLatin1String("project")) {
                form->SaveProjectFile(target);
            } else if (kind == QLatin1String("pic")) {
                const QString slot = QFileInfo(target).dir().filePath(QStringLiteral("slot.prj"));
                for (int s = 0; s < eqcore::kGroupSlots; ++s)
                    form->LoadGroupSlotFile(s, slot);
                form->SavePicFile(target);
            } else if (kind == QLatin1String("filterlist")) {
                form->SaveFilterListFile(target);
            } else {
                form->SaveCurveFile(target, eqcore::ManualEqExportCurve(form->model));
            }
            ReportFromChild(form->statusText());
            return;
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The group slots are filled from a project saved beforehand.
        form->SaveProjectFile(folder.filePath(QStringLiteral("slot.prj")));
        const QString path = folder.filePath(QStringLiteral("old.") + kind);
        const QByteArray old = "the old file, longer than the limit, stays whole\n";
        WriteBytes(path, old);
        const QStringList before = FolderNames(folder.path());

        const LimitedSaveRun run =
            RunLimitedSave({QStringLiteral("savesFailingPartWayKeepTheOldFile:") + kind}, path);
        QVERIFY2(run.finished, qPrintable(run.output));
        QCOMPARE(FileBytes(path), old);
        QCOMPARE(FolderNames(folder.path()), before);
        QVERIFY2(run.reported.contains(QStringLiteral("Save Failed")), qPrintable(run.output));
    }
};

QTEST_MAIN(LumorinProjectTest)
#include "lumorin_project_test.moc"
