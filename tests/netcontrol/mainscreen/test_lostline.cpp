// Kvt2Net with every timer running against the simulator, on the roads where
// the line goes away: a hang-up during the main poll, with a detail page
// open, and a port that does not open again after the EQ tool; and on a busy
// PC that holds the program up after every write to the line.
#include "netcontrol/link/comlink.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/panel.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/pages/detailpages.h"
#include "netcontrol/pages/k26page.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/program.h"
#include "netcontrol/widgets/pagemessage.h"
#include "platform/messagechannel.h"
#include "platform/serialport.h"
#include "sim/simulator.h"
#include "tests/netcontrol/rescan.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {
// How long the test waits for what the program and the simulated bank do,
// both starved on a busy machine: only a fault takes this long.
constexpr int WaitMs = 30000;

bool Contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Two receivers of each family at the lowest addresses, so that a rescan
// is short.
sim::Bank SmallBank()
{
    sim::Bank bank;
    bank.add(sim::makeReceiver(sim::Family::K26, 1, "1.20", "VOCAL1"));
    bank.add(sim::makeReceiver(sim::Family::M4b, 2, "2.03", "PASTOR"));
    bank.add(sim::makeReceiver(sim::Family::K26, 3, "1.15", "GUITAR"));
    bank.add(sim::makeReceiver(sim::Family::M4b, 4, "2.03", "CHOIR"));
    return bank;
}
} // namespace

class LostLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QTemporaryDir m_runtime; // this test's own socket folder
    QTemporaryDir m_comDir;
    std::unique_ptr<sim::Simulator> m_sim;
    QStringList m_messages;

    ReceiverPanel *P(int slot) { return Form1->Panels[size_t(slot)]; }
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto &e : m_sim->log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
    bool SentStatusPollTo(const std::string &address) const
    {
        return Contains(Sent(), "%" + address + "N\r");
    }
    long StatusPollsTo(const std::string &address) const
    {
        const auto lines = Sent();
        return std::count(lines.begin(), lines.end(), "%" + address + "N\r");
    }
    static bool WholeBankOffline()
    {
        for (int s = 1; s <= Table().ReceiverCount; ++s)
            if (Table().RxOffline[size_t(s)] != 1)
                return false;
        return true;
    }

    // A simulator with this bank answers on COM3 from now on; the one before
    // is gone.
    void NewLine(sim::Bank bank)
    {
        m_sim.reset();
        m_sim = std::make_unique<sim::Simulator>(std::move(bank));
        QVERIFY2(m_sim->start(m_comDir.path().toStdString(), "COM3"), m_sim->error().c_str());
    }
    // SKIP is pressed as soon as the scan has passed `address`.
    void SkipAfter(int address)
    {
        auto *t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [t, address] {
            if (ScanRunning && Form4->ProgressBar1->value() >= address) {
                Form1->SkipScan();
                t->stop();
                t->deleteLater();
            }
        });
        t->start(2);
    }
    // The small bank on a fresh line, found by Reconnect; the main poll runs.
    void ReconnectToSmallBank()
    {
        NewLine(SmallBank());
        SkipAfter(4);
        Form1->Reconnect1Click();
        QVERIFY(RescanUntilTheTableHolds(4, [this] { SkipAfter(4); }));
        QVERIFY(Link().IsOpen());
        QVERIFY(Form1->Timer1->isActive());
        QCOMPARE(PollingEnabled, 1);
        // Every receiver polled and shown online before the line goes.
        m_sim->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(SentStatusPollTo("01") && SentStatusPollTo("02") && SentStatusPollTo("03")
                                     && SentStatusPollTo("04"), WaitMs);
        for (int s = 1; s <= 4; ++s)
            QCOMPARE(Table().RxOffline[size_t(s)], 0);
        QVERIFY(!Form1->Timer2->isActive());
    }
    // Opens the page of a slot as the "..." button of its panel does.
    void OpenPage(int slot)
    {
        Table().SelectedIndex = slot;
        Table().SelectedAddress = Table().RxAddress[size_t(slot)];
        Form1->BitBtn2Click();
        QCOMPARE(PollingEnabled, 0);
    }
    // Every receiver offline as the main poll marks a silent one: blinking
    // name, bars at 0, buttons off.
    void ExpectWholeBankOffline()
    {
        const int count = Table().ReceiverCount;
        QVERIFY(count > 0);
        QTRY_VERIFY_WITH_TIMEOUT(WholeBankOffline(), WaitMs);
        QVERIFY(!Link().IsOpen());
        QVERIFY(Form1->Timer2->isActive());
        QVERIFY(Form1->Timer1->isActive());
        for (int s = 1; s <= count; ++s) {
            for (LevelBar *b : {P(s)->bar1, P(s)->bar2, P(s)->bar3})
                QCOMPARE(b->value(), 0);
            QVERIFY(!P(s)->speakerButton->isEnabled());
            QVERIFY(!P(s)->detailButton->isEnabled());
        }
        // The names blink red and silver on white.
        QTRY_VERIFY_WITH_TIMEOUT(P(1)->nameTextColour() == PanelColour::Red, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(P(1)->nameTextColour() == PanelColour::Silver, WaitMs);
        for (int s = 1; s <= count; ++s) {
            QVERIFY(P(s)->nameTextColour() == PanelColour::Red || P(s)->nameTextColour() == PanelColour::Silver);
            QCOMPARE(P(s)->nameBackground(), PanelColour::White);
        }
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // The stand-in for the EQ tool listens under the tool's caption:
        // keep it apart from other tests that run at the same time.
        qputenv("TMPDIR", m_runtime.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        qputenv("KESTA_COM_DIR", m_comDir.path().toLocal8Bit());
        Dialogs().message = [this](const QString &t) { m_messages << t; };
        Dialogs().askQuit = [] { return true; };
        pagemessage::SetSink([this](const QString &t) { m_messages << t; });
        Form4 = new TForm4();
        Form5 = new TForm5();
        Form6 = new TForm6();
    }

    void init() { m_messages.clear(); }

    void cleanup()
    {
        platform::SerialPort::setPauseAfterWriteMs(0);
        if (Form7) {
            Form7->HandOver.startTool = [] { return false; };
            Form7->HandOver.toolProcessRunning = {};
        }
    }

    // A PC so busy that the program runs again only 8 ms after each write,
    // when the receiver has long answered: the demo bank is found, polled and
    // its pages open all the same.
    void demoBankWithAPauseAfterEveryWrite()
    {
        NewLine(sim::Bank::fromFile(std::string(KESTA_SOURCE_DIR) + "/resources/demo.bank"));
        platform::SerialPort::setPauseAfterWriteMs(8);
        Form1 = new TForm1();
        SkipAfter(22);
        Form1->FormCreate();
        Form1->show();
        QVERIFY(RescanUntilTheTableHolds(4, [this] { SkipAfter(22); }));
        CreateDetailPages();
        const std::vector<std::string> addresses {"03", "05", "17", "22"};
        for (int s = 1; s <= 4; ++s) {
            const std::string &a = addresses[size_t(s) - 1];
            QCOMPARE(Table().RxAddress[size_t(s)], a);
            const QString name = QString::fromStdString(m_sim->receiver(std::stoi(a))->name).trimmed();
            const QString label = P(s)->nameLabel->text();
            QVERIFY2(label.startsWith(QString::fromStdString(a) + ' ') && label.contains(name), qPrintable(label));
        }
        QVERIFY(Form1->Timer1->isActive());

        // The main poll reads every receiver, again and again, and none goes
        // offline.
        m_sim->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(StatusPollsTo("22") >= 2, WaitMs);
        for (const auto &a : addresses)
            QVERIFY2(SentStatusPollTo(a), a.c_str());
        for (int s = 1; s <= 4; ++s)
            QCOMPARE(Table().RxOffline[size_t(s)], 0);
        QVERIFY(!Form1->Timer2->isActive());
        QVERIFY(P(1)->barA()->value() > 0); // levels from the receiver's own reply

        // Each page opens, filled, and polls its receiver's levels.
        for (int s = 1; s <= 4; ++s) {
            const std::string &a = addresses[size_t(s) - 1];
            OpenPage(s);
            QWidget *page = Table().RxModel[size_t(s)] == "K26" ? static_cast<QWidget *>(Form3) : Form7;
            QVERIFY2(page->isVisible(), a.c_str());
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
            m_sim->clearLog();
            QTRY_VERIFY_WITH_TIMEOUT(StatusPollsTo(a) >= 3, WaitMs);
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
            page->close();
            QCOMPARE(PollingEnabled, 1);
        }
        for (int s = 1; s <= 4; ++s)
            QCOMPARE(Table().RxOffline[size_t(s)], 0);
    }

    // The line hangs up while the main poll runs: every receiver goes
    // offline, not only the one being asked.
    void hangUpDuringTheMainPoll()
    {
        ReconnectToSmallBank();
        m_sim->hangUp();
        ExpectWholeBankOffline();
        QVERIFY(m_messages.isEmpty());
    }

    // The line hangs up with a detail page open: the page says its receiver
    // is offline and closes, and then the main poll finds the whole bank
    // silent.
    void hangUpWithAPageOpen_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("message");
        QTest::newRow("K26 page") << 1 << "     01  Offline";
        QTest::newRow("M4b page") << 2 << "02  Offline";
    }
    void hangUpWithAPageOpen()
    {
        QFETCH(int, slot);
        QFETCH(QString, message);
        ReconnectToSmallBank();
        OpenPage(slot);
        QWidget *page = slot == 1 ? static_cast<QWidget *>(Form3) : Form7;
        QTimer *levels = slot == 1 ? Form3->Timer2 : Form7->Timer1;
        QVERIFY(page->isVisible());
        QVERIFY(levels->isActive());
        m_sim->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(StatusPollsTo(Table().RxAddress[size_t(slot)]) >= 2, WaitMs);

        m_sim->hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), WaitMs);
        QCOMPARE(m_messages, QStringList {message});
        QVERIFY(!levels->isActive());
        QCOMPARE(PollingEnabled, 1);
        ExpectWholeBankOffline();
        QCOMPARE(m_messages, QStringList {message});
    }

    // The EQ tool ends but the port does not open again (another program
    // took it): the hand-over is over, the page finds its receiver silent and
    // closes, and the whole bank goes offline. While the tool had the port
    // nobody was marked offline.
    void portNotOpenedAgainAfterTheHandOver()
    {
        ReconnectToSmallBank();
        OpenPage(2);
        QVERIFY(Form7->isVisible());
        platform::MessageListener tool;
        Form7->HandOver.startTool = [&] { return tool.listen(QStringLiteral("Lumorin.Net")); };
        QTest::mouseClick(Form7->BitBtn1, Qt::LeftButton);
        QVERIFY(!Link().IsOpen());
        QVERIFY(!Form7->isVisible());
        platform::SerialPort holder; // the port in another program's hands
        QVERIFY(holder.open("COM3"));

        m_sim->clearLog();
        QTest::qWait(800);
        QVERIFY(Form7->HandOver.Watching());
        QCOMPARE(Sent(), std::vector<std::string> {});
        for (int s = 1; s <= 4; ++s)
            QCOMPARE(Table().RxOffline[size_t(s)], 0);
        QVERIFY(m_messages.isEmpty());

        // Each box is modal and read for a while, as a user would: the
        // timers keep running behind it, yet no second box comes on top.
        int open = 0;
        int mostOpen = 0;
        pagemessage::SetSink([&](const QString &t) {
            m_messages << t;
            mostOpen = std::max(mostOpen, ++open);
            QTest::qWait(600);
            --open;
        });
        tool.stop();
        QTRY_VERIFY_WITH_TIMEOUT(m_messages.size() == 2 && open == 0, WaitMs);
        pagemessage::SetSink([this](const QString &t) { m_messages << t; });
        QCOMPARE(mostOpen, 1);
        QVERIFY(!Form7->HandOver.Active());
        QVERIFY(!Link().IsOpen());
        QVERIFY2(m_messages[0].startsWith("Can't open COM3 again"), qPrintable(m_messages[0]));
        QCOMPARE(m_messages[1], QString("02  Offline"));
        QVERIFY(!Form7->isVisible());
        QVERIFY(!Form7->Timer1->isActive());
        QVERIFY(!Form7->Timer2->isActive());
        QCOMPARE(PollingEnabled, 1);
        ExpectWholeBankOffline();
        QCOMPARE(m_messages.size(), 2);
        // Nothing reached the line all along.
        QCOMPARE(Sent(), std::vector<std::string> {});
        holder.close();
    }

    // The line comes back after a hang-up (a simulator started again on the
    // same COM entry): Reconnect finds the whole bank again on the port it
    // had lost, and the main poll reads every receiver.
    void reconnectAfterAHangUpBringsTheBankBack()
    {
        ReconnectToSmallBank();
        m_sim->hangUp();
        ExpectWholeBankOffline();
        NewLine(SmallBank());
        SkipAfter(4);
        Form1->Reconnect1Click();
        QVERIFY(RescanUntilTheTableHolds(4, [this] { SkipAfter(4); }));
        QVERIFY(Link().IsOpen());
        QVERIFY(Form1->Timer1->isActive());
        m_sim->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(SentStatusPollTo("01") && SentStatusPollTo("04"), WaitMs);
        for (int s = 1; s <= 4; ++s) {
            QCOMPARE(Table().RxOffline[size_t(s)], 0);
            QVERIFY(P(s)->detailButton->isEnabled());
        }
        QVERIFY(m_messages.isEmpty());
    }

    // A double-click on one offline name after a hang-up, the line back:
    // the port is opened again and that receiver, and no other, comes back;
    // a second double-click on it asks nothing; its page opens on the port.
    void doubleClickAfterAHangUpBringsThatReceiverBack()
    {
        ReconnectToSmallBank();
        m_sim->hangUp();
        ExpectWholeBankOffline();
        NewLine(SmallBank());
        m_sim->clearLog();
        QTest::mouseDClick(P(2)->nameLabel, Qt::LeftButton);
        QVERIFY(Link().IsOpen());
        QVERIFY(Contains(Sent(), "#02A1\r"));
        QCOMPARE(Table().RxOffline[2], 0);
        QCOMPARE(P(2)->nameBackground(), PanelColour::Green);
        QVERIFY(P(2)->speakerButton->isEnabled());
        QVERIFY(P(2)->detailButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(StatusPollsTo("02") >= 2, WaitMs);
        for (const std::string &line : Sent())
            QVERIFY2(line.compare(1, 2, "02") == 0, line.c_str());
        for (int s : {1, 3, 4})
            QCOMPARE(Table().RxOffline[size_t(s)], 1);

        QTest::mouseDClick(P(2)->nameLabel, Qt::LeftButton);
        const auto lines = Sent();
        QCOMPARE(std::count(lines.begin(), lines.end(), "#02A1\r"), 1);

        OpenPage(2);
        QVERIFY(Form7->isVisible());
        m_sim->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(StatusPollsTo("02") >= 2, WaitMs);
        Form7->close();
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(m_messages.isEmpty());
        // Another offline receiver comes back by its own double-click.
        QTest::mouseDClick(P(3)->nameLabel, Qt::LeftButton);
        QCOMPARE(Table().RxOffline[3], 0);
        QVERIFY(m_messages.isEmpty());
    }

    // Every receiver had gone offline (switched off) before the line was
    // lost, so nothing noticed the loss: the double-click finds it, opens the
    // port again and asks there.
    void doubleClickFindsALossNothingElseNoticed()
    {
        ReconnectToSmallBank();
        m_sim->addFault(sim::Fault::silent(0));
        QTRY_VERIFY_WITH_TIMEOUT(WholeBankOffline(), WaitMs);
        QVERIFY(Link().IsOpen());
        m_sim->hangUp();
        NewLine(SmallBank());
        QTest::mouseDClick(P(4)->nameLabel, Qt::LeftButton);
        QCOMPARE(Table().RxOffline[4], 0);
        QVERIFY(Link().IsOpen());
        QCOMPARE(Sent(), std::vector<std::string> {"#04A1\r"});
        QVERIFY(m_messages.isEmpty());
    }

    // With nothing on the link any more, Reconnect and the double-click say
    // which port did not open and send nothing; each try is told, and once
    // the line is back the same command brings the receivers back.
    void portThatDoesNotOpenAgainIsNamed_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("Reconnect") << true;
        QTest::newRow("double-click on an offline name") << false;
    }
    void portThatDoesNotOpenAgainIsNamed()
    {
        QFETCH(bool, reconnect);
        ReconnectToSmallBank();
        m_sim->hangUp();
        ExpectWholeBankOffline();
        m_sim.reset(); // the COM entry is gone with it
        const QString noPort = QStringLiteral("Can't Open COM3: no such port");
        auto again = [&] {
            if (reconnect)
                Form1->Reconnect1Click();
            else
                QTest::mouseDClick(P(3)->nameLabel, Qt::LeftButton);
        };
        again();
        QCOMPARE(m_messages, QStringList {noPort});
        QVERIFY(!Link().IsOpen());
        if (!reconnect) {
            QCOMPARE(Table().RxOffline[3], 1);
            QVERIFY(!P(3)->detailButton->isEnabled());
        }
        again();
        QCOMPARE(m_messages, QStringList({noPort, noPort}));

        m_messages.clear();
        NewLine(SmallBank());
        if (reconnect)
            SkipAfter(4);
        again();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QVERIFY(Link().IsOpen());
        if (reconnect) {
            QVERIFY(RescanUntilTheTableHolds(4, [this] { SkipAfter(4); }));
        } else {
            QCOMPARE(Table().RxOffline[3], 0);
            QCOMPARE(Sent(), std::vector<std::string> {"#03A1\r"});
        }
    }

    // While the EQ tool may hold the port a double-click neither asks nor
    // takes the port; after a hand-over whose port did not open again, the
    // double-click opens it and brings its receiver back.
    void doubleClickAroundTheHandOver()
    {
        ReconnectToSmallBank();
        const int silent = m_sim->addFault(sim::Fault::silent(3));
        QTRY_VERIFY_WITH_TIMEOUT(Table().RxOffline[3] == 1, WaitMs);
        OpenPage(2);
        platform::MessageListener tool;
        Form7->HandOver.startTool = [&] { return tool.listen(QStringLiteral("Lumorin.Net")); };
        QTest::mouseClick(Form7->BitBtn1, Qt::LeftButton);
        QVERIFY(!Link().IsOpen());
        m_sim->removeFault(silent);
        m_sim->clearLog();
        QTest::mouseDClick(P(3)->nameLabel, Qt::LeftButton);
        QVERIFY(!Link().IsOpen());
        QCOMPARE(Table().RxOffline[3], 1);
        platform::SerialPort holder; // the tool's hold on the port
        QVERIFY(holder.open("COM3"));

        tool.stop();
        QTRY_VERIFY_WITH_TIMEOUT(m_messages.size() == 2, WaitMs);
        QVERIFY2(m_messages[0].startsWith("Can't open COM3 again"), qPrintable(m_messages[0]));
        QVERIFY(!Form7->HandOver.Active());
        ExpectWholeBankOffline();
        QCOMPARE(Sent(), std::vector<std::string> {});
        holder.close();

        m_messages.clear();
        QTest::mouseDClick(P(3)->nameLabel, Qt::LeftButton);
        QVERIFY(Link().IsOpen());
        QCOMPARE(Table().RxOffline[3], 0);
        QCOMPARE(Sent(), std::vector<std::string> {"#03A1\r"});
        QVERIFY(m_messages.isEmpty());
    }

    void cleanupTestCase()
    {
        pagemessage::SetSink({});
        delete Form1;
        Form1 = nullptr;
        delete Form4;
        delete Form5;
        delete Form6;
        m_sim.reset();
    }
};

QTEST_MAIN(LostLine)
#include "test_lostline.moc"
