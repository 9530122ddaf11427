// The menus of the real main screen against a simulated legacy line: the
// bar as the menu table builds it, the preferences the menus read and keep
// between runs, the popup's display modes on the panels, Load's panel
// refresh, the baud change and Exit.
#include "legacy/line/module1.h"
#include "legacy/line/preferences.h"
#include "legacy/line/scan.h"
#include "legacy/mainscreen/frmchecknet.h"
#include "legacy/mainscreen/frmmain.h"
#include "legacy/menus/menutree.h"
#include "sim/bank.h"
#include "sim/simulator.h"
#include "tests/legacy/simclock.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kvt;

namespace {

using Frames = std::vector<std::string>;

struct Screen {
    QTemporaryDir dir;
    sim::Simulator sim;
    std::unique_ptr<sim::Simulator> again; // on the same link once `sim` is gone
    // The tries time out on what the receivers do, not on how late a busy
    // machine lets the simulator answer.
    LinePacedBySimulator paced {sim};
    std::unique_ptr<frmMain> form;
    int quitQuestions = 0;

    explicit Screen(std::initializer_list<int> addresses, const std::map<std::string, std::string> &function = {})
        : Screen(bank(addresses), function)
    {
    }
    explicit Screen(sim::Bank receivers, const std::map<std::string, std::string> &function = {})
        : sim(std::move(receivers))
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        sim.setPacing(false);
        if (!sim.start(dir.path().toStdString(), "COM2"))
            throw std::runtime_error(sim.error());
        preferences().write("MSComm", "Retry", "0");
        preferences().write("MSComm", "CommPort", "2");
        preferences().write("MSComm", "Baudrate", "115200");
        for (const char *key : {"ChangeBaudrate", "TVtype", "MainQOR"})
            preferences().write("Function", key, function.count(key) ? function.at(key) : "");
        ResetModule1();
        paced.pace();
        ReadPreferences();
        ProbePorts();
        form = std::make_unique<frmMain>();
        form->ConfirmQuit = [this] {
            ++quitQuestions;
            return false;
        };
        form->Form_Load();
        sim.clearLog();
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
    QAction *action(const char *control, int index = -1) { return form->menus().menus().action(control, index); }
};

struct Answers {
    QStringList messages;
    std::optional<QString> baud;
    QString file;
    Answers()
    {
        MenuDialogs &d = menuDialogs();
        d.message = [this](const QString &t) { messages << t; };
        d.askBaudrate = [this] { return baud; };
        d.askRetry = [this](const QString &t) {
            messages << t;
            return false;
        };
        d.chooseFile = [this](bool, const QString &) { return file; };
    }
};

// Clicks the scan dialog's "SKIP" once the scan has asked `address`, so that
// a scan of a small test bank does not ask all 64 addresses.
struct SkipScanAfter {
    QTimer timer;
    explicit SkipScanAfter(int address)
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [address] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<frmCheckNet *>(w))
                    if (d->Label3->isEnabled() && d->Label2->text() == QString::fromStdString(ScanProgressText(address)))
                        d->Label3_Click();
        });
        timer.start();
    }
};

Frames framesHeard(const sim::Simulator &sim)
{
    Frames out;
    for (const auto &e : sim.log())
        if (e.direction == sim::LogEntry::Direction::In)
            out.push_back(e.bytes);
    return out;
}

// A new simulator of `addresses` on the screen's link, the old one gone.
sim::Simulator &restart(Screen &s, std::initializer_list<int> addresses)
{
    auto sim = std::make_unique<sim::Simulator>(Screen::bank(addresses));
    sim->setPacing(false);
    if (!sim->start(s.dir.path().toStdString(), "COM2"))
        throw std::runtime_error(sim->error());
    s.again = std::move(sim);
    s.paced.follow(*s.again);
    return *s.again;
}

} // namespace

TEST(LostLine, ReconnectAndAClickOnAnOfflineNameOpenThePortAgain)
{
    Screen s({1, 3});
    Answers answers;
    ASSERT_EQ(module1().ReceiverCount, 2);
    // The adapter is pulled out: the next poll pass finds the line dead.
    s.sim.hangUp();
    s.form->ReadAllAD();
    ASSERT_FALSE(module1().MSComm1->isOpen());
    EXPECT_FALSE(module1().ReceiverTable[0].Online);
    EXPECT_FALSE(module1().ReceiverTable[1].Online);

    // Nothing on COM2 yet: both commands say so; the panels keep showing
    // the receivers that went offline.
    s.form->mnuReconnect_Click();
    s.form->lbRname_Click(0);
    ASSERT_EQ(answers.messages.size(), 2);
    for (const QString &m : answers.messages)
        EXPECT_EQ(m, "COM2 cannot be opened: the port is not there.");
    EXPECT_EQ(s.form->panel(0).lbRname->text(), "01 RX1   ");
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "03 RX3   ");
    EXPECT_FALSE(module1().MSComm1->isOpen());

    // A simulator on the same link again: Reconnect opens the port and
    // scans it, and the bank is back.
    s.sim.stop();
    sim::Simulator *line = &restart(s, {1, 3});
    {
        SkipScanAfter skip(3);
        s.form->mnuReconnect_Click();
    }
    EXPECT_EQ(answers.messages.size(), 2) << answers.messages.join("|").toStdString();
    EXPECT_EQ(framesHeard(*line),
              (Frames {"#00A1\r", "#00A1\r", "#00A1\r", "%01M\r", "%02M\r", "%03M\r"}));
    EXPECT_EQ(module1().ReceiverCount, 2);
    EXPECT_TRUE(module1().ReceiverTable[0].Online);
    EXPECT_TRUE(module1().ReceiverTable[1].Online);
    EXPECT_TRUE(s.form->panel(1).More->isEnabled());
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "03 RX3   ");
    line->clearLog();
    s.form->ReadAllAD();
    EXPECT_EQ(framesHeard(*line), (Frames {"%01N\r", "%03N\r"}));

    // Lost again; this time a click on one offline name brings that one
    // receiver back, and only that one.
    line->hangUp();
    s.form->ReadAllAD();
    ASSERT_FALSE(module1().ReceiverTable[1].Online);
    line->stop();
    line = &restart(s, {1, 3});
    s.form->lbRname_Click(1);
    EXPECT_EQ(answers.messages.size(), 2) << answers.messages.join("|").toStdString();
    EXPECT_EQ(framesHeard(*line), (Frames {"#03A1\r", "#03A1\r", "#03A1\r", "%03M\r", "%03A\r", "%03B\r"}));
    EXPECT_TRUE(module1().ReceiverTable[1].Online);
    EXPECT_FALSE(module1().ReceiverTable[0].Online);
    EXPECT_TRUE(s.form->panel(1).More->isEnabled());
    EXPECT_FALSE(s.form->panel(0).More->isEnabled());
}

TEST(LostLine, OtherCommandsAfterALostLineEndAtOnceAndSaySo)
{
    Screen s({3, 12}, {{"ChangeBaudrate", "1"}});
    Answers answers;
    ASSERT_EQ(module1().ReceiverCount, 2);
    s.sim.hangUp();
    s.form->ReadAllAD();
    ASSERT_FALSE(module1().MSComm1->isOpen());
    s.sim.stop();

    // Save writes what the table holds; Load cannot reach anybody and
    // names the receivers; neither waits on the dead line.
    QTemporaryDir files;
    answers.file = files.filePath("kept.kvt");
    s.action("mnuSave")->trigger();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    ASSERT_TRUE(QFile::exists(answers.file));
    s.action("mnuLoad")->trigger();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("3")) << answers.messages[0].toStdString();
    answers.messages.clear();

    // The baud change goes nowhere and says the port is not open.
    answers.baud = QString("38400");
    s.action("mnuBaud1")->trigger();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("not open")) << answers.messages[0].toStdString();
    EXPECT_EQ(module1().Baudrate, 115200);
    answers.messages.clear();

    // A display mode relabels the panels; nothing can go out.
    s.action("mnu_PM_SQ")->trigger();
    EXPECT_TRUE(s.form->panel(0).lbRname->text().startsWith("SQ  "));

    // Auto Detect with the port still gone finds nothing and stays quiet,
    // as on a port without receivers; once the receivers are back on the
    // link, it finds them.
    s.form->mnuAuto_Click();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_EQ(module1().ReceiverCount, 0);
    EXPECT_FALSE(s.form->panel(0).RcvPanel->isEnabled());
    restart(s, {3, 12});
    {
        SkipScanAfter skip(12);
        s.form->mnuAuto_Click();
    }
    EXPECT_EQ(module1().ReceiverCount, 2);
    EXPECT_TRUE(s.form->panel(1).RcvPanel->isEnabled());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// A load whose settings cannot go out says so and names the port, whether
// a poll pass found the line lost first or the load itself does, or the
// port is simply not open; a receiver that is there and silent is still
// said not to have answered. The load opens no port.
TEST(LostLine, LoadSaysTheSettingsCouldNotBeWrittenAndNamesThePort)
{
    enum class Line { LostFoundByPoll, LostFoundByLoad, Closed, SilentReceiver };
    const struct Case {
        const char *what;
        Line line;
        const char *message;
    } cases[] = {
        {"lost, found by a poll pass", Line::LostFoundByPoll,
         "The settings of the receivers at addresses 3, 12 could not be written: the line on COM2 was lost "
         "and the port is closed. Their panels show the file's values all the same."},
        {"lost, found by the load", Line::LostFoundByLoad,
         "The settings of the receivers at addresses 3, 12 could not be written: the line on COM2 was lost "
         "and the port is closed. Their panels show the file's values all the same."},
        {"port closed", Line::Closed,
         "The settings of the receivers at addresses 3, 12 could not be written: COM2 is not open. Their "
         "panels show the file's values all the same."},
        {"one receiver silent", Line::SilentReceiver,
         "The receiver at address 12 did not answer its settings; its panel shows the file's values all the "
         "same."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto skip = std::make_unique<SkipScanAfter>(12);
        Screen s({3, 12});
        skip.reset();
        Answers answers;
        ASSERT_EQ(module1().ReceiverCount, 2);
        QTemporaryDir files;
        answers.file = files.filePath("bank.kvt");
        s.action("mnuSave")->trigger();
        ASSERT_TRUE(QFile::exists(answers.file));
        switch (c.line) {
        case Line::LostFoundByPoll:
            s.sim.hangUp();
            s.form->ReadAllAD();
            ASSERT_TRUE(module1().MSComm1->lineLost());
            break;
        case Line::LostFoundByLoad:
            s.sim.hangUp();
            ASSERT_TRUE(module1().MSComm1->isOpen());
            break;
        case Line::Closed:
            module1().MSComm1->close();
            break;
        case Line::SilentReceiver:
            s.sim.addFault(sim::Fault::silent(12));
            break;
        }
        answers.messages.clear();
        s.action("mnuLoad")->trigger();
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(answers.messages[0].toStdString(), c.message);
        EXPECT_EQ(module1().MSComm1->isOpen(), c.line == Line::SilentReceiver);
    }
}

TEST(MainScreenMenus, BarAndStatesAfterStartUp)
{
    Screen s({1, 3}, {{"ChangeBaudrate", "1"}, {"TVtype", "7"}});
    QStringList titles;
    for (QAction *a : s.form->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Receiver", "&Option", "&Help"}));
    for (const MenuEntry &e : MainMenuTree())
        ASSERT_NE(s.action(e.control, e.index), nullptr) << e.control;
    // The baud item is offered and shows the rate; the port in use is marked.
    EXPECT_TRUE(s.action("mnuBaud1")->isEnabled());
    EXPECT_EQ(s.action("mnuBaud1")->text(), "115200");
    EXPECT_TRUE(s.action("mnuCom", 2)->isChecked());
    EXPECT_TRUE(s.action("mnuCom", 2)->isEnabled());
    EXPECT_FALSE(s.action("mnuCom", 1)->isChecked());
    // A stored region of 7 is Taiwan, stored back as 4.
    EXPECT_TRUE(s.action("mnuTV_Taiwan")->isChecked());
    EXPECT_EQ(preferences().read("Function", "TVtype"), "4");
    EXPECT_EQ(s.form->DisplayMode, 0);
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "03 RX3   ");
}

TEST(MainScreenMenus, WithoutTheSwitchTheBaudItemStaysOff)
{
    Screen s({}, {{"ChangeBaudrate", "0"}, {"TVtype", "2"}});
    EXPECT_FALSE(s.action("mnuBaud1")->isEnabled());
    EXPECT_TRUE(s.action("mnuTV_Europe")->isChecked());
    EXPECT_EQ(preferences().read("Function", "TVtype"), "2");
}

TEST(MainScreenMenus, PopupDisplayModesLoadAndBaud)
{
    Screen s({3, 12}, {{"ChangeBaudrate", "1"}});
    Answers answers;

    // A right press on a name label pops the display-mode menu up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), s.form->panel(0).lbRname->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(s.form->panel(0).lbRname, &press);
    EXPECT_TRUE(s.form->mnuPopupMenu->isVisible());
    s.form->mnuPopupMenu->hide();

    s.action("mnu_PM_SQ")->trigger();
    EXPECT_EQ(s.sent(), Frames{"#00O2\r"});
    EXPECT_EQ(s.form->DisplayMode, 2);
    EXPECT_TRUE(s.form->panel(0).lbRname->text().startsWith("SQ  "));
    EXPECT_TRUE(s.form->panel(1).lbRname->text().startsWith("SQ  "));
    EXPECT_EQ(s.form->panel(2).lbRname->text(), "");

    // Load: the panel of the receiver in the file shows address-name and its
    // speaker; the other keeps the display mode's text.
    QTemporaryDir files;
    const QString path = files.filePath("stage.kvt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n");
    }
    answers.file = path;
    s.sim.clearLog();
    s.action("mnuLoad")->trigger();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_EQ(s.sent(), Frames{"#0CMMIC 1 25548028002\r"});
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "12-MIC 1 ");
    EXPECT_EQ(s.form->panel(1).Mute->property("picture").toString(), "SpeakerOFF");
    EXPECT_TRUE(s.form->panel(0).lbRname->text().startsWith("SQ  "));
    EXPECT_EQ(s.form->DisplayMode, 2);

    // The detail page's refresh sends the mode again and re-texts both.
    s.sim.clearLog();
    s.form->mnu_PM_Refresh();
    EXPECT_EQ(s.sent(), Frames{"#00O2\r"});
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "SQ  40");

    // Save writes what the table holds now.
    const QString saved = files.filePath("saved.kvt");
    answers.file = saved;
    s.action("mnuSave")->trigger();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith("12,\"MIC 1 \",2,5,\"5480\",\"5480\",40,0,#FALSE#,#TRUE#\r\n")) << text.toStdString();

    // The baud change: out at the old rate, the port follows, the caption
    // and the stored text show the new one.
    s.sim.clearLog();
    answers.baud = QString("38400");
    s.action("mnuBaud1")->trigger();
    EXPECT_EQ(s.sent(), Frames{"#00H05\r"});
    EXPECT_EQ(s.sim.baudRate(), 38400);
    EXPECT_EQ(s.action("mnuBaud1")->text(), "38400");
    EXPECT_EQ(preferences().read("MSComm", "Baudrate"), "38400");
    EXPECT_TRUE(module1().MSComm1->isOpen());
    // The next start reads the rate the receivers use.
    ReadPreferences();
    EXPECT_EQ(module1().Baudrate, 38400);

    // Exit asks the quit question of the unload handler.
    s.action("mnuExit")->trigger();
    EXPECT_EQ(s.quitQuestions, 1);
}

TEST(MainScreenMenus, RightPressOpensThePopupOnTheFreeAreaAndTheNameLabelsOnly)
{
    Screen s({3});
    s.form->show();
    const RcvPanel &p = s.form->panel(0);
    const struct {
        const char *what;
        QWidget *widget;
        bool opens;
    } cases[] = {
        {"free area", s.form->centralWidget(), true},
        {"name label", p.lbRname, true},
        {"RF bar", p.PB_RFA, false},
        {"audio bar", p.PB_AF, false},
        {"caption A", p.Label3, false},
        {"battery text", p.BatV, false},
        {"pilot lamp", p.PILOT_SIGN, false},
        {"speaker button", p.Mute, false},
        {"detail button", p.More, false},
        {"panel body", p.RcvPanel, false},
        {"page button", s.form->cmdPage1, false},
    };
    for (const auto &c : cases) {
        s.form->mnuPopupMenu->hide();
        // A point of the widget that no child of it covers.
        QPoint at(2, 2);
        if (c.widget == p.RcvPanel)
            at = QPoint(p.RcvPanel->width() - 3, p.RcvPanel->height() - 3);
        QTest::mousePress(c.widget, Qt::RightButton, Qt::NoModifier, at);
        EXPECT_EQ(s.form->mnuPopupMenu->isVisible(), c.opens) << c.what;
        QTest::mouseRelease(c.widget, Qt::RightButton, Qt::NoModifier, at);
    }
    s.form->mnuPopupMenu->hide();
}

TEST(MainScreenMenus, SavedBankLoadsBackIntoItsReceivers)
{
    // What receivers may report: a squelch their own command would not set,
    // and names with the line's frame characters and a byte beyond 7-bit.
    const sim::Bank bank = sim::Bank::fromText("[receiver 03]\nfamily = legacy\nfirmware = 2.10\nname = LEAD 1\n"
                                               "squelch = 99 30 0x10 1\n"
                                               "[receiver 05]\nfamily = legacy\nfirmware = 2.10\nname = A#$%\xE9Z\n"
                                               "squelch = 255 200 0x10 1\naux = 0x12\nmuted = yes\n"
                                               "[receiver 26]\nfamily = legacy\nfirmware = 1.05\nname = \"Q\" 1\n"
                                               "squelch = 255 255 0x10 1\n");
    Screen s(bank);
    Answers answers;
    ASSERT_EQ(module1().ReceiverCount, 3);
    ASSERT_EQ(module1().ReceiverTable[1].Name, "A#$%\xE9Z");
    ASSERT_EQ(module1().ReceiverTable[1].Squelch, 200);

    QTemporaryDir files;
    answers.file = files.filePath("hall.kvt");
    s.action("mnuSave")->trigger();
    // Save says which names went in with blanks.
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[0].startsWith("The settings were saved.")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains(" at 5, 26 ")) << answers.messages[0].toStdString();
    QFile f(answers.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    EXPECT_TRUE(saved.contains("\r\n5,\"A    Z\",")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(",200,18,#FALSE#,#TRUE#\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("26,\" Q  1 \",")) << saved.toStdString();

    // Load takes the whole file and sends every receiver its own values.
    answers.messages.clear();
    s.sim.clearLog();
    s.action("mnuLoad")->trigger();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    const Frames sent = s.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].substr(0, 10), "#03MLEAD 1");
    EXPECT_EQ(sent[1].substr(0, 10), "#05MA    Z");
    EXPECT_EQ(sent[1].substr(16, 5), "C8122") << "squelch 200, aux 0x12, muted";
    EXPECT_EQ(sent[2].substr(16, 2), "FF");
    EXPECT_EQ(s.sim.receiver(5)->squelchLevel, 200);
    EXPECT_EQ(s.sim.receiver(5)->name, "A    Z");
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "05-A    Z");

    // A receiver that then refuses its settings is named with the value of
    // its own it may be refusing; the others are applied.
    s.sim.addFault(sim::Fault::silent(5, "#M"));
    s.sim.clearLog();
    s.action("mnuLoad")->trigger();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("The receiver at address 5 did not answer its settings"))
        << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains("may refuse squelch 200")) << answers.messages[0].toStdString();
    EXPECT_EQ(s.sent().size(), 3u) << "one try each with no retries";
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
