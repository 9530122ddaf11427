// The main screen's menu commands through their menu items, on a simulated
// legacy line: port marks and baud caption, TV region, display modes with
// their broadcasts and labels, the baud change, Save / Load and Exit.
#include "legacy/line/preferences.h"
#include "legacy/line/scan.h"
#include "tests/legacy/menus/scanfixture.h"
#include "legacy/menus/menuhandlers.h"
#include "sim/bank.h"
#include "sim/simulator.h"

#include "limitedsave.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvt;

namespace {

using Frames = std::vector<std::string>;

// A broadcast is written and waited out without a reply, so the program is
// done with it before the simulator's thread may have read it: what the line
// got and what the receivers made of it are waited for, generously.
constexpr int LineWaitMs = 30000;

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Receivers on COM3 of the test's own device folder, scanned into the table.
struct Line {
    QTemporaryDir dir;
    sim::Simulator sim;
    // The tries time out on what the receivers do, not on how late a busy
    // machine lets the simulator answer.
    LinePacedBySimulator paced {sim};

    explicit Line(std::initializer_list<int> addresses) : sim(bank(addresses))
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        sim.setPacing(false);
        if (!sim.start(dir.path().toStdString(), "COM3"))
            qFatal("simulator: %s", sim.error().c_str());
        if (!ScanTestBank(sim, addresses, &paced))
            qFatal("the scan did not find every receiver of the simulated bank");
    }
    static sim::Bank bank(std::initializer_list<int> addresses)
    {
        sim::Bank b;
        for (int a : addresses)
            b.add(sim::makeReceiver(sim::Family::Legacy, a, "2.10", "RX" + std::to_string(a)));
        return b;
    }
    Frames sent() const
    {
        Frames out;
        for (const auto &e : sim.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
};

// A window with the menus and what they touch of it.
struct Screen {
    QMainWindow window;
    int displayMode = 0;
    std::map<int, QString> labels;
    std::map<int, bool> mutePictures;
    int unloads = 0;
    std::unique_ptr<MainScreenMenus> menus;

    Screen()
    {
        MainScreenAccess a;
        a.window = &window;
        a.displayMode = &displayMode;
        a.setNameLabel = [this](int i, const QString &t) { labels[i] = t; };
        a.setMutePicture = [this](int i, bool muted) { mutePictures[i] = muted; };
        a.unload = [this] { ++unloads; };
        menus = std::make_unique<MainScreenMenus>(a);
    }
    QAction *action(const char *control, int index = -1) { return menus->menus().action(control, index); }
};

} // namespace

class TestMenuHandlers : public QObject {
    Q_OBJECT

    QTemporaryDir config;
    QStringList messages;
    std::optional<QString> baudAnswer;
    QString chosenFile;
    bool retryAnswer = false;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        MenuDialogs &d = menuDialogs();
        d.message = [this](const QString &t) { messages << t; };
        d.askBaudrate = [this] { return baudAnswer; };
        d.askRetry = [this](const QString &t) {
            messages << t;
            return retryAnswer;
        };
        d.chooseFile = [this](bool, const QString &) { return chosenFile; };
    }
    void init()
    {
        messages.clear();
        baudAnswer.reset();
        chosenFile.clear();
    }

    void portMarksAndBaudCaption()
    {
        Line line({1});
        Screen s;
        Module1 &m = module1();
        m.PortAvailable = {};
        m.PortAvailable[1] = m.PortAvailable[3] = true;
        m.Baudrate = 38400;
        s.action("mnuHide")->setChecked(true);
        s.menus->UpdateMenus();
        QCOMPARE(s.action("mnuBaud1")->text(), QString("38400"));
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(s.action("mnuCom", i)->isEnabled(), i == 1 || i == 3);
            QCOMPARE(s.action("mnuCom", i)->isChecked(), i == 3);
        }
        QVERIFY(!s.action("mnuHide")->isChecked());
        // The port in use is marked only when it was there at start.
        m.CommPort = 2;
        s.menus->UpdateMenus();
        for (int i = 1; i <= 8; ++i)
            QVERIFY(!s.action("mnuCom", i)->isChecked());
        // A click on a port item changes nothing.
        s.action("mnuCom", 1)->trigger();
        QCOMPARE(m.CommPort, 2);
        QVERIFY(!s.action("mnuCom", 1)->isChecked());
        QVERIFY(line.sent().empty());
    }

    void tvRegionMarkedAndStored()
    {
        ResetModule1();
        Screen s;
        module1().TvType = 4;
        s.menus->ShowTvRegion();
        QVERIFY(s.action("mnuTV_Taiwan")->isChecked());
        const char *items[] = {"mnuTV_Australia", "mnuTV_China", "mnuTV_Europe", "mnuTV_Japan", "mnuTV_Taiwan", "mnuTV_USA"};
        for (int t = 0; t < 6; ++t) {
            preferences().write("Function", "TVtype", "x");
            s.action(items[t])->trigger();
            QCOMPARE(module1().TvType, t);
            for (int k = 0; k < 6; ++k)
                QCOMPARE(s.action(items[k])->isChecked(), k == t);
            QCOMPARE(preferences().read("Function", "TVtype"), std::to_string(t));
        }
        // Choosing the checked item again stores it again.
        preferences().write("Function", "TVtype", "x");
        s.action("mnuTV_USA")->trigger();
        QCOMPARE(preferences().read("Function", "TVtype"), std::string("5"));
    }

    void displayModesBroadcastAndRetextEveryPanel()
    {
        Line line({3, 12});
        Screen s;
        module1().ReceiverTable[1].UserFreqMode = true;
        module1().ReceiverTable[1].UserFreqCode = "46FA";
        const struct {
            const char *item;
            int mode;
            const char *frame, *label0, *label1;
        } cases[] = {
            {"mnu_PM_GCH", 0, "#00O0\r", "GCH  1 - 1", "GCH  ****"},
            {"mnu_PM_Frq", 1, "#00O1\r", nullptr, "520.000MHz"},
            {"mnu_PM_SQ", 2, "#00O2\r", nullptr, nullptr},
            {"mnu_PM_Rname", 4, "#00O4\r", "03 RX3   ", "12 RX12  "},
            {"mnu_PM_Addr", 5, "#00O5\r", "03", "12"},
        };
        for (const auto &c : cases) {
            line.sim.clearLog();
            s.labels.clear();
            s.action(c.item)->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(line.sent(), Frames{c.frame}, LineWaitMs);
            QCOMPARE(s.displayMode, c.mode);
            QCOMPARE(s.labels.size(), std::size_t(2));
            if (c.label0)
                QCOMPARE(s.labels[0], QString(c.label0));
            if (c.label1)
                QCOMPARE(s.labels[1], QString(c.label1));
        }
        // Volume sends nothing and keeps the mode.
        line.sim.clearLog();
        s.labels.clear();
        s.menus->mnu_PM_VOL_Click();
        QVERIFY(line.sent().empty());
        QCOMPARE(s.displayMode, 5);
        QVERIFY(s.labels.empty());
        // The refresh sends the current mode again.
        s.menus->mnu_PM_Refresh();
        QTRY_COMPARE_WITH_TIMEOUT(line.sent(), Frames{"#00O5\r"}, LineWaitMs);
        QCOMPARE(s.labels.size(), std::size_t(2));
        QTRY_COMPARE_WITH_TIMEOUT(line.sim.receiver(12)->displayMode, 5, LineWaitMs);

        // No receiver: the command still goes out, no label changes.
        module1().ReceiverCount = 0;
        line.sim.clearLog();
        s.labels.clear();
        s.action("mnu_PM_SQ")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(line.sent(), Frames{"#00O2\r"}, LineWaitMs);
        QCOMPARE(s.displayMode, 2);
        QVERIFY(s.labels.empty());
    }

    void baudChangeOnTheWire()
    {
        Line line({1});
        Screen s;
        // Cancel, empty, another rate, another spelling: nothing sent; the
        // last two say which rates are taken.
        for (const std::optional<QString> &answer :
             {std::optional<QString>{}, std::optional<QString>{""}, std::optional<QString>{"4800"},
              std::optional<QString>{"9600.0"}}) {
            baudAnswer = answer;
            s.action("mnuBaud1")->setEnabled(true);
            s.action("mnuBaud1")->trigger();
        }
        QVERIFY(line.sent().empty());
        QCOMPARE(messages.size(), 2);
        for (const QString &m : messages)
            QCOMPARE(m, QString("The baud rate was not changed: the receivers take 115200, 57600, 38400 or 9600 baud."));
        messages.clear();
        QCOMPARE(module1().Baudrate, 115200);

        baudAnswer = QString("57600");
        s.action("mnuBaud1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(line.sent(), Frames{"#00H03\r"}, LineWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(line.sim.baudRate(), 57600, LineWaitMs);
        QCOMPARE(s.action("mnuBaud1")->text(), QString("57600"));
        QCOMPARE(module1().MSComm1->baudrate(), 57600);
        QVERIFY(module1().MSComm1->isOpen());
        QCOMPARE(preferences().read("MSComm", "Baudrate"), std::string("57600"));
        QVERIFY(messages.isEmpty());
    }

    void baudChangeWhosePortWillNotReopen()
    {
        Line line({1});
        Screen s;
        const QString link = QDir(line.dir.path()).filePath("COM3");
        // The device is gone as the command goes out, before the program
        // opens the port again (not when the simulator reads it, which on a
        // busy machine may come after that).
        line.paced.onWrite([link](const std::string &frame) {
            if (frame == "#00H17\r")
                QFile::remove(link);
        });
        baudAnswer = QString("9600");
        retryAnswer = false;
        s.action("mnuBaud1")->setEnabled(true); // "ChangeBaudrate" is "1"
        s.action("mnuBaud1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(line.sent(), Frames{"#00H17\r"}, LineWaitMs);
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[0].contains("The receivers now run at 9600 baud"));
        QVERIFY(messages[1].contains("stays closed"));
        QVERIFY(!module1().MSComm1->isOpen());
        QCOMPARE(module1().Baudrate, 9600);
        QCOMPARE(s.action("mnuBaud1")->text(), QString("9600"));
        QCOMPARE(preferences().read("MSComm", "Baudrate"), std::string("9600"));
    }

    void saveAndLoad()
    {
        Line line({3, 12});
        Screen s;
        QTemporaryDir files;
        const QString path = files.filePath("bank.kvt");

        chosenFile = path;
        s.action("mnuSave")->trigger();
        QVERIFY(messages.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        f.close();
        QVERIFY(saved.startsWith("3,\"RX3   \",1,1,\""));
        QVERIFY(saved.endsWith("#FALSE#,#FALSE#\r\n"));
        QCOMPARE(saved.count("\r\n"), 2);

        // A hostile file: every bad line reported, nothing sent or changed.
        const QString bad = files.filePath("bad.kvt");
        write(bad, "12,\"OK    \",1,1,\"5480\",\"5480\",10,0,#FALSE#,#FALSE#\r\n"
                "99,\"X\",1,1,\"5480\",\"5480\",10,0,#FALSE#,#FALSE#\r\n"
                "12,\"A#B\",1,1,\"5480\",\"5480\",10,0,#FALSE#,#FALSE#\r\n");
        chosenFile = bad;
        s.action("mnuLoad")->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("line 2: address 99 is outside 1..64"));
        QVERIFY(messages[0].contains("line 3: name"));
        QVERIFY(line.sent().empty());
        QCOMPARE(module1().ReceiverTable[1].Name, std::string("RX12  "));
        QVERIFY(s.labels.empty());

        // A good one: one settings command for the receiver it names.
        messages.clear();
        const QString good = files.filePath("good");
        write(good, "12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n");
        chosenFile = good;
        s.action("mnuLoad")->trigger();
        QVERIFY(messages.isEmpty());
        QCOMPARE(line.sent(), Frames{"#0CMMIC 1 25548028002\r"});
        QCOMPARE(s.labels[1], QString("12-MIC 1 "));
        QCOMPARE(s.mutePictures[1], true);
        QVERIFY(!s.labels.count(0));
        QCOMPARE(line.sim.receiver(12)->name, std::string("MIC 1 "));

        // Cancel after a choice: nothing written, nothing read.
        line.sim.clearLog();
        chosenFile.clear();
        s.action("mnuSave")->trigger();
        s.action("mnuLoad")->trigger();
        QVERIFY(line.sent().empty());
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray("12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n"));

        // A name that does not exist: the reader's message.
        chosenFile = files.filePath("missing.kvt");
        s.action("mnuLoad")->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith("The file could not be read"));
    }

    // A save the disk cuts short (a file-size limit in a child process): the
    // old file stays whole and the user is told nothing was saved.
    void saveFailingPartWayKeepsTheOldFile()
    {
        using namespace kesta::testsupport;
        const QString target = LimitedSaveTarget();
        if (!target.isEmpty()) {
            Line line({3, 12});
            Screen s;
            chosenFile = target;
            s.action("mnuSave")->trigger();
            ReportFromChild(messages.join(QLatin1Char(' ')));
            return;
        }
        QTemporaryDir folder;
        const QString path = folder.filePath("bank.kvt");
        const QByteArray old = "12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n";
        write(path, old);
        const LimitedSaveRun run = RunLimitedSave({QStringLiteral("saveFailingPartWayKeepsTheOldFile")}, path);
        QVERIFY2(run.finished, qPrintable(run.output));
        QCOMPARE(FileBytes(path), old);
        QCOMPARE(FolderNames(folder.path()), QStringList{"bank.kvt"});
        QVERIFY2(run.reported.startsWith("The settings were not saved"), qPrintable(run.output));
    }

    void savedFileLoadsBackAndNamesWhatItCouldNotApply()
    {
        Line line({3, 12});
        line.sim.updateReceiver(12, [](sim::Receiver &rx) { rx.name = "Lead 2"; });
        line.sim.updateReceiver(3, [](sim::Receiver &rx) { rx.name = "mic/a "; });
        QVERIFY(ScanTestBank(line.sim, {3, 12}, &line.paced));
        Screen s;
        QTemporaryDir files;
        const QString path = files.filePath("hall.kvt");
        chosenFile = path;
        s.action("mnuSave")->trigger();
        QVERIFY(messages.isEmpty());
        s.action("mnuLoad")->trigger();
        QCOMPARE(messages, QStringList());
        const Frames sent = line.sent();
        QCOMPARE(sent.size(), std::size_t(2));
        QCOMPARE(sent[0].substr(0, 10), std::string("#03Mmic/a "));
        QCOMPARE(sent[1].substr(0, 10), std::string("#0CMLead 2"));
        QCOMPARE(s.labels[1], QString("12-Lead 2"));
        QCOMPARE(line.sim.receiver(12)->name, std::string("Lead 2"));

        // The same file with a line for a receiver that is off, and the
        // receiver at 12 busy: the rest is applied, both are named once.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("30,\"Spare \",1,1,\"5480\",\"5480\",10,0,#FALSE#,#FALSE#\r\n");
        f.close();
        line.sim.clearLog();
        module1().Retry = 1;
        QVERIFY(line.sim.makeBusy(12, 60000));
        s.action("mnuLoad")->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("Line 3 of the file was skipped"), qPrintable(messages[0]));
        QVERIFY(messages[0].contains("no receiver at address 30"));
        QVERIFY(messages[0].contains("The receiver at address 12 did not answer"));
        // 3 once, 12 twice, nothing for 30; the last try of 12 is waited out
        // without a reply, so the simulator may read it after the load ends.
        QTRY_COMPARE_WITH_TIMEOUT(line.sent().size(), std::size_t(3), LineWaitMs);
    }

    void exitAsksThroughTheUnloadHandler()
    {
        ResetModule1();
        Screen s;
        s.action("mnuExit")->trigger();
        QCOMPARE(s.unloads, 1);
        // Help without its file says nothing.
        s.action("mnuContent")->trigger();
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(TestMenuHandlers)
#include "test_menuhandlers.moc"
