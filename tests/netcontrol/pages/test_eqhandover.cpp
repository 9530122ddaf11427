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

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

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

        // The watch names the page's receiver to the tool.
        Form7->Timer2Timer();
        Form7->Timer2Timer();
        QTRY_COMPARE(posted.size(), size_t(2));
        QCOMPARE(posted[0].message, 0x8750u);
        QCOMPARE(posted[0].wParam, 0LL);
        QCOMPARE(posted[0].lParam, 17LL);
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
