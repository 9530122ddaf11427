// The M4b page's "Microphone EQ" tab and the hand-over of the line to the
// EQ tool, with the real main screen and page against the simulator. A
// listener under the tool's caption in this process stands in for the tool.
#include "netcontrol/link/comlink.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/pages/detailpages.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/program.h"
#include "netcontrol/widgets/pagemessage.h"
#include "platform/messagechannel.h"
#include "platform/serialport.h"
#include "tests/netcontrol/simline.h"
#include "tests/netcontrol/rescan.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>

namespace {
// Red pixels of the curve in a picture.
int RedPixels(const QLabel *l)
{
    const QImage img = l->pixmap().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == QColor(Qt::red);
    return n;
}

bool Contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// How long the test waits for what the program, the stand-in tool and the
// simulated bank do, all starved on a busy machine: only a fault takes this
// long.
constexpr int WaitMs = 30000;

struct Posted {
    unsigned message;
    long long wParam, lParam;
};
} // namespace

class EqHandOver : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QTemporaryDir m_runtime; // this test's own socket folder
    std::unique_ptr<SimLine> m_line;
    sim::Simulator *m_sim = nullptr;
    QStringList m_messages;
    std::function<void()> m_showPage; // the page's own, while a test watches it

    std::vector<std::string> Sent() { return SimLine::sent(*m_sim); }

    // Opens the M4b receiver's page as the "..." button does.
    void OpenM4bPage()
    {
        Table().SelectedIndex = 2;
        Table().SelectedAddress = "17";
        Form1->BitBtn2Click();
        QVERIFY(Form7->isVisible());
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // The stand-in listens under the tool's caption: keep it apart from
        // other tests that run at the same time.
        qputenv("TMPDIR", m_runtime.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        Dialogs().message = [this](const QString &t) { m_messages << t; };
        Dialogs().askQuit = [] { return true; };
        pagemessage::SetSink([this](const QString &t) { m_messages << t; });
        m_line = std::make_unique<SimLine>();
        sim::Bank bank = TwoFamilyBank();
        bank.find(17)->eqMax = 9;
        bank.find(17)->eqPreset = 8;
        m_sim = &m_line->add(std::move(bank), "COM3");
        Form4 = new TForm4();
        Form5 = new TForm5();
        Form6 = new TForm6();
        Form1 = new TForm1();
        // The scan stops as soon as it has passed the bank.
        auto *skip = new QTimer(this);
        connect(skip, &QTimer::timeout, this, [skip] {
            if (ScanRunning && Form4->ProgressBar1->value() >= 17) {
                Form1->SkipScan();
                skip->stop();
            }
        });
        skip->start(2);
        Form1->FormCreate();
        Form1->show();
        QVERIFY(RescanUntilTheTableHolds(2, [skip] { skip->start(2); }));
        Form1->Timer1->stop();
        CreateDetailPages();
        QCOMPARE(Table().ReceiverCount, 2);
    }

    void init() { m_messages.clear(); }

    void presetTabShowsTheReceiversPresetAndSteps()
    {
        OpenM4bPage();
        Form7->Timer1->stop();
        QCOMPARE(Form7->StaticText23->text(), QString("08"));
        Form7->PageControl1->setCurrentWidget(Form7->TabSheet3);
        // EQ8.dat beside the program.
        QCOMPARE(Form7->StaticText90->text(), QString("KF1 Flat Reference"));
        QVERIFY(RedPixels(Form7->Image6) > 100);
        if (const QString dir = qEnvironmentVariable("KESTA_PAGE_SHOTS"); !dir.isEmpty())
            Form7->grab().save(dir + "/m4b_eq_tab.png");
        m_sim->clearLog();

        Form7->BitBtn15->click(); // 08 -> 09: the user slot, drawn flat
        QCOMPARE(Form7->StaticText23->text(), QString("09"));
        QCOMPARE(Form7->StaticText90->text(), QString("User Define"));
        for (double e : Form7->Eq.EqCurve)
            QCOMPARE(e, 0.0);
        Form7->BitBtn15->click(); // 09 -> 00
        QCOMPARE(Form7->StaticText23->text(), QString("00"));
        QCOMPARE(Form7->StaticText90->text(), QString("KD210 Dynamic Vocal"));
        Form7->BitBtn16->click(); // 00 -> 09
        QCOMPARE(Form7->StaticText23->text(), QString("09"));
        QCOMPARE(Sent(), (std::vector<std::string> {"#17G09\r", "#17G00\r", "#17G09\r"}));
        QCOMPARE(m_sim->receiver(17)->eqPreset, 9);
        QVERIFY(m_messages.isEmpty());

        // A preset whose file is not there: flat, the model kept, a message.
        QTemporaryDir empty;
        const QString folder = Form7->PresetFolder;
        Form7->PresetFolder = empty.path() + QLatin1Char('/');
        Form7->BitBtn16->click(); // 09 -> 08
        QCOMPARE(m_messages, QStringList {QStringLiteral("Can't Open File")});
        QCOMPARE(Form7->StaticText90->text(), QString("User Define"));
        for (double e : Form7->Eq.EqCurve)
            QCOMPARE(e, 0.0);
        Form7->PresetFolder = folder;
    }

    void handOverReleasesTheLineAndTakesItBack()
    {
        OpenM4bPage();
        Form7->Timer1->stop();
        platform::MessageListener tool;
        std::vector<Posted> posted;
        connect(&tool, &platform::MessageListener::messageReceived, this,
                [&](unsigned m, long long w, long long l) { posted.push_back({m, w, l}); });
        bool started = false;
        Form7->HandOver.startTool = [&] {
            started = true;
            return tool.listen(QStringLiteral("Lumorin.Net"));
        };

        Form7->BitBtn1->click();
        QVERIFY(started);
        QVERIFY(!Link().IsOpen());
        QVERIFY(!Form7->isVisible());
        QVERIFY(Form7->Timer2->isActive());
        QCOMPARE(Form7->Timer2->interval(), 500);
        // The port is free for the tool.
        {
            platform::SerialPort other;
            QVERIFY(other.open("COM3"));
        }

        // Every command of the main screen and the page stays off the line.
        m_sim->clearLog();
        Form1->Timer1Timer();
        Form1->Timer2Timer();
        Form1->BitBtn1Click();
        Form1->BitBtn2Click();
        Form1->AutoDetectReceivers1Click();
        Form1->Reconnect1Click();
        Form1->Save1Click();
        Form1->Load1Click();
        Form1->Exit1Click();
        QVERIFY(!Form1->FormCloseQuery());
        Form1->close();
        QVERIFY(Form1->isVisible());
        Form7->Timer1Timer();
        QVERIFY(!ScanRunning);
        QVERIFY(!Form7->isVisible());
        QVERIFY(!Link().IsOpen());

        // The watch names the page's receiver to the tool, at every tick:
        // the two made here and any of its running timer that a busy
        // machine lets fire while the test waits for them.
        Form7->Timer2Timer();
        Form7->Timer2Timer();
        QTRY_VERIFY_WITH_TIMEOUT(posted.size() >= 2, WaitMs);
        for (const Posted &p : posted) {
            QCOMPARE(p.message, 0x8750u);
            QCOMPARE(p.wParam, 0LL);
            QCOMPARE(p.lParam, 17LL);
        }
        QVERIFY(Sent().empty());

        // The tool's window goes: the port comes back and the page shows.
        tool.stop();
        Form7->Timer2Timer();
        QVERIFY(!Form7->Timer2->isActive());
        QVERIFY(Link().IsOpen());
        QVERIFY(Form7->isVisible());
        QVERIFY(m_messages.isEmpty());
        m_sim->clearLog();
        QVERIFY(Form7->Core.ReadLevels());
        Form7->close();
    }

    void toolThatDoesNotStartGivesTheLineBackAtOnce()
    {
        OpenM4bPage();
        Form7->Timer1->stop();
        Form7->HandOver.startTool = [] { return false; };
        Form7->BitBtn1->click();
        QVERIFY(Link().IsOpen());
        QVERIFY(Form7->isVisible());
        QVERIFY(!Form7->Timer2->isActive());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains("Lumorin"), qPrintable(m_messages[0]));
        Form7->close();
    }

    void toolWindowUnderAnotherCaptionIsNoTool()
    {
        OpenM4bPage();
        Form7->Timer1->stop();
        platform::MessageListener other;
        Form7->HandOver.startTool = [&] { return other.listen(QStringLiteral("Lumorin")); };
        Form7->BitBtn1->click();
        QVERIFY(!Link().IsOpen());
        Form7->Timer2Timer(); // the first tick finds no such window
        QVERIFY(Link().IsOpen());
        QVERIFY(Form7->isVisible());
        QVERIFY(!Form7->Timer2->isActive());
        Form7->close();
    }

    // The road a user travels: every timer running, a tool that needs some
    // hundred milliseconds before its window exists (or never opens one),
    // judged from the wire.
    void roundTripWithTimersRunningAndASlowTool_data()
    {
        QTest::addColumn<int>("listenAfterMs"); // -1: the window never opens
        QTest::addColumn<int>("processEndsAfterMs"); // -1: runs until the test ends it
        QTest::newRow("window after 700 ms") << 700 << -1;
        QTest::newRow("window after 1300 ms") << 1300 << -1;
        QTest::newRow("never a window, process runs on") << -1 << -1;
        QTest::newRow("never a window, process ends") << -1 << 1200;
    }
    void roundTripWithTimersRunningAndASlowTool()
    {
        QFETCH(int, listenAfterMs);
        QFETCH(int, processEndsAfterMs);
        OpenM4bPage();
        QVERIFY(Form7->Timer1->isActive());
        QCOMPARE(PollingEnabled, 0);
        Form1->Timer1->start();
        Form1->Timer2->start();
        QTRY_VERIFY2_WITH_TIMEOUT(!Sent().empty(), "the page polls its levels before the hand-over", WaitMs);

        platform::MessageListener tool;
        std::vector<Posted> posted;
        connect(&tool, &platform::MessageListener::messageReceived, this,
                [&](unsigned m, long long w, long long l) { posted.push_back({m, w, l}); });
        QElapsedTimer sinceStart;
        // When the program took the line back (showed the page again), on
        // the tool's clock, and what the line had got by then: judged from
        // that moment, not from when this test happened to look.
        qint64 backAtMs = -1;
        std::size_t sentBeforeBack = 0;
        m_showPage = Form7->HandOver.showPage;
        Form7->HandOver.showPage = [&] {
            backAtMs = sinceStart.elapsed();
            sentBeforeBack = Sent().size();
            m_showPage();
        };
        bool processRuns = false;
        Form7->HandOver.startupLimitMs = 2500;
        Form7->HandOver.toolProcessRunning = [&] {
            return processRuns && (processEndsAfterMs < 0 || sinceStart.elapsed() < processEndsAfterMs);
        };
        Form7->HandOver.startTool = [&] {
            processRuns = true;
            if (listenAfterMs >= 0)
                QTimer::singleShot(listenAfterMs, &tool, [&] { tool.listen(QStringLiteral("Lumorin.Net")); });
            return true;
        };
        Form7->PageControl1->setCurrentWidget(Form7->TabSheet3);
        m_messages.clear();
        // Started before the program's own start-up clock, so that a limit
        // it keeps is never passed on this one before it is on the program's.
        sinceStart.start();
        QTest::mouseClick(Form7->BitBtn1, Qt::LeftButton);
        m_sim->clearLog();
        QVERIFY(!Form7->isVisible());

        qint64 dueAtMs = 0; // from when the program should take the line back
        if (listenAfterMs >= 0) {
            // The tool comes up and works for a while: not one byte from
            // Kvt2Net, the tool told the page's address.
            QTRY_VERIFY_WITH_TIMEOUT(posted.size() >= 2, WaitMs);
            QTest::qWait(600);
            QCOMPARE(Sent(), std::vector<std::string> {});
            QVERIFY(!Form7->isVisible());
            QVERIFY(!Link().IsOpen());
            QCOMPARE(posted[0].message, 0x8750u);
            QCOMPARE(posted[0].lParam, 17LL);
            dueAtMs = sinceStart.elapsed();
            tool.stop();
            processRuns = false;
        } else {
            // Nothing opens: the line stays free for as long as the tool may
            // still be starting (its process runs, within the start-up limit).
            dueAtMs = processEndsAfterMs >= 0 ? processEndsAfterMs : Form7->HandOver.startupLimitMs;
        }
        // The port comes back, the page shows and polls its levels again:
        // not before the tool was done, nothing on the line before, and
        // within a few watch ticks of it.
        QTRY_VERIFY_WITH_TIMEOUT(Form7->isVisible() && Link().IsOpen(), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(Contains(Sent(), "%17N\r"), WaitMs);
        QVERIFY2(backAtMs >= dueAtMs, qPrintable(QStringLiteral("back after %1 ms, due at %2 ms").arg(backAtMs).arg(dueAtMs)));
        QCOMPARE(sentBeforeBack, std::size_t(0));
        QVERIFY2(backAtMs - dueAtMs < 3000, qPrintable(QStringLiteral("back after %1 ms, due at %2 ms").arg(backAtMs).arg(dueAtMs)));
        QVERIFY(Form7->Timer1->isActive());
        QCOMPARE(Form7->Timer1->interval(), 100);
        QVERIFY(!Form7->Timer2->isActive());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));

        // Closing the page gives the line back to the main poll over the
        // whole bank; nobody was marked offline meanwhile.
        Form7->close();
        m_sim->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(Contains(Sent(), "%03N\r") && Contains(Sent(), "%17N\r"), WaitMs);
        for (int s = 1; s <= Table().ReceiverCount; ++s)
            QCOMPARE(Table().RxOffline[static_cast<size_t>(s)], 0);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        Form1->Timer1->stop();
        Form1->Timer2->stop();
    }

    // A sweep or a recording that runs when "Lumorin" or a preset button is
    // pressed ends before the port closes or the preset goes out.
    void runningLoopEndsBeforeTheHandOverAndThePresetCommand_data()
    {
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<QString>("button");
        QTest::newRow("sweep, Lumorin") << true << "BitBtn1";
        QTest::newRow("recording, Lumorin") << false << "BitBtn1";
        QTest::newRow("sweep, next preset") << true << "BitBtn15";
        QTest::newRow("recording, previous preset") << false << "BitBtn16";
    }
    void runningLoopEndsBeforeTheHandOverAndThePresetCommand()
    {
        QFETCH(bool, sweep);
        QFETCH(QString, button);
        OpenM4bPage();
        platform::MessageListener tool;
        bool loopEndedFirst = false, toolStarted = false;
        Form7->HandOver.startTool = [&] {
            toolStarted = true;
            loopEndedFirst = !Form7->Spectrum->Running() && Form7->BitBtn8->isEnabled() && Form7->Edit1->isEnabled();
            return tool.listen(QStringLiteral("Lumorin.Net"));
        };
        auto *target = Form7->findChild<QPushButton *>(button);
        QVERIFY(target);
        // The press comes while the loop waits between two of its steps.
        bool pressed = false;
        size_t sentBeforePress = 0;
        QTimer::singleShot(400, this, [&] {
            sentBeforePress = Sent().size();
            Form7->PageControl1->setCurrentWidget(Form7->TabSheet3);
            target->click();
            pressed = true;
        });
        m_sim->clearLog();
        if (sweep) {
            Form7->RadioButton8->setChecked(true); // continuous: only the press ends it
            Form7->BitBtn4Click();
        } else {
            Form7->BitBtn8Click();
        }
        QVERIFY(pressed);
        QVERIFY(sentBeforePress > 0);
        if (button == "BitBtn1") {
            QTRY_VERIFY_WITH_TIMEOUT(toolStarted, WaitMs);
            QVERIFY(loopEndedFirst);
            QVERIFY(!Link().IsOpen());
            tool.stop();
            Form7->Timer2Timer();
            QVERIFY(Link().IsOpen());
        } else {
            // The preset command is the last thing on the line, after the
            // loop's last exchange.
            QTRY_VERIFY_WITH_TIMEOUT(!Sent().empty() && Sent().back().rfind("#17G", 0) == 0, WaitMs);
            QVERIFY(!Form7->Spectrum->Running());
            QVERIFY(Form7->BitBtn8->isEnabled());
        }
        QVERIFY2(m_messages.isEmpty() || m_messages == QStringList {QStringLiteral("Can't Open File")},
                 qPrintable(m_messages.join('\n')));
        Form7->RadioButton7->setChecked(true);
        Form7->close();
    }

    // The stand-ins above capture the test function's locals; none may be
    // called once it has returned (a watch tick of the next test would).
    void cleanup()
    {
        Form7->HandOver.startTool = [] { return false; };
        Form7->HandOver.toolProcessRunning = {};
        Form7->HandOver.startupLimitMs = EqToolHandOver::StartupLimitMs;
        if (m_showPage) {
            Form7->HandOver.showPage = m_showPage;
            m_showPage = {};
        }
    }

    void cleanupTestCase()
    {
        pagemessage::SetSink({});
        delete Form1;
        delete Form4;
        delete Form5;
        delete Form6;
        m_line.reset();
    }
};

QTEST_MAIN(EqHandOver)
#include "test_eqhandover.moc"
