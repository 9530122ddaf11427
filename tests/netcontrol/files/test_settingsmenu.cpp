// The main screen's "Save " and "Load" against the simulator: the file the
// menu writes, the refusal of a bad file with nothing on the line, and a
// load of what was saved.
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/program.h"
#include "tests/netcontrol/simline.h"
#include "tests/netcontrol/rescan.h"

#include "limitedsave.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class SettingsMenu : public QObject {
    Q_OBJECT
    QTemporaryDir m_config, m_files;
    std::unique_ptr<SimLine> m_line;
    sim::Simulator *m_sim = nullptr;
    QStringList m_messages;
    QString m_answer; // the file the next file dialog picks; empty: cancel
    bool m_boxExpected = false; // a test answers the next question itself
    bool m_replace = false; // answer "replace it?" with Yes

    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (std::string s : SimLine::sent(*m_sim)) {
            if (!s.empty() && s.back() == '\r')
                s.pop_back();
            out.push_back(s);
        }
        return out;
    }

    // Answers every file dialog that opens with m_answer. A question no test
    // waits for (a reply lost on a loaded machine) is noted and cancelled, so
    // the test fails at once instead of waiting for its time-out.
    void AnswerFileDialogs()
    {
        auto *t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && !m_boxExpected) {
                m_messages << QStringLiteral("unexpected question: ") + box->text();
                if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
                    cancel->click();
                else
                    box->reject();
            }
            if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                if (m_answer.isEmpty()) {
                    d->reject();
                } else {
                    // As a user who answers "replace it?" with yes.
                    if (m_replace)
                        d->setOption(QFileDialog::DontConfirmOverwrite);
                    d->selectFile(m_answer);
                    static_cast<QDialog *>(d)->accept();
                }
            }
        });
        t->start(5);
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Save, answering the question about receivers that cannot be saved with
    // "Save the Others"; the question's text.
    QString SaveAnsweringSaveTheOthers()
    {
        QString question;
        QTimer t;
        connect(&t, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                question = box->text();
                if (auto *others = box->findChild<QPushButton *>(QStringLiteral("SaveOthers")))
                    others->click();
            }
        });
        t.start(5);
        Form1->Save1Click();
        t.stop();
        m_boxExpected = false;
        return question;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        Dialogs().message = [this](const QString &t) { m_messages << t; };
        Dialogs().askQuit = [] { return true; };
        m_line = std::make_unique<SimLine>();
        m_sim = &m_line->add(TwoFamilyBank(), "COM3");
        m_sim->setTurnaroundMs(1);
        Form4 = new TForm4();
        Form5 = new TForm5();
        Form6 = new TForm6();
        Form1 = new TForm1();
        // Discovery stops once it has passed the second receiver.
        auto *skip = new QTimer(this);
        connect(skip, &QTimer::timeout, this, [skip] {
            if (ScanRunning && Form4->ProgressBar1->value() >= 17) {
                QMouseEvent e(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(Form4->Label2, &e);
                skip->stop();
            }
        });
        skip->start(2);
        Form1->FormCreate();
        Form1->show();
        QVERIFY(RescanUntilTheTableHolds(2, [skip] { skip->start(2); }));
        AnswerFileDialogs();
    }

    // A receiver a test silenced answers again in the next, whatever way
    // the test ended.
    void cleanup() { m_sim->clearFaults(); }

    void saveWritesOneLinePerReceiver()
    {
        m_answer = m_files.filePath(QStringLiteral("show.kvn"));
        m_sim->clearLog();
        Form1->Save1Click();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        const QByteArray bytes = ReadFile(m_answer);
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last LF
        QVERIFY(lines[0].startsWith("K26,03,VOCAL1,"));
        QCOMPARE(lines[0].size(), 28); // 27 characters and the CR
        QVERIFY(lines[1].startsWith("M4b,17,PASTOR,"));
        QCOMPARE(lines[1].size(), 33);
        QVERIFY(bytes.endsWith("\r\n"));
        const std::vector<std::string> sent = Sent();
        QCOMPARE(sent.size(), size_t(5));
        QCOMPARE(sent[1], std::string("%03B"));
        QCOMPARE(sent[4], std::string("%17G"));
        QVERIFY(Form1->Timer1->isActive());
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    // A save the disk cuts short (a file-size limit in a child process): the
    // old file stays whole and the user is told it was not saved.
    void saveFailingPartWayKeepsTheOldFile()
    {
        using namespace kesta::testsupport;
        const QString target = LimitedSaveTarget();
        if (!target.isEmpty()) {
            m_answer = target;
            m_replace = true;
            m_messages.clear();
            Form1->Save1Click();
            ReportFromChild(m_messages.join(QLatin1Char(' ')));
            return;
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("show.kvn"));
        const QByteArray old = "K26,03,VOCAL1,0,0,0,0,0,00\r\n";
        WriteBytes(path, old);
        const LimitedSaveRun run = RunLimitedSave({QStringLiteral("saveFailingPartWayKeepsTheOldFile")}, path);
        QVERIFY2(run.finished, qPrintable(run.output));
        QCOMPARE(FileBytes(path), old);
        QCOMPARE(FolderNames(folder.path()), QStringList{QStringLiteral("show.kvn")});
        QVERIFY2(run.reported.contains(QStringLiteral("was not saved")), qPrintable(run.output));
    }

    void cancelledSaveWritesNothing()
    {
        const QString before = m_files.filePath(QStringLiteral("show.kvn"));
        const QByteArray old = ReadFile(before);
        m_answer.clear();
        Form1->Save1Click();
        QCOMPARE(ReadFile(before), old);
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    void silentReceiverIsNamedAndNothingWritten()
    {
        m_boxExpected = true;
        const QString path = m_files.filePath(QStringLiteral("show.kvn"));
        const QByteArray old = ReadFile(path);
        m_answer = m_files.filePath(QStringLiteral("never.kvn"));
        // Silent until the fault is removed, however long a busy machine
        // takes over the save.
        const int silent = m_sim->addFault(sim::Fault::silent(17));
        QString question;
        QTimer t;
        connect(&t, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(QMessageBox::Cancel)->click();
            }
        });
        t.start(5);
        Form1->Save1Click();
        t.stop();
        m_boxExpected = false;
        QVERIFY2(question.contains(QStringLiteral("Receiver 17 (slot 2): no squelch reply")), qPrintable(question));
        QVERIFY(!QFile::exists(m_answer));
        QCOMPARE(ReadFile(path), old);
        Form1->Timer1->stop();
        Form1->Timer2->stop();
        m_sim->removeFault(silent); // the receiver answers again
    }

    void savingTheOthersLeavesOnlyTheSilentReceiverOut()
    {
        m_boxExpected = true;
        m_answer = m_files.filePath(QStringLiteral("others.kvn"));
        const int silent = m_sim->addFault(sim::Fault::silent(17));
        const QString question = SaveAnsweringSaveTheOthers();
        QVERIFY2(question.contains(QStringLiteral("Receiver 17 (slot 2)")), qPrintable(question));
        const QList<QByteArray> lines = ReadFile(m_answer).split('\n');
        QCOMPARE(lines.size(), 2); // the K26 line and the empty rest
        QVERIFY(lines[0].startsWith("K26,03,VOCAL1,"));
        QVERIFY(Form1->Timer1->isActive());
        Form1->Timer1->stop();
        Form1->Timer2->stop();
        m_sim->removeFault(silent); // the receiver answers again
    }

    void badFileIsRefusedWithNothingSent()
    {
        const QString path = m_files.filePath(QStringLiteral("bad.kvn"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("K26,03,VOCAL1,1,1,7E14,05,0\r\nM4b,17,PA#TOR,1,1,7E90,03,3,1,03\r\n");
        }
        m_answer = path;
        m_messages.clear();
        m_sim->clearLog();
        Form1->Load1Click();
        QVERIFY(Sent().empty());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("Line 2: name")), qPrintable(m_messages[0]));
        QVERIFY(Form1->Timer1->isActive());
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    void loadSendsTheSavedSettings()
    {
        m_sim->updateReceiver(3, [](sim::Receiver &rx) { rx.name = "OTHER "; });
        m_answer = m_files.filePath(QStringLiteral("show.kvn"));
        m_messages.clear();
        m_sim->clearLog();
        Form1->Load1Click();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // The receivers' ranges are read before anything is sent.
        std::vector<std::string> sent;
        for (const std::string &s : Sent())
            if (s.rfind("#", 0) == 0)
                sent.push_back(s);
        QVERIFY(Sent().front().rfind("%03F", 0) == 0);
        QVERIFY(sent.size() >= 8);
        QVERIFY(sent[0].rfind("#03F", 0) == 0);
        QVERIFY(sent[2] == "#03CVOCAL1");
        QCOMPARE(sent.back(), std::string("#17Q0"));
        QCOMPARE(m_sim->receiver(3)->name, std::string("VOCAL1"));
        QCOMPARE(Table().ReceiverCount, 2);
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    // Lines for receivers that are not on this line (a file from another
    // installation): nothing is sent, and the message names every line.
    void loadOfAForeignFileSaysWhyNothingWasSent()
    {
        const QString path = m_files.filePath(QStringLiteral("foreign.kvn"));
        kesta::testsupport::WriteBytes(path, "K26,05,VOCAL1,1,1,7E14,05,0\r\nM4b,03,PASTOR,1,1,7E90,03,3,1,03\r\n");
        m_answer = path;
        m_messages.clear();
        m_sim->clearLog();
        Form1->Load1Click();
        QVERIFY(Sent().empty());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("was not loaded; no setting was sent")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(QStringLiteral("Line 1 was skipped: no K26 receiver at address 05")),
                 qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(QStringLiteral("Line 2 was skipped: no M4b receiver at address 03")),
                 qPrintable(m_messages[0]));
        QVERIFY(Form1->Timer1->isActive());
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    // A receiver switched off during a load: it is asked once, sent nothing,
    // and named; the other receiver gets its line.
    void loadNamesTheSilentReceiverAndSendsItNothing()
    {
        m_answer = m_files.filePath(QStringLiteral("show.kvn"));
        m_sim->updateReceiver(3, [](sim::Receiver &rx) { rx.name = "OTHER "; });
        m_messages.clear();
        m_sim->clearLog();
        const int silent = m_sim->addFault(sim::Fault::silent(17));
        Form1->Load1Click();
        int to17 = 0;
        for (const std::string &s : Sent())
            to17 += s.compare(1, 2, "17") == 0;
        QCOMPARE(to17, 1);
        QCOMPARE(m_sim->receiver(3)->name, std::string("VOCAL1"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("was loaded, with these exceptions")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(
                     QStringLiteral("Receiver 17 (slot 2) did not answer the squelch query; no setting was sent to it.")),
                 qPrintable(m_messages[0]));
        Form1->Timer1->stop();
        Form1->Timer2->stop();
        m_sim->removeFault(silent); // the receiver answers again
    }

    // "Save the Others" when no receiver answered: no file, and a message
    // that says so.
    void savingTheOthersWhenNoneAnsweredSaysNothingWasSaved()
    {
        m_boxExpected = true;
        m_answer = m_files.filePath(QStringLiteral("nobody.kvn"));
        m_messages.clear();
        const int silent03 = m_sim->addFault(sim::Fault::silent(3));
        const int silent17 = m_sim->addFault(sim::Fault::silent(17));
        SaveAnsweringSaveTheOthers();
        QVERIFY(!QFile::exists(m_answer));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("Nothing was saved")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(QStringLiteral("Receiver 03 (slot 1): no squelch reply")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(QStringLiteral("Receiver 17 (slot 2): no squelch reply")), qPrintable(m_messages[0]));
        QVERIFY(Form1->Timer1->isActive());
        Form1->Timer1->stop();
        Form1->Timer2->stop();
        m_sim->removeFault(silent03); // the receivers answer again
        m_sim->removeFault(silent17);
    }

    // The closing message's heading says whether the load changed anything:
    // settings sent that no receiver took leave the file "not loaded".
    void loadHeadingSaysWhetherAnythingWasTaken_data()
    {
        QTest::addColumn<int>("silentAddress"); // 0: every receiver
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("no receiver took anything")
            << 0 << "was not loaded; no receiver took any of its settings."
            << QStringList {"Receiver 03 (slot 1) did not answer the squelch command; nothing more was sent to it.",
                            "Receiver 17 (slot 2) did not answer the squelch command; nothing more was sent to it."};
        QTest::newRow("one receiver took its line")
            << 17 << "was loaded, with these exceptions:"
            << QStringList {"Receiver 17 (slot 2) did not answer the squelch command; nothing more was sent to it."};
    }
    void loadHeadingSaysWhetherAnythingWasTaken()
    {
        QFETCH(int, silentAddress);
        QFETCH(QString, heading);
        QFETCH(QStringList, named);
        m_answer = m_files.filePath(QStringLiteral("show.kvn"));
        QVERIFY(QFile::exists(m_answer));
        m_messages.clear();
        const int fault = m_sim->addFault(sim::Fault::silent(silentAddress, "#F"));
        Form1->Load1Click();
        m_sim->removeFault(fault);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(m_answer + ' ' + heading + '\n'), qPrintable(m_messages[0]));
        for (const QString &n : named)
            QVERIFY2(m_messages[0].contains(n), qPrintable(m_messages[0]));
        QVERIFY(Form1->Timer1->isActive());
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    // The line lost before a load: no query went out, and the message says
    // the file was not loaded and that nothing could be written, not that the
    // receivers did not answer. (Last: the line stays lost.)
    void loadOnALostLineSaysNothingCouldBeWritten()
    {
        m_answer = m_files.filePath(QStringLiteral("show.kvn"));
        m_messages.clear();
        m_sim->hangUp();
        m_sim->clearLog();
        Form1->Load1Click();
        QVERIFY(Sent().empty());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(m_answer + " was not loaded; no setting was sent.\n"),
                 qPrintable(m_messages[0]));
        for (const char *a : {"03 (slot 1)", "17 (slot 2)"})
            QVERIFY2(m_messages[0].contains(QStringLiteral("Receiver %1: its squelch query could not "
                                                           "be written; no setting was sent to it.")
                                                .arg(a)),
                     qPrintable(m_messages[0]));
        QVERIFY(!m_messages[0].contains(QStringLiteral("did not answer")));
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    // A save on the lost line: the question names the queries that could
    // not be written, not replies the receivers left out, and "Save the
    // Others" writes no file. (Last: the line stays lost.)
    void saveOnALostLineSaysWhatCouldNotBeWrittenAndWritesNoFile()
    {
        m_sim->hangUp();
        m_boxExpected = true;
        m_answer = m_files.filePath(QStringLiteral("lost.kvn"));
        m_messages.clear();
        const QString question = SaveAnsweringSaveTheOthers();
        QVERIFY(!QFile::exists(m_answer));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("Nothing was saved")), qPrintable(m_messages[0]));
        for (const QString &text : {question, m_messages[0]}) {
            for (const char *a : {"03 (slot 1)", "17 (slot 2)"})
                QVERIFY2(text.contains(QStringLiteral("Receiver %1: its squelch query could not be written").arg(a)),
                         qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("reply")), qPrintable(text));
        }
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    void cleanupTestCase()
    {
        delete Form1;
        delete Form4;
        delete Form5;
        delete Form6;
        m_line.reset();
    }
};

QTEST_MAIN(SettingsMenu)
#include "test_settingsmenu.moc"
