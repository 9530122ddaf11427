// The main screen against a simulated legacy line: start-up, polling,
// panels and views, the end of the program.
#include "legacy/line/legacyline.h"
#include "legacy/line/module1.h"
#include "legacy/line/preferences.h"
#include "legacy/mainscreen/frmchecknet.h"
#include "legacy/mainscreen/frmmain.h"
#include "legacy/mainscreen/frmsplash.h"
#include "legacy/mainscreen/runloop.h"
#include "legacy/widgets/twips.h"
#include "platform/clock.h"
#include "platform/instancelock.h"
#include "platform/serialport.h"
#include "sim/bank.h"
#include "sim/simulator.h"
#include "tests/legacy/simclock.h"

#include <algorithm>
#include <set>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kvt;

namespace {

QTemporaryDir *g_home = nullptr;

struct Screen {
    QTemporaryDir dir;
    sim::Simulator sim;
    // The tries time out on what the receivers do, not on how late a busy
    // machine lets the simulator answer.
    LinePacedBySimulator paced {sim};
    std::unique_ptr<frmMain> form;

    explicit Screen(const std::vector<int> &addresses, int retry = 0, bool qor = false)
        : sim(bank(addresses))
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        if (!sim.start(dir.path().toStdString(), "COM2"))
            throw std::runtime_error(sim.error());
        preferences().write("MSComm", "Retry", std::to_string(retry));
        preferences().write("MSComm", "CommPort", "2");
        preferences().write("Function", "MainQOR", qor ? "1" : "0");
        ResetModule1();
        paced.pace();
        ClearEndRequest(); // an earlier test's Exit
        ReadPreferences();
        ProbePorts();
        form = std::make_unique<frmMain>();
        form->ConfirmQuit = [] { return true; };
        form->Form_Load();
    }
    static sim::Bank bank(const std::vector<int> &addresses)
    {
        sim::Bank b;
        for (int a : addresses)
            b.add(sim::makeReceiver(sim::Family::Legacy, a, "2.10", "RX" + std::to_string(a)));
        return b;
    }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto &e : sim.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
    std::vector<sim::LogEntry> sentEntries() const
    {
        std::vector<sim::LogEntry> out;
        for (const auto &e : sim.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e);
        return out;
    }
};

std::string hex2(int a)
{
    const char *d = "0123456789ABCDEF";
    return {d[a / 16], d[a % 16]};
}

} // namespace

TEST(StartUp, WireTraceFromConnectToPolling)
{
    Screen s({1, 3}, 1);
    RunSteps();
    std::vector<std::string> want(3, "#00A1\r");
    for (int a = 1; a <= 64; ++a) {
        const std::string q = "%" + hex2(a) + "M\r";
        want.push_back(q);
        if (a != 1 && a != 3)
            want.push_back(q); // Retry 1: a silent address is asked twice
    }
    for (const char *x : {"%01A\r", "%01B\r", "%03A\r", "%03B\r", "%01N\r", "%03N\r"})
        want.push_back(x);
    EXPECT_EQ(s.sent(), want);
    const Module1 &m = module1();
    EXPECT_EQ(m.RunMode, RunMainPoll);
    EXPECT_EQ(m.ReceiverTable[1].Version, "2.10");
    EXPECT_EQ(m.ReceiverTable[1].Identity, "QOR-K9");
    EXPECT_EQ(s.form->panel(0).lbRname->text(), "01 RX1   ");
    EXPECT_EQ(s.form->panel(1).lbRname->text(), "03 RX3   ");
    EXPECT_EQ(s.form->panel(0).PILOT_SIGN->pictureName(), "GreenBall");
    EXPECT_FALSE(s.form->panel(2).RcvPanel->isEnabled());
    EXPECT_EQ(s.form->panel(5).Label1->text(), "Pilot");
    EXPECT_EQ(preferences().read("MSComm", "CommPort"), "2");
    EXPECT_EQ(preferences().read("Function", "TVtype"), "4");
}

TEST(StartUp, QorModeRelabelsEveryPanel)
{
    Screen s({}, 0, true);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s.form->panel(i).Label1->text(), "QOR") << i;
    EXPECT_EQ(module1().RunMode, RunMainPoll) << "set after the start-up scan whatever it found";
    s.sim.clearLog();
    RunSteps();
    EXPECT_TRUE(s.sent().empty());
}

TEST(Polling, SilentReceiverGoesOfflineBlinksAndComesBackOnAClick)
{
    Screen s({1, 3});
    const int fault = s.sim.addFault(sim::Fault::silent(1));
    RunSteps();
    RcvPanel &p = s.form->panel(0);
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Red on white; the blink timer may already have run during the pass.
    EXPECT_TRUE(LabelForeColor(p.lbRname) == QColor(Qt::red) || LabelForeColor(p.lbRname) == face);
    EXPECT_EQ(LabelBackColor(p.lbRname), QColor(Qt::white));
    EXPECT_FALSE(p.Mute->isEnabled());
    EXPECT_FALSE(p.More->isEnabled());
    EXPECT_EQ(s.form->panel(1).RF_SIGN->pictureName(), "GreenBall");

    // The blink swaps red and button face every tick, offline names only.
    std::vector<QColor> seen;
    for (int k = 0; k < 4; ++k) {
        s.form->Timer1_Timer();
        seen.push_back(LabelForeColor(p.lbRname));
        EXPECT_EQ(LabelForeColor(s.form->panel(1).lbRname), QColor(Qt::white));
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_TRUE(seen[0] == face || seen[1] == face);

    s.sim.removeFault(fault);
    s.sim.clearLog();
    s.form->lbRname_Click(0);
    EXPECT_TRUE(module1().ReceiverTable[0].Online);
    EXPECT_EQ(LabelForeColor(p.lbRname), QColor(Qt::white));
    EXPECT_TRUE(p.More->isEnabled());
    EXPECT_EQ(s.sent(), std::vector<std::string>({"#01A1\r", "#01A1\r", "#01A1\r", "%01M\r", "%01A\r", "%01B\r"}));
}

TEST(Polling, BarsAndLampsFollowTheStatusReply)
{
    Screen s({1});
    s.sim.updateReceiver(1, [](sim::Receiver &rx) {
        rx.rfA = {0xFF, 0};  // level 99: full blue bar
        rx.rfB = {0x30, 0};  // level 7: red
        rx.deviation = {215, 0};
        rx.battery = {20, 0};
    });
    for (int k = 0; k < 21; ++k)
        RunSteps();
    RcvPanel &p = s.form->panel(0);
    const int h = p.PB_RFA->height();
    EXPECT_EQ(p.PB_RFA->colorAt(1, 0), QColor(Qt::blue));
    EXPECT_EQ(p.PB_RFB->colorAt(1, h - 1), QColor(Qt::red));
    EXPECT_EQ(p.PB_RFB->colorAt(1, 0), QColor(Qt::white));
    EXPECT_EQ(p.PB_AF->colorAt(1, 0), QColor(Qt::red));
    EXPECT_EQ(p.PB_AF->colorAt(1, h - 1), QColor(0, 192, 0));
    EXPECT_EQ(p.RF_SIGN->pictureName(), "GreenBall");
    EXPECT_EQ(p.BatV->text(), "100%");
    EXPECT_EQ(p.BAT_SIGN->pictureName(), "GreenBall");
}

TEST(Polling, MuteFlipsFlagPictureAndLine)
{
    Screen s({1});
    s.sim.clearLog();
    s.form->Mute_Click(0);
    EXPECT_TRUE(module1().ReceiverTable[0].Muted);
    EXPECT_TRUE(s.sim.receiver(1)->muted);
    s.form->Mute_Click(0);
    EXPECT_EQ(s.sent(), std::vector<std::string>({"#01B1\r", "#01B0\r"}));
}

TEST(Polling, ScanWaitsForThePollPassButExitIsAskedAtOnce)
{
    Screen s({1, 3});
    s.sim.clearLog();
    bool cancel = false;
    int asked = 0;
    s.form->ConfirmQuit = [&] {
        ++asked;
        return false;
    };
    QTimer::singleShot(0, [&] {
        s.form->mnuReconnect_Click();
        s.form->Form_Unload(cancel);
    });
    // The quit question comes inside the pass; a No lets the pass go on, and
    // nothing of the scan goes out between its exchanges.
    RunSteps();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.sent(), std::vector<std::string>({"%01N\r", "%03N\r"}));
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(EndRequested());
    // Once the pass has returned the scan runs.
    s.sim.clearLog();
    QCoreApplication::processEvents();
    ASSERT_FALSE(s.sent().empty());
    EXPECT_EQ(s.sent().front(), "#00A1\r");
    EXPECT_EQ(asked, 1);
    s.form->ConfirmQuit = [] { return true; };
}

TEST(Exit, YesInsideAPollPassIsTheLastThingOnTheLine)
{
    // The quit is answered while the pass processes events after its first
    // receiver: the release frames end the exchange, no poll follows them.
    Screen s({1, 3, 5});
    s.sim.clearLog();
    bool cancel = false;
    s.form->ConfirmQuit = [] { return true; };
    QTimer::singleShot(0, [&] { s.form->Form_Unload(cancel); });
    RunSteps();
    EXPECT_TRUE(EndRequested());
    const auto sent = s.sent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent.front(), "%01N\r");
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
              std::vector<std::string>(3, "#00A0\r"));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "#00A0\r"), 3);
}

TEST(Exit, AnsweredAtOnceDuringAQorWait)
{
    // A lamp click on a receiver that never answers starts a wait that only
    // a second click ends; Exit meanwhile is asked within a step of it.
    Screen s({1}, 0, true);
    s.sim.makeBusy(1, 60000);
    std::vector<std::int64_t> askedAt;
    const std::int64_t start = platform::monotonicMs();
    s.form->ConfirmQuit = [&] {
        askedAt.push_back(platform::monotonicMs() - start);
        return askedAt.size() > 1; // No, then Yes
    };
    bool cancel = false;
    QTimer::singleShot(600, [&] { s.form->Form_Unload(cancel); });
    std::size_t sentAfterNo = 0;
    QTimer::singleShot(2000, [&] {
        sentAfterNo = s.sent().size();
        s.form->Form_Unload(cancel);
    });
    // (A second lamp click ends the wait should the quit never be asked or
    // the Yes not end it: long after both, however busy the machine.)
    QTimer safety;
    safety.setSingleShot(true);
    bool safetyClicked = false;
    QObject::connect(&safety, &QTimer::timeout, [&] {
        safetyClicked = true;
        s.form->PILOT_SIGN_Click(0);
    });
    safety.start(60000);
    s.form->PILOT_SIGN_Click(0);
    const std::int64_t returnedAt = platform::monotonicMs() - start;
    ASSERT_EQ(askedAt.size(), 2u);
    // Both asked while the wait ran, which only the Yes ended.
    EXPECT_FALSE(safetyClicked);
    EXPECT_LT(askedAt[1], returnedAt);
    // After the No the wait went on: more connect tries followed.
    std::size_t connects = 0;
    const auto sent = s.sent();
    for (std::size_t i = 0; i < sentAfterNo && i < sent.size(); ++i)
        connects += sent[i] == "#01A1\r";
    EXPECT_GE(connects, 3u);
    // After the Yes the wait ended, with the receivers released.
    EXPECT_TRUE(EndRequested());
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.back(), "#00A0\r");
    EXPECT_EQ(s.form->panel(0).PILOT_SIGN->pictureName(), "RedBall");
}

TEST(Scan, SkipInTheDialogEndsTheScanAfterTheCurrentAddress)
{
    Screen s({1, 3});
    s.sim.clearLog();
    QString portText, progressText;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<frmCheckNet *>(w)) {
                portText = d->Label1->text();
                progressText = d->Label2->text();
                d->Label3_Click();
            }
        }
    });
    s.form->mnuAuto_Click();
    EXPECT_EQ(portText, "Checking Connected Receivers --> COM2");
    EXPECT_EQ(progressText, " 1%");
    EXPECT_EQ(s.sent(), std::vector<std::string>({"#00A1\r", "#00A1\r", "#00A1\r", "%01M\r"}));
    EXPECT_EQ(module1().ReceiverCount, 1);
    EXPECT_TRUE(s.form->panel(0).RcvPanel->isEnabled());
    EXPECT_FALSE(s.form->panel(1).RcvPanel->isEnabled());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmCheckNet *>(w), nullptr) << "the dialog is gone";
}

TEST(Views, PagedFullAndHidden)
{
    Screen s({1, 3});
    frmMain &f = *s.form;
    EXPECT_EQ(f.panel(0).RcvPanel->pos(), f.panel(32).RcvPanel->pos());
    EXPECT_EQ(f.panel(8).RcvPanel->y(), f.panel(0).RcvPanel->height());
    EXPECT_EQ(f.panel(39).RcvPanel->y(), f.panel(32).RcvPanel->y());
    EXPECT_TRUE(f.cmdPage1->font().bold());

    f.ScreenWidthPixels = [] { return 1023; };
    QTimer::singleShot(50, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QMessageBox"))
                w->close();
    });
    f.mnuFullView_Click();
    EXPECT_FALSE(f.mnuFullView->isChecked());
    f.ScreenWidthPixels = [] { return 1024; };
    f.mnuFullView_Click();
    EXPECT_TRUE(f.mnuFullView->isChecked());
    EXPECT_EQ(f.panel(10).RcvPanel->x(), f.panel(0).RcvPanel->x());
    EXPECT_EQ(f.panel(10).RcvPanel->y(), f.panel(0).RcvPanel->height());
    EXPECT_EQ(f.panel(63).RcvPanel->y(), twips::toPx(6 * 1572));
    EXPECT_FALSE(f.cmdPage1->isVisibleTo(&f));
    f.mnuFullView_Click();
    EXPECT_TRUE(f.cmdPage1->isVisibleTo(&f));

    f.mnuHide_Click();
    EXPECT_TRUE(f.mnuHide->isChecked());
    EXPECT_TRUE(f.panel(1).RcvPanel->isVisibleTo(&f));
    EXPECT_FALSE(f.panel(2).RcvPanel->isVisibleTo(&f));
    EXPECT_FALSE(f.panel(63).RcvPanel->isVisibleTo(&f));
    f.mnuHide_Click();
    EXPECT_TRUE(f.panel(63).RcvPanel->isVisibleTo(&f));
}

namespace {

// The widget on top at the middle of `w`: `w` itself (or a child) when it
// shows, a panel of the page in front or the backdrop when it is covered.
bool ShowsOnTop(QWidget *w)
{
    QWidget *window = w->window();
    if (!w->isVisible())
        return false;
    const QWidget *top = window->childAt(window->mapFromGlobal(w->mapToGlobal(w->rect().center())));
    return top == w || w->isAncestorOf(top);
}

// The panel a widget belongs to, or -1.
int PanelOf(frmMain &f, const QWidget *w)
{
    for (int i = 0; i < f.panelCount(); ++i)
        if (f.panel(i).RcvPanel->isAncestorOf(w))
            return i;
    return -1;
}

// Tab from the focused control until the focus comes back to it: every
// control the focus stops on, in order.
std::vector<QWidget *> TabWalk(QWidget *start)
{
    std::vector<QWidget *> seen;
    start->setFocus();
    for (int k = 0; k < 300; ++k) {
        QWidget *now = QApplication::focusWidget();
        if (!now)
            break;
        QTest::keyClick(now, Qt::Key_Tab);
        seen.push_back(QApplication::focusWidget());
        if (seen.back() == start)
            break;
    }
    return seen;
}

} // namespace

TEST(Views, OnlyPanelsInFrontTakeTheFocus)
{
    // 40 receivers: panels 32..39 are page 2's, behind page 1's panels.
    std::vector<int> addresses;
    for (int a = 1; a <= 40; ++a)
        addresses.push_back(a);
    Screen s(addresses);
    frmMain &f = *s.form;
    ASSERT_EQ(module1().ReceiverCount, 40);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 30000));

    // Each view and page: every stop of the walk shows, and every enabled
    // button that shows is a stop.
    const auto check = [&](const char *view, int firstPanel, int endPanel) {
        const std::vector<QWidget *> walk = TabWalk(f.cmdPage1->isVisible() ? static_cast<QWidget *>(f.cmdPage1)
                                                                           : f.panel(0).Mute);
        std::set<int> panels;
        for (QWidget *w : walk) {
            ASSERT_NE(w, nullptr) << view;
            EXPECT_TRUE(ShowsOnTop(w)) << view << ": the focus stops on " << w->metaObject()->className()
                                       << " of panel " << PanelOf(f, w) << ", out of sight";
            if (PanelOf(f, w) >= 0)
                panels.insert(PanelOf(f, w));
        }
        std::set<int> want;
        for (int i = firstPanel; i < endPanel; ++i)
            want.insert(i);
        EXPECT_EQ(panels, want) << view;
    };
    check("page 1", 0, 32);
    f.cmdPage2->click();
    check("page 2", 32, 40);
    f.ScreenWidthPixels = [] { return 1024; };
    f.mnuFullView_Click();
    check("full view", 0, 40);
    f.mnuFullView_Click();
    check("paged view again", 0, 32);

    // Space on a button of page 2 while page 1 is in front sends nothing,
    // also on one that held the focus as its page went behind.
    s.sim.clearLog();
    QTest::keyClick(f.panel(33).Mute, Qt::Key_Space);
    QTest::keyClick(f.panel(33).More, Qt::Key_Space);
    f.cmdPage2->click();
    f.panel(34).Mute->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.panel(34).Mute);
    f.cmdPage1->click();
    EXPECT_NE(QApplication::focusWidget(), f.panel(34).Mute);
    QTest::keyClick(f.panel(34).Mute, Qt::Key_Space);
    EXPECT_EQ(s.sent(), std::vector<std::string> {});
    EXPECT_FALSE(module1().ReceiverTable[33].Muted);
    EXPECT_FALSE(module1().ReceiverTable[34].Muted);
    EXPECT_FALSE(s.sim.receiver(34)->muted);
    // The same key on a button in front still mutes its receiver.
    QTest::keyClick(f.panel(1).Mute, Qt::Key_Space);
    EXPECT_EQ(s.sent(), std::vector<std::string> {"#02B1\r"});
    f.hide();
}

namespace {
// The real port, with the time the program wrote each frame (its own send
// times, which a loaded machine cannot shorten).
struct StampedPort : platform::SerialDevice {
    platform::SerialPort port;
    std::vector<std::int64_t> writeUs;
    bool open(const std::string &name) override { return port.open(name); }
    bool configure(const platform::LineSettings &s) override { return port.configure(s); }
    void setReadTimeout(int ms) override { port.setReadTimeout(ms); }
    bool isOpen() const override { return port.isOpen(); }
    void close() override { port.close(); }
    bool purgeInput() override { return port.purgeInput(); }
    bool write(const std::string &bytes) override
    {
        writeUs.push_back(platform::monotonicUs());
        return port.write(bytes);
    }
    ReadResult readByte(char &out) override { return port.readByte(out); }
};
} // namespace
TEST(Exit, YesDuringAutoDetectEndsTheScanAtItsNextAddress)
{
    Screen s({1});
    s.sim.clearLog();
    bool cancel = false;
    QTimer::singleShot(300, [&] { s.form->Form_Unload(cancel); });
    s.form->mnuAuto_Click();
    // The scan stops after the address being asked when the quit was
    // answered (a few addresses in), not after all 64.
    EXPECT_TRUE(EndRequested());
    const auto sent = s.sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.back(), "#00A0\r");
    EXPECT_LT(sent.size(), 3u + 20u + 3u);
}

TEST(Exit, ThreeReleasesFiftyMillisecondsApart)
{
    Screen s({1});
    // The same port, now with the program's send times.
    auto stamped = std::make_unique<StampedPort>();
    StampedPort *port = stamped.get();
    LegacyLine &old = *module1().MSComm1;
    auto line = std::make_unique<LegacyLine>(std::move(stamped));
    line->setCommPort(old.commPort());
    line->setBaudrate(old.baudrate());
    old.close();
    module1().MSComm1 = std::move(line);
    s.paced.pace();
    ASSERT_TRUE(module1().MSComm1->open());
    s.sim.clearLog();

    bool cancel = false;
    s.form->ConfirmQuit = [] { return false; };
    s.form->Form_Unload(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(EndRequested());
    s.form->ConfirmQuit = [] { return true; };
    cancel = false;
    s.form->Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(EndRequested());

    // The program waits 50 ms after each release (counted in whole
    // milliseconds, so a wait may end up to 1 ms early).
    ASSERT_EQ(port->writeUs.size(), 3u);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GE(port->writeUs[i] - port->writeUs[i - 1], 49000) << i;
    // The receiver gets all three; it sees the gaps with the jitter of its
    // own reading, which a machine busy with other work stretches by a few
    // milliseconds either way.
    const auto e = s.sentEntries();
    ASSERT_EQ(e.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(e[i].bytes, "#00A0\r");
    EXPECT_GE(e[2].timeUs - e[0].timeUs, 2 * 49000 - 20000);
    EXPECT_EQ(RunLoop(), 0) << "the loop ends at once";
}

TEST(Exit, ClosedPortSendsNothing)
{
    Screen s({1});
    module1().MSComm1->close();
    s.sim.clearLog();
    bool cancel = false;
    s.form->Form_Unload(cancel);
    EXPECT_TRUE(EndRequested());
    EXPECT_TRUE(s.sent().empty());
}

TEST(Splash, LogoPlacement)
{
    // 390 x 165 pixels: 1000 twips high, centred, 230 below the frame's edge.
    const auto p = frmSplash::PlaceLogo(5850, 2475);
    EXPECT_NEAR(p.height, 1000, 1e-9);
    EXPECT_NEAR(p.width, 2363.6, 0.1);
    EXPECT_NEAR(p.left, (7305 - p.width) / 2, 1e-9);
    EXPECT_EQ(p.top, 230);
    EXPECT_TRUE(p.stretched);
    const auto wide = frmSplash::PlaceLogo(14210, 500); // twice the limit wide
    EXPECT_NEAR(wide.width, 7105, 1e-9);
    EXPECT_NEAR(wide.height, 250, 1e-9);
    const auto small = frmSplash::PlaceLogo(3000, 900);
    EXPECT_FALSE(small.stretched);
    EXPECT_EQ(small.width, 3000);
    frmSplash splash;
    EXPECT_EQ(splash.lblProductName->text(), "QOR-K9");
}

TEST(Instance, ASecondStartEndsShowingNothing)
{
    platform::InstanceLock first("KESTA_KVT");
    ASSERT_TRUE(first.tryAcquire());
    QProcess kvt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    kvt.setProcessEnvironment(env);
    kvt.start(QString::fromLatin1(KVT_EXE), {});
    ASSERT_TRUE(kvt.waitForFinished(60000));
    EXPECT_EQ(kvt.exitCode(), 0);
    EXPECT_TRUE(kvt.readAllStandardOutput().isEmpty());
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    g_home = &home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
