// Lumorin's project, group-slot and export commands, driven headless through
// the window: what they write, what a bad file leaves untouched, and where a
// user reaches them.
#include "eqtool/mainwindow.h"

#include "eqtool/eqcore/exports.h"

#include "limitedsave.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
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
    // Saves the window's project as `name` and loads it back, as a project
    // and into slot EQ3: what the window saves must load again.
    void savesAndLoadsBack(const QString &name)
    {
        const QString again = file(name);
        form->SaveProjectFile(again);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(again));
        form->LoadProjectFile(again);
        QVERIFY2(form->statusText().startsWith(QStringLiteral("File:%1 Loaded").arg(again)), qPrintable(form->statusText()));
        form->LoadGroupSlotFile(3, again);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Loaded into EQ3\n").arg(again));
    }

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

    // A group of ordinary projects (rows a user sets: shelves, peaks, cuts
    // and boosts within the rows' limits whose coefficients fit the
    // receiver) writes its PIC file word for word as it always has.
    void anOrdinaryGroupWritesItsPicFileAsBefore()
    {
        const QString rows[2][6][3] = {
            {{"0.06", "0", "6"}, {"0.2", "1", "-4"}, {"0.8", "2.5", "3.5"},
             {"2.4", "4", "-8"}, {"6", "1.41", "5"}, {"15", "200", "9"}},
            {{"0.1", "0", "-6"}, {"0.5", "0.7", "2"}, {"1.2", "8", "-12"},
             {"3", "1", "4.25"}, {"9", "3", "-3"}, {"12", "200", "-10"}},
        };
        QLineEdit *edits[6][3] = {{form->Edit6, form->Edit7, form->Edit8},    {form->Edit9, form->Edit10, form->Edit11},
                                  {form->Edit12, form->Edit13, form->Edit14}, {form->Edit15, form->Edit16, form->Edit17},
                                  {form->Edit18, form->Edit19, form->Edit20}, {form->Edit21, form->Edit22, form->Edit23}};
        QString projects[2];
        for (int p = 0; p < 2; ++p) {
            for (int r = 0; r < 6; ++r)
                for (int k = 0; k < 3; ++k)
                    edits[r][k]->setText(rows[p][r][k]);
            QTest::keyClick(form->Edit6, Qt::Key_Return);
            projects[p] = file(QStringLiteral("ordinary%1.prj").arg(p));
            form->SaveProjectFile(projects[p]);
            QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(projects[p]));
        }
        for (int s = 0; s < eqcore::kGroupSlots; ++s)
            form->LoadGroupSlotFile(s, projects[s % 3 == 0 ? 1 : 0]);
        const QString pic = file(QStringLiteral("ordinary.log"));
        form->SavePicFile(pic);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(pic));
        QCOMPARE(FileBytes(pic), FileBytes(QStringLiteral(EQ_TEST_DATA_DIR "/ordinary_group.log")));
    }

    // Row 5 at the rows' limits (6 kHz, Q 200: a high shelf, gain 20 dB)
    // has b0 6.61 and b1 -10.58, beyond the receiver's word. A group that
    // holds it gets no PIC file, as it gets no download: the old file stays
    // and the status line names the slot and the section, at the default
    // width too.
    void aPicFileIsRefusedForASectionBeyondTheWord()
    {
        const QString fine = file(QStringLiteral("fine-slot.prj"));
        form->SaveProjectFile(fine);
        form->Edit18->setText(QStringLiteral("6"));
        form->Edit19->setText(QStringLiteral("200"));
        form->Edit20->setText(QStringLiteral("20"));
        QTest::keyClick(form->Edit20, Qt::Key_Return);
        const QString loud = file(QStringLiteral("loud-slot.prj"));
        form->SaveProjectFile(loud);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(loud));
        for (int s = 0; s < eqcore::kGroupSlots; ++s)
            form->LoadGroupSlotFile(s, s == 7 ? loud : fine);

        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString pic = out.filePath(QString(60, QLatin1Char('p')) + QStringLiteral(".log"));
        WriteBytes(pic, "the old file\n");
        const eqcore::ProjectGroup before = form->projectGroup;
        form->SavePicFile(pic);
        const QString status = form->statusText();
        QVERIFY2(status.startsWith(QStringLiteral("File:%1 Save Failed  !!! EQ7 section 30 (fc 6000 Hz, bw 22050 Hz, "
                                                  "gain 20 dB) does not fit the receiver's range -4..4: b0 6.61")
                                       .arg(pic)),
                 qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral(". Nothing was written.\n")), qPrintable(status));
        QCOMPARE(FileBytes(pic), QByteArray("the old file\n"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QFileInfo(pic).fileName()});
        QVERIFY(form->projectGroup.groupWords == before.groupWords);
        const QString visible = form->statusVisibleText();
        QVERIFY2(visible.contains(QStringLiteral(" Save Failed  !!! EQ7 section 30 ")), qPrintable(visible));

        // The same slot from an ordinary project: the file is written.
        form->LoadGroupSlotFile(7, fine);
        form->SavePicFile(pic);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(pic));
        QCOMPARE(FileBytes(pic).count('\n'), 3200);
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
             QStringLiteral("File:%1 Loaded\n").arg(good)},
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

    // A target whose extension runs far past any level of a curve file (the
    // report's: its last point 6 dB below the one before, in 5 Hz steps, so
    // some -2160 dB at 22 kHz), saved as a project before and after a fit,
    // loads back as a project and into a group slot. Values that would
    // break the program are still refused with their line.
    void aSteepTargetsProjectLoadsBack()
    {
        QByteArray curve;
        for (int f = 20; f <= 20000; f += 5) {
            const double level = f == 20000 ? -3.0 : -11.5 + 14.5 * (f - 20) / 19975.0;
            curve += QByteArray::number(f) + ',' + QByteArray::number(level, 'f', 6) + '\n';
        }
        const QString target = file(QStringLiteral("steep.dat"));
        WriteBytes(target, curve);
        form->LoadTargetFile(target);
        QVERIFY(form->model.targetLoaded);
        QVERIFY(form->model.targetCurve[659] < -2000);
        const QString path = file(QStringLiteral("steep.prj"));
        for (const bool fitted : {false, true}) {
            const QString when = fitted ? QStringLiteral("after a fit: ") : QStringLiteral("before a fit: ");
            if (fitted) {
                form->model.fitSpeed = eqcore::FitSpeed::Fast;
                form->fit.runToEnd();
                QCOMPARE(form->model.autoTuneIndex, eqcore::kFittedSections);
            }
            form->SaveProjectFile(path);
            QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(path));
            const std::vector<double> residual = form->model.residualCurve;
            form->Reset1Click();
            form->LoadProjectFile(path);
            QVERIFY2(form->statusText().startsWith(QStringLiteral("File:%1 Loaded").arg(path)),
                     qPrintable(when + form->statusText()));
            QVERIFY(std::fabs(form->model.residualCurve[659] - residual[659]) < 1e-3);
            form->LoadGroupSlotFile(0, path);
            QCOMPARE(form->statusText(), QStringLiteral("File:%1 Loaded into EQ0\n").arg(path));
            QVERIFY(form->groupSlotItems[0]->isChecked());
        }

        // What would break the fit or the save: refused, the line named.
        QList<QByteArray> lines = FileBytes(path).split('\n');
        for (const QByteArray &value : {QByteArray("1e308"), QByteArray("nan")}) {
            QList<QByteArray> bad = lines;
            bad[5168 + 12] = value; // a target curve value
            const QString broken = file(QStringLiteral("broken.prj"));
            WriteBytes(broken, bad.join('\n'));
            form->LoadProjectFile(broken);
            QVERIFY2(form->statusText().startsWith(QStringLiteral("File:%1 Not Loaded  !!! line 5181: a value of the target curve").arg(broken)),
                     qPrintable(form->statusText()));
            form->LoadGroupSlotFile(1, broken);
            QVERIFY2(form->statusText().contains(QStringLiteral("Not Loaded  !!! line 5181: ")), qPrintable(form->statusText()));
            QVERIFY(!form->groupSlotItems[1]->isChecked());
        }
    }

    // Stored levels at the largest magnitude a load takes (far beyond what
    // curve files make) are drawn, exported, fitted and saved again without
    // a crash or a value that is not a number.
    void levelsAtTheLoadsLimitAreDrawnExportedAndSaved()
    {
        const QString plain = file(QStringLiteral("plain-limit.prj"));
        form->SaveProjectFile(plain);
        QList<QByteArray> lines = FileBytes(plain).split('\n');
        // The six level curves and the 32 responses, 660 lines each from 5168.
        for (int i = 5168; i < 9128 + 32 * 660; ++i)
            lines[i] = i < 5828 ? "1e300" : i < 6488 ? "-1e300" : i < 9128 ? "0" : "-1e300"; // target, source, sums, responses
        const QString limit = file(QStringLiteral("limit.prj"));
        WriteBytes(limit, lines.join('\n'));
        form->LoadProjectFile(limit);
        QVERIFY2(form->statusText().startsWith(QStringLiteral("File:%1 Loaded").arg(limit)), qPrintable(form->statusText()));
        form->RedrawCurves();
        const QString curve = file(QStringLiteral("limit.flt"));
        form->SaveCurveFile(curve, eqcore::TargetPlusEqExportCurve(form->model));
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(curve));
        QVERIFY(!FileBytes(curve).contains("nan") && !FileBytes(curve).contains("inf"));
        form->model.fitSpeed = eqcore::FitSpeed::Fast;
        form->model.autoTuneIndex = 0;
        form->fit.runToEnd();
        form->RedrawCurves();
        // The residual now adds up the loaded levels, beyond any one of them.
        double largest = 0;
        for (int i = 0; i < form->model.grid.gridCount; ++i)
            largest = std::max(largest, std::fabs(form->model.residualCurve[static_cast<std::size_t>(i)]));
        QVERIFY2(largest > 10 * eqcore::kMaxProjectLevelDb, qPrintable(QString::number(largest)));
        // What it saved from them loads back, its sums included.
        savesAndLoadsBack(QStringLiteral("limit-again.prj"));
    }

    // A section gain from some 3100 dB (to where the design gives up, past
    // 6000 dB) has finite coefficients but levels beyond a double: the fit
    // would fill the sums with inf. Such a project is refused at load, as a
    // project and as a slot, naming its line. The largest gain that loads
    // goes through every reader: the fit, the graphs, each export, a save
    // that loads back.
    void aSectionWhoseLevelsOverflowIsRefusedAtLoad()
    {
        const QString plain = file(QStringLiteral("plain-gain.prj"));
        form->SaveProjectFile(plain);
        QList<QByteArray> lines = FileBytes(plain).split('\n');
        const QString path = file(QStringLiteral("gain.prj"));
        for (const char *gain : {"3100", "5999", "-3300"}) {
            lines[30504 + 5] = gain; // section 5's gain
            WriteBytes(path, lines.join('\n'));
            const std::vector<double> target = form->model.targetCurve;
            const double gain5 = form->model.bank[5].filterGain;
            form->LoadProjectFile(path);
            QVERIFY2(form->statusText().startsWith(
                         QStringLiteral("File:%1 Not Loaded  !!! line 30510: section 5: the gain %2 dB gives levels beyond")
                             .arg(path, QLatin1String(gain))),
                     qPrintable(form->statusText()));
            QVERIFY(form->model.targetCurve == target);
            QCOMPARE(form->model.bank[5].filterGain, gain5);
            form->LoadGroupSlotFile(2, path);
            QVERIFY2(form->statusText().contains(QStringLiteral("Not Loaded  !!! line 30510: section 5: the gain")),
                     qPrintable(form->statusText()));
            QVERIFY(!form->groupSlotItems[2]->isChecked());
        }

        lines[30504 + 5] = "3000";
        WriteBytes(path, lines.join('\n'));
        form->LoadTargetFile(QStringLiteral(EQ_TEST_DATA_DIR "/condenser_target.dat"));
        form->LoadProjectFile(path);
        QVERIFY2(form->statusText().startsWith(QStringLiteral("File:%1 Loaded").arg(path)), qPrintable(form->statusText()));
        QCOMPARE(form->model.bank[5].filterGain, 3000.0);
        form->model.fitSpeed = eqcore::FitSpeed::Fast;
        form->model.autoTuneIndex = 0;
        form->fit.runToEnd();
        form->RedrawCurves();
        for (int i = 0; i < form->model.grid.gridCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            QVERIFY2(std::isfinite(form->model.eqTotal[k]) && std::isfinite(form->model.residualCurve[k]),
                     qPrintable(QString::number(i)));
        }
        const std::vector<std::pair<QString, std::vector<double>>> curves = {
            {QStringLiteral("target.flt"), eqcore::TargetExportCurve(form->model)},
            {QStringLiteral("target-eq.flt"), eqcore::TargetPlusEqExportCurve(form->model)},
            {QStringLiteral("manual.flt"), eqcore::ManualEqExportCurve(form->model)}};
        for (const auto &[name, curve] : curves) {
            form->SaveCurveFile(file(name), curve);
            QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(file(name)));
            QVERIFY(!FileBytes(file(name)).contains("inf") && !FileBytes(file(name)).contains("nan"));
        }
        form->SaveFilterListFile(file(QStringLiteral("list.prj")));
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Saved\n").arg(file(QStringLiteral("list.prj"))));
        savesAndLoadsBack(QStringLiteral("gain-again.prj"));
    }

    // Whatever the window holds, no export writes a value that is not a
    // finite number ("inf" reads back as no number): each says it failed
    // and names the value, and an old file stays as it was.
    void noExportWritesANumberThatIsNotFinite()
    {
        struct Case {
            const char *what;
            std::function<void()> spoil;
            std::function<void(const QString &)> save;
            QString says;
        };
        const std::vector<Case> cases {
            {"Save Target+ManualEQ", [&] { form->model.eqTotal[7] = INFINITY; },
             [&](const QString &p) { form->SaveCurveFile(p, eqcore::TargetPlusEqExportCurve(form->model)); },
             QStringLiteral("the level at 27 Hz (point 7) is not a finite number (INF)")},
            {"Save Target", [&] { form->model.targetCurve[3] = NAN; },
             [&](const QString &p) { form->SaveCurveFile(p, eqcore::TargetExportCurve(form->model)); },
             QStringLiteral("the level at 23 Hz (point 3) is not a finite number (NAN)")},
            {"Save Manual EQ", [&] { form->model.bank[28].filterResponse[659] = -INFINITY; },
             [&](const QString &p) { form->SaveCurveFile(p, eqcore::ManualEqExportCurve(form->model)); },
             QStringLiteral("the level at 22000 Hz (point 659) is not a finite number (-INF)")},
            {"Save Filter List", [&] { form->model.bank[4].filterGain = INFINITY; },
             [&](const QString &p) { form->SaveFilterListFile(p); },
             QStringLiteral("the gain of section 4 is not a finite number (INF)")},
        };
        for (const Case &c : cases) {
            form->Reset1Click();
            c.spoil();
            const QString path = file(QStringLiteral("spoilt.out"));
            WriteBytes(path, "the old file\n");
            c.save(path);
            QCOMPARE(form->statusText(),
                     QStringLiteral("File:%1 Save Failed  !!! %2. Nothing was written.\n").arg(path, c.says));
            QVERIFY2(FileBytes(path) == "the old file\n", c.what);
        }
    }

    // A slot whose file was refused is no longer ticked, and a project saved
    // then stores it empty: loaded later, it does not come back as taken
    // from the project with the sections of the file it held before.
    void aRefusedSlotFileLeavesNothingBehind()
    {
        const QString slotFile = file(QStringLiteral("mic.prj"));
        form->SaveProjectFile(slotFile);
        const QString broken = file(QStringLiteral("mic-cut.prj"));
        WriteBytes(broken, FileBytes(slotFile).left(5000));
        const QString bare = file(QStringLiteral("bare.prj"));
        form->SaveProjectFile(bare); // no slot ticked yet
        for (int s = 0; s < eqcore::kGroupSlots; ++s)
            form->LoadGroupSlotFile(s, slotFile);
        form->LoadGroupSlotFile(7, broken);
        QVERIFY(form->statusText().contains(QStringLiteral("Not Loaded")));
        QVERIFY(!form->groupSlotItems[7]->isChecked());

        const QString saved = file(QStringLiteral("nine.prj"));
        form->SaveProjectFile(saved);
        form->LoadProjectFile(bare);
        for (QAction *a : form->groupSlotItems)
            QVERIFY(!a->isChecked());
        form->LoadProjectFile(saved);
        QCOMPARE(form->statusText(),
                 QStringLiteral("File:%1 Loaded; group slots EQ0..EQ6, EQ8, EQ9 taken from it\n").arg(saved));
        for (int s = 0; s < eqcore::kGroupSlots; ++s)
            QCOMPARE(form->groupSlotItems[static_cast<std::size_t>(s)]->isChecked(), s != 7);
        QVERIFY(!eqcore::GroupSlotHoldsProject(form->projectGroup, 7));
        // Nothing of it goes out: the PIC file needs all ten slots.
        form->SavePicFile(file(QStringLiteral("nine.log")));
        QCOMPARE(form->statusText(), QStringLiteral("Projects not properly opened\n"));
    }

    // A project load says a slot was cleared only when its tick was taken
    // away; with no slot ever ticked it says only that the project loaded.
    void aLoadSaysClearedOnlyForTicksItTookAway()
    {
        const QString bare = file(QStringLiteral("plain.prj"));
        form->SaveProjectFile(bare);
        form->LoadProjectFile(bare);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Loaded\n").arg(bare));
        form->LoadGroupSlotFile(2, bare);
        form->LoadGroupSlotFile(5, bare);
        form->LoadProjectFile(bare);
        QCOMPARE(form->statusText(),
                 QStringLiteral("File:%1 Loaded; its group slots are empty, EQ2, EQ5 cleared: load them again\n").arg(bare));
        form->LoadProjectFile(bare);
        QCOMPARE(form->statusText(), QStringLiteral("File:%1 Loaded\n").arg(bare));
    }

    // At the window's default width, the status line shows the result of a
    // file command however long its path: the path is shortened in its
    // middle, never the result after it.
    void theResultShowsAtTheDefaultWidth()
    {
        const int width = form->width();
        QVERIFY2(width <= 640, qPrintable(QString::number(width)));
        auto padded = [&](const QString &name, int length) {
            QString p = dir.path() + QLatin1Char('/');
            p += QString(std::max(1, length - int(p.size()) - int(name.size())), QLatin1Char('d')) + name;
            return p;
        };
        auto fits = [&] {
            return form->statusSimpleText->fontMetrics().horizontalAdvance(form->statusVisibleText())
                <= form->statusSimpleText->contentsRect().width();
        };

        const QString longPath = padded(QStringLiteral(".prj"), 95);
        QCOMPARE(longPath.size(), 95);
        form->SaveProjectFile(longPath);
        const QString saved = form->statusVisibleText();
        QVERIFY2(saved.endsWith(QStringLiteral(" Saved")), qPrintable(saved));
        QVERIFY(fits());
        form->SaveProjectFile(longPath + QStringLiteral("/x.prj")); // under a file: cannot be made
        const QString failed = form->statusVisibleText();
        QVERIFY2(failed.contains(QStringLiteral(" Save Failed  !!! ")), qPrintable(failed));
        QVERIFY(fits());

        // Every other slot stored, every slot ticked before: the load names
        // what it took and what it cleared.
        const QString slotFile = file(QStringLiteral("s.prj"));
        form->SaveProjectFile(slotFile);
        const QString mixed = padded(QStringLiteral(".prj"), 40);
        {
            TForm1 maker;
            for (int s = 0; s < eqcore::kGroupSlots; s += 2)
                maker.LoadGroupSlotFile(s, slotFile);
            maker.SaveProjectFile(mixed);
        }
        for (int s = 0; s < eqcore::kGroupSlots; ++s)
            form->LoadGroupSlotFile(s, slotFile);
        form->LoadProjectFile(mixed);
        const QString loaded = form->statusVisibleText();
        QVERIFY2(loaded.endsWith(QStringLiteral(" Loaded; EQ1, EQ3, EQ5, EQ7, EQ9 cleared (empty in it), "
                                                "EQ0, EQ2, EQ4, EQ6, EQ8 taken from it")),
                 qPrintable(loaded));
        QVERIFY(fits());

        // A refusal shows that the file was not loaded and where.
        const QString cut = padded(QStringLiteral("-cut.prj"), 95);
        WriteBytes(cut, FileBytes(slotFile).left(6000));
        form->LoadProjectFile(cut);
        const QString refused = form->statusVisibleText();
        QVERIFY2(refused.contains(QStringLiteral(" Not Loaded  !!! line ")), qPrintable(refused));
        QVERIFY(fits());
        // A curve file's long name gives way to the reason after it.
        form->LoadTargetFile(dir.filePath(QString(95, QLatin1Char('t')) + QStringLiteral(".dat")));
        const QString curve = form->statusVisibleText();
        QVERIFY2(curve.startsWith(QStringLiteral("Target File:")) && curve.endsWith(QStringLiteral(" Open Failed  !!! ")),
                 qPrintable(curve));
        QVERIFY(fits());
        // A short text is shown whole.
        const QString shortPath = file(QStringLiteral("a.prj"));
        form->SaveProjectFile(shortPath);
        QCOMPARE(form->statusVisibleText(), QStringLiteral("File:%1 Saved").arg(shortPath));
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
