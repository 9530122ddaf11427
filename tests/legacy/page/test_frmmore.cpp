// The detail page's window on a simulated legacy line: the controls where
// and as they are laid out, set-up from the receiver's record, the steps of
// the loop, and its close.
#include "legacy/line/hexcodes.h"
#include "legacy/line/module1.h"
#include "legacy/mainscreen/frmmain.h"
#include "legacy/mainscreen/runloop.h"
#include "legacy/page/frmmore.h"
#include "legacy/page/pagenumbers.h"
#include "legacy/widgets/twips.h"
#include "platform/clock.h"
#include "sim/bank.h"
#include "sim/simulator.h"
#include "tests/legacy/scripteddevice.h"
#include "tests/legacy/simclock.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTabBar>
#include <QWindow>

#include <map>
#include <set>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvt;

namespace {

const char *kBank = R"(
[air]
carrier = 742.000 0x62 0x5A

[receiver 07]
family    = legacy
firmware  = 2.10
name      = MIC1
band      = 740.000 770.000
plan      = 8 12 740.125 1875 250
group     = 2
channel   = 4
squelch   = 99 20 0x10 1
rf_a      = 0x50
rf_b      = 0x48
)";

class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
        ASSERT_TRUE(simulator.start(dir.path().toStdString(), "COM3")) << simulator.error();
        ResetModule1();
        paced.pace();
        Module1 &m = module1();
        m.Retry = 0;
        m.LevelTable = BuildLevelTable();
        m.PanelCount = MaxPanels;
        m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
        m.MSComm1->setCommPort(3);
        ASSERT_TRUE(m.MSComm1->open());
        std::string reply;
        ASSERT_TRUE(SendAndReceive("%07M\r", 41, reply, 100));
        ReceiverRecord &r = m.ReceiverTable[0];
        r.Address = 7;
        r.Online = true;
        ASSERT_TRUE(ParseSettingsReply(reply, r));
        m.CurrentPanel = 0;
        m.RunMode = RunDetailPoll;
        page.ShowMessage = [this](const QString &t) { messages.push_back(t.toStdString()); };
        page.Form_Load();
        simulator.clearLog();
    }
    void TearDown() override
    {
        bool cancel = false;
        module1().QorRunning = false;
        page.Form_Unload(cancel);
    }
    // Lets `b` go as soon as the squelch shown is past `value` (the hold
    // has repeated), however late a busy machine lets the hold get there;
    // after half a minute in any case, should it never.
    void releaseOnceShownAbove(QPushButton *b, int value)
    {
        auto *poll = new QTimer(&page);
        const std::int64_t giveUp = platform::monotonicMs() + 30000;
        QObject::connect(poll, &QTimer::timeout, &page, [this, poll, b, value, giveUp] {
            if (page.SquelchText->text().trimmed().toInt() <= value && platform::monotonicMs() < giveUp)
                return;
            poll->stop();
            poll->deleteLater();
            QTest::mouseRelease(b, Qt::LeftButton);
        });
        poll->start(5);
    }
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const auto &e : simulator.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }

    QTemporaryDir dir;
    sim::Simulator simulator {sim::Bank::fromText(kBank)};
    // Each exchange has one try: it times out on what the receiver does, not
    // on how late a busy machine lets the simulator answer.
    LinePacedBySimulator paced {simulator};
    frmMore page;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(Page, LaidOutInTwips)
{
    EXPECT_EQ(page.windowTitle(), "Detail Functions");
    EXPECT_EQ(page.size(), twips::size(8580, 7485));
    EXPECT_EQ(page.FrameA->geometry(), twips::rect(120, 0, 3015, 3735));
    EXPECT_EQ(page.FrameB->geometry(), twips::rect(3180, 144, 5205, 3135));
    EXPECT_EQ(page.SSTab1->geometry(), twips::rect(90, 3930, 8355, 3465));
    EXPECT_EQ(page.txtFreq->geometry(), twips::rect(1290, 2070, 1125, 360));
    EXPECT_EQ(page.cmdQor->geometry(), twips::rect(3210, 3300, 675, 315));
    EXPECT_EQ(page.cmdExit->geometry(), twips::rect(7680, 3300, 700, 315));
    EXPECT_EQ(page.cmdQor->text(), "QOR");
    EXPECT_EQ(page.cmdWrite->text(), "Write");
    EXPECT_EQ(page.SSTab1->tabText(0), "Spectrum");
    EXPECT_EQ(page.SSTab1->tabText(1), "RF-Monitor");
    EXPECT_EQ(page.txtAddr->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(page.txtRName->palette().color(QPalette::Base), QColor(255, 255, 255));
}

TEST_F(Page, SetUpFromTheRecord)
{
    EXPECT_EQ(page.txtAddr->text(), "7");
    EXPECT_EQ(page.txtRName->text(), "MIC1  ");
    EXPECT_EQ(page.txtGroup->text(), "2");
    EXPECT_EQ(page.txtChannel->text(), "4");
    EXPECT_EQ(page.txtBandStart->text(), "740.000");
    EXPECT_EQ(page.txtBandStop->text(), "770.000");
    EXPECT_EQ(page.lbBandStart->text(), "740.000");
    EXPECT_EQ(page.SP_Run->text(), "Run");
    EXPECT_EQ(page.RF_Elapsed->text(), " 00:00:00:0");
    EXPECT_EQ(page.DropA->text(), "0");
    EXPECT_TRUE(messages.empty());
    // Squelch 20 of the bank: its threshold box and number on the squelch bar.
    EXPECT_EQ(page.SquelchText->text(), QStringLiteral(" 20"));
    EXPECT_EQ(page.PB_SQ->colorAt(page.SquelchText->x() + 1, 1), QColor(255, 128, 255));
}

TEST_F(Page, StepsOfTheLoop)
{
    page.ReadOneAD();
    EXPECT_EQ(sent(), std::vector<std::string> {"%07N\r"});
    page.SP_Run_Click();
    EXPECT_EQ(module1().RunMode, RunSpectrum);
    EXPECT_EQ(page.SP_Run->text(), "Stop");
    page.ScanFreq();
    EXPECT_EQ(sent().back().substr(0, 4), "#07E");
    EXPECT_EQ(page.txtGroup->text(), "**");
    EXPECT_EQ(page.txtFreq->text(), "740.000");
}

TEST_F(Page, SilentReceiverClosesThePageAfterItsStep)
{
    simulator.makeBusy(7, 60000);
    page.ReadOneAD();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "MIC1   no response!, address= 7\r\n");
    EXPECT_EQ(module1().RunMode, RunMainPoll);
    EXPECT_TRUE(page.loaded()); // not from inside the step
    QApplication::processEvents();
    EXPECT_FALSE(page.loaded());
}

TEST_F(Page, LostLineClosesThePageAfterItsStepWhateverItWasDoing)
{
    // The adapter is pulled out while the page polls its receiver, or
    // while it sweeps: the step says the receiver does not answer, the main
    // screen's poll takes over and the page goes, with nothing more tried.
    for (const bool sweeping : {false, true}) {
        if (!page.loaded()) {
            simulator.stop();
            ASSERT_TRUE(simulator.start(dir.path().toStdString(), "COM3")) << simulator.error();
            ASSERT_TRUE(module1().MSComm1->open());
            module1().RunMode = RunDetailPoll;
            page.Form_Load();
        }
        messages.clear();
        if (sweeping)
            page.SP_Run_Click();
        simulator.hangUp();
        if (sweeping)
            page.ScanFreq();
        else
            page.ReadOneAD();
        EXPECT_FALSE(module1().MSComm1->isOpen()) << sweeping;
        EXPECT_TRUE(module1().MSComm1->lineLost()) << sweeping;
        ASSERT_EQ(messages.size(), 1u) << sweeping;
        EXPECT_EQ(messages[0], "MIC1   no response!, address= 7\r\n");
        EXPECT_EQ(module1().RunMode, RunMainPoll) << sweeping;
        QApplication::processEvents();
        EXPECT_FALSE(page.loaded()) << sweeping;
    }
}

TEST_F(Page, CloseRefusedDuringQorAndSendsTheCloseCommand)
{
    module1().QorRunning = true;
    bool cancel = false;
    page.Form_Unload(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(page.loaded());
    module1().QorRunning = false;
    cancel = false;
    page.Form_Unload(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(module1().RunMode, RunMainPoll);
    EXPECT_EQ(sent(), std::vector<std::string> {"#07NS\r"});
}

TEST_F(Page, EachOpeningStartsAsTheFirst)
{
    page.show();
    // A continuous sweep at 125 kHz, a marker, a recorder step, the second
    // tab and the focus on Exit...
    page.Option4->click();
    page.optCont->setChecked(true);
    page.SP_Run_Click();
    page.ScanFreq();
    page.PB_Spec_MouseMove(1, 40);
    page.RF_Run_Click();
    page.RFRecorder();
    page.SSTab1->setCurrentIndex(1);
    page.cmdExit->setFocus();
    ASSERT_FALSE(page.lbSP_Freq->text().isEmpty());
    ASSERT_FALSE(page.lbRFA_dBm->text().isEmpty());
    bool cancel = false;
    page.Form_Unload(cancel);
    ASSERT_FALSE(cancel);

    // ...none of it is there when the page opens again.
    page.Form_Load();
    page.show();
    EXPECT_EQ(page.windowTitle(), "Detail Functions");
    EXPECT_TRUE(page.optSingle->isChecked());
    EXPECT_FALSE(page.optCont->isChecked());
    EXPECT_TRUE(page.Option1->isChecked());
    EXPECT_EQ(page.SSTab1->currentIndex(), 0);
    EXPECT_EQ(page.focusWidget(), page.txtAddr);
    for (QLabel *l : {page.lbSP_Freq, page.lbSP_dBm, page.lbSP_uV, page.lbRFA_dBm, page.lbRFA_uV, page.lbRFB_dBm,
                      page.lbRFB_uV})
        EXPECT_TRUE(l->text().isEmpty()) << l->text().toStdString();
    EXPECT_EQ(page.SP_Run->text(), "Run");
    EXPECT_EQ(page.SP_Elapsed->text(), " 00:00:00:0");
    EXPECT_EQ(page.RF_Elapsed->text(), " 00:00:00:0");
    EXPECT_EQ(module1().RunMode, RunDetailPoll);
}

TEST_F(Page, MarkerDragSetsTheUserFrequencyWithoutTuning)
{
    const std::string before = module1().ReceiverTable[0].UserFreqCode;
    const bool mode = module1().ReceiverTable[0].UserFreqMode;
    const double per = static_cast<double>(page.ChartWidth) / module1().ReceiverTable[0].BandSteps;
    page.PB_Spec_MouseMove(1, 10.5 * per);
    const std::string dragged = module1().ReceiverTable[0].UserFreqCode;
    EXPECT_NE(dragged, before);
    // The code the frequency box's entry would send for the marker's point.
    const double shown = page.lbSP_Freq->text().chopped(3).toDouble();
    EXPECT_GT(shown, 740.2);
    EXPECT_EQ(dragged, kvtpage::ComputeNA(shown)) << page.lbSP_Freq->text().toStdString();
    EXPECT_EQ(module1().ReceiverTable[0].UserFreqMode, mode);
    EXPECT_TRUE(sent().empty());
    // Without the button down the marker stays where it is.
    page.PB_Spec_MouseMove(0, 30.5 * per);
    EXPECT_EQ(module1().ReceiverTable[0].UserFreqCode, dragged);
    // A click tunes to the last mouse position and keeps the code even when
    // the receiver does not answer.
    simulator.makeBusy(7, 60000);
    page.PB_Spec_Click();
    EXPECT_EQ(module1().ReceiverTable[0].UserFreqCode,
              kvtpage::ComputeNA(page.lbSP_Freq->text().chopped(3).toDouble()));
    EXPECT_GT(HexToDec(module1().ReceiverTable[0].UserFreqCode), HexToDec(dragged) + 15);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(Page, QorCaptionBlinksBlankNeverTheProgramName)
{
    simulator.updateReceiver(7, [](sim::Receiver &rx) { rx.qorMs = 700; });
    page.show();
    std::set<QString> titles;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { titles.insert(page.windowHandle()->title()); });
    watch.start(20);
    page.cmdQor_Click();
    watch.stop();
    // The window's messages run only in the dark phase of the blink.
    EXPECT_TRUE(titles.count(QStringLiteral(" "))) << titles.size();
    for (const QString &t : titles)
        EXPECT_FALSE(t.isEmpty() || t.contains(QStringLiteral("KVT"))) << t.toStdString();
    EXPECT_EQ(page.windowTitle(), "Detail Functions");
}

TEST_F(Page, GroupButtonCommittedOnlyOnTheAnswer)
{
    page.cmdGroupUp->click();
    EXPECT_EQ(sent(), std::vector<std::string> {"#07D34\r"});
    EXPECT_EQ(module1().ReceiverTable[0].Group, 3);
    EXPECT_EQ(page.txtGroup->text(), "3");
    EXPECT_EQ(simulator.receiver(7)->group, 3);
    // A silent receiver: the message, and the page and record stay.
    simulator.makeBusy(7, 60000);
    page.cmdGroupUp->click();
    EXPECT_EQ(messages, std::vector<std::string> {"No Response from receiver!"});
    EXPECT_EQ(module1().ReceiverTable[0].Group, 3);
    EXPECT_EQ(page.txtGroup->text(), "3");
}

TEST_F(Page, FrequencyEntryOntoTheGrid)
{
    page.txtFreq->setFocus();
    page.txtFreq->setText("745.03");
    QTest::keyClick(page.txtFreq, Qt::Key_Return);
    EXPECT_EQ(page.txtFreq->text(), "745.025");
    EXPECT_EQ(page.txtGroup->text(), "**");
    EXPECT_TRUE(module1().ReceiverTable[0].UserFreqMode);
    EXPECT_EQ(sent().back(), "#07K" + kvtpage::ComputeNA(745.025) + "\r");
    page.txtFreq->setText("770.025");
    QTest::keyClick(page.txtFreq, Qt::Key_Return);
    EXPECT_EQ(messages.back(), "Frequency out of range!");
    EXPECT_EQ(page.txtFreq->text(), "745.025");
}

TEST_F(Page, NameKeysFilteredAndSentOnEnter)
{
    page.txtRName->clear();
    QTest::keyClicks(page.txtRName, "vox");
    EXPECT_EQ(page.txtRName->text(), "");
    EXPECT_EQ(messages.size(), 3u);
    QTest::keyClicks(page.txtRName, "VOX");
    QTest::keyClick(page.txtRName, Qt::Key_Return);
    EXPECT_EQ(sent().back(), "#07CVOX   \r");
    EXPECT_EQ(module1().ReceiverTable[0].Name, "VOX   ");
}

TEST_F(Page, AddressChangeVerified)
{
    page.ConfirmAddressChange = [] { return true; };
    page.txtAddr->setText("26");
    QTest::keyClick(page.txtAddr, Qt::Key_Return);
    EXPECT_EQ(sent(), (std::vector<std::string> {"%1AL\r", "#07L1A\r", "%1AL\r"}));
    EXPECT_EQ(module1().ReceiverTable[0].Address, 26);
    EXPECT_EQ(page.AddrHex, "1A");
    page.txtAddr->setText("65");
    QTest::keyClick(page.txtAddr, Qt::Key_Return);
    EXPECT_EQ(messages.back(), "Valid Address is 1 to 64");
}

TEST(PageNames, ANameIsDrawnSmallerOnlyWhereItDoesNotFit)
{
    // The receiver at 07 answers on a scripted line, at once: the name and
    // the address change are taken whatever the machine's load.
    bool moved = false;
    auto device = std::make_unique<ScriptedDevice>();
    device->answer = [&moved](const std::string &frame) -> std::string {
        if (frame.rfind("#07C", 0) == 0)
            return "$07\r";
        if (frame == "#07L1A\r") {
            moved = true;
            return "$07\r";
        }
        if (frame == "%1AL\r" && moved)
            return "$1A\r";
        return {};
    };
    ResetModule1(std::move(device));
    Module1 &m = module1();
    m.Retry = 0;
    m.PanelCount = MaxPanels;
    m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
    ASSERT_TRUE(m.MSComm1->open());
    ReceiverRecord &r = m.ReceiverTable[0];
    r.Address = 7;
    r.Name = "MIC1  ";
    r.Online = true;
    r.Group = 2;
    r.Channel = 4;
    r.GroupChannelLimits = "8CCCCCCCCCCC";
    r.FreqCode = r.UserFreqCode = "2A3D";
    r.BandStartCode = "2A2E";
    r.BandSteps = 1200;
    r.Squelch = 20;
    r.Version = "2.10";
    m.ReceiverCount = 1;
    m.CurrentPanel = 0;
    m.RunMode = RunDetailPoll;
    // The main screen whose panel 0 the page's name and address changes
    // relabel, in the address-and-name view.
    frmMain main;
    QLabel *label = main.panel(0).lbRname;
    main.menus().mnu_PM_Rname_Click();
    EXPECT_EQ(label->text(), "07 MIC1  ");
    EXPECT_EQ(label->font().pointSizeF(), 9.75);
    frmMore page;
    std::vector<std::string> messages;
    page.ShowMessage = [&messages](const QString &t) { messages.push_back(t.toStdString()); };
    page.Form_Load();
    const double pageSize = page.font().pointSizeF();
    EXPECT_EQ(page.txtRName->font().pointSizeF(), pageSize);
    const auto wholeIn = [](const QLabel *l) {
        return QFontMetrics(l->font()).size(0, l->text()).width() <= l->contentsRect().width();
    };
    // A name keeps the page's size in the Name box and 9.75 pt on its panel
    // where it fits; there and here a wider one is drawn smaller, whole.
    // "MMMMMM" still fits the Name box at the page's size on this platform's
    // fonts, but not the panel at 9.75 pt.
    struct Typed {
        const char *name, *label;
        bool boxSmaller, labelSmaller;
    };
    for (const Typed &t : {Typed {"WWWWWW", "07 WWWWWW", true, true}, Typed {"LEAD 1", "07 LEAD 1", false, false},
                           Typed {"MMMMMM", "07 MMMMMM", false, true}}) {
        SCOPED_TRACE(t.name);
        page.txtRName->clear();
        QTest::keyClicks(page.txtRName, t.name);
        if (t.boxSmaller)
            EXPECT_LT(page.txtRName->font().pointSizeF(), pageSize);
        else
            EXPECT_EQ(page.txtRName->font().pointSizeF(), pageSize);
        QTest::keyClick(page.txtRName, Qt::Key_Return);
        EXPECT_EQ(page.txtRName->text(), t.name);
        EXPECT_EQ(label->text(), t.label);
        EXPECT_TRUE(wholeIn(label)) << label->font().pointSizeF() << " pt";
        if (t.labelSmaller) {
            QFont designed = label->font();
            designed.setPointSizeF(9.75);
            ASSERT_GT(QFontMetrics(designed).size(0, label->text()).width(), label->contentsRect().width())
                << "a name that fits at 9.75 pt proves nothing here";
            EXPECT_LT(label->font().pointSizeF(), 9.75);
        } else {
            EXPECT_EQ(label->font().pointSizeF(), 9.75);
        }
    }
    // The squelch view, then an address change: the panel takes the address
    // and the wide name, smaller again.
    main.menus().mnu_PM_SQ_Click();
    EXPECT_EQ(label->text(), "SQ  20");
    EXPECT_EQ(label->font().pointSizeF(), 9.75);
    page.ConfirmAddressChange = [] { return true; };
    page.txtAddr->setText("26");
    QTest::keyClick(page.txtAddr, Qt::Key_Return);
    EXPECT_EQ(label->text(), "26 MMMMMM");
    EXPECT_TRUE(wholeIn(label)) << label->font().pointSizeF() << " pt";
    EXPECT_LT(label->font().pointSizeF(), 9.75);
    EXPECT_TRUE(messages.empty()) << messages.front();
    bool cancel = false;
    page.Form_Unload(cancel);
}

TEST_F(Page, ClosedDuringASquelchHoldSendsNoSquelch)
{
    // The page closes while ">" is held: the hold ends at its next event
    // pass, nothing but the close goes on the line, the record keeps 20.
    QTimer::singleShot(450, &page, [this] { page.cmdExit_Click(); });
    QTest::mousePress(page.cmdSQinc, Qt::LeftButton);
    EXPECT_FALSE(page.loaded());
    EXPECT_EQ(sent(), std::vector<std::string> {"#07NS\r"});
    EXPECT_EQ(module1().ReceiverTable[0].Squelch, 20);
    QTest::mouseRelease(page.cmdSQinc, Qt::LeftButton);
    EXPECT_EQ(sent(), std::vector<std::string> {"#07NS\r"});
}

TEST_F(Page, SquelchHoldSendsOnceOnRelease)
{
    releaseOnceShownAbove(page.cmdSQinc, 21);
    QTest::mousePress(page.cmdSQinc, Qt::LeftButton);
    const auto s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].substr(0, 4), "#07F");
    const int value = static_cast<int>(kvtpage::HexValue(s[0].substr(4, 2)));
    EXPECT_GT(value, 21); // more than the first step: it repeated
    EXPECT_EQ(module1().ReceiverTable[0].Squelch, value);
    EXPECT_EQ(page.SquelchText->text(), QStringLiteral(" ") + QString::number(value));
}

TEST_F(Page, KeyboardAloneWalksEveryControlAndBack)
{
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, 30000));
    ASSERT_EQ(QApplication::focusWidget(), page.txtAddr);
    // Keyed text in the boxes with a key handler first: Tab leaves each of
    // them as it leaves any other control.
    const std::map<QWidget *, std::string> known = {
        {page.txtAddr, "txtAddr"}, {page.txtRName, "txtRName"}, {page.txtGroup, "txtGroup"},
        {page.cmdGroupDown, "cmdGroupDown"}, {page.cmdGroupUp, "cmdGroupUp"}, {page.txtChannel, "txtChannel"},
        {page.cmdChanDown, "cmdChanDown"}, {page.cmdChanUp, "cmdChanUp"}, {page.TV, "TV"}, {page.txtFreq, "txtFreq"},
        {page.cmdFreqDown, "cmdFreqDown"}, {page.cmdFreqUp, "cmdFreqUp"}, {page.txtBandStart, "txtBandStart"},
        {page.txtBandStop, "txtBandStop"}, {page.txtVer, "txtVer"}, {page.cmdSQdec, "cmdSQdec"},
        {page.cmdSQinc, "cmdSQinc"}, {page.Mute, "Mute"}, {page.DropRun, "DropRun"}, {page.DropPause, "DropPause"},
        {page.DropClear, "DropClear"}, {page.cmdQor, "cmdQor"}, {page.cmdWrite, "cmdWrite"}, {page.cmdExit, "cmdExit"},
        {page.SSTab1->tabBar(), "SSTab1"}, {page.SP_Run, "SP_Run"}, {page.SP_Clear, "SP_Clear"},
        {page.SP_Peak, "SP_Peak"}, {page.SP_Peak_Next, "SP_Peak_Next"}, {page.Option1, "Option1"},
        {page.Option2, "Option2"}, {page.Option3, "Option3"}, {page.Option4, "Option4"},
        {page.optSingle, "optSingle"}, {page.optCont, "optCont"}, {page.optHalt, "optHalt"},
        {page.cmdPrev, "cmdPrev"}, {page.cmdNext, "cmdNext"}, {page.RF_Run, "RF_Run"}, {page.RF_Stop, "RF_Stop"},
        {page.RF_Clear, "RF_Clear"}, {page.OptLow, "OptLow"}, {page.OptHigh, "OptHigh"}};
    const auto names = [&known](const std::vector<QWidget *> &widgets) {
        std::vector<std::string> out;
        for (QWidget *w : widgets)
            out.push_back(known.count(w) ? known.at(w) : (w ? w->metaObject()->className() : "(none)"));
        return out;
    };
    const auto walk = [this](Qt::Key key) {
        std::vector<QWidget *> seen;
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            seen.push_back(QApplication::focusWidget());
            if (seen.back() == page.txtAddr)
                break;
        }
        return seen;
    };
    const std::vector<QWidget *> settings = {
        page.txtRName, page.txtGroup, page.cmdGroupDown, page.cmdGroupUp, page.txtChannel, page.cmdChanDown,
        page.cmdChanUp, page.TV, page.txtFreq, page.cmdFreqDown, page.cmdFreqUp, page.txtBandStart, page.txtBandStop,
        page.txtVer, page.cmdSQdec, page.cmdSQinc, page.Mute, page.DropRun, page.DropPause, page.DropClear,
        page.cmdQor, page.cmdWrite, page.cmdExit, page.SSTab1->tabBar()};
    std::vector<QWidget *> spectrum = settings;
    for (QWidget *w : std::initializer_list<QWidget *> {page.SP_Run, page.SP_Clear, page.SP_Peak, page.SP_Peak_Next,
                                                       page.Option1, page.optSingle, page.cmdPrev, page.cmdNext,
                                                       page.txtAddr})
        spectrum.push_back(w);
    EXPECT_EQ(names(walk(Qt::Key_Tab)), names(spectrum));
    std::vector<QWidget *> back(spectrum.rbegin() + 1, spectrum.rend());
    back.push_back(page.txtAddr);
    EXPECT_EQ(names(walk(Qt::Key_Backtab)), names(back));

    // On the other tab its own controls follow the tab bar.
    page.SSTab1->setCurrentIndex(1);
    page.txtAddr->setFocus();
    std::vector<QWidget *> monitor = settings;
    for (QWidget *w : std::initializer_list<QWidget *> {page.RF_Run, page.RF_Stop, page.RF_Clear, page.OptLow,
                                                       page.txtAddr})
        monitor.push_back(w);
    EXPECT_EQ(names(walk(Qt::Key_Tab)), names(monitor));

    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(page.txtRName->text(), "MIC1  ");
    EXPECT_EQ(page.txtAddr->text(), "7");
    EXPECT_EQ(page.txtFreq->text(), "746.000");
}

TEST_F(Page, KeyboardClickOnASquelchButtonSendsTheSquelchUnchanged)
{
    // Space on the focused "<" or ">" is a click without a mouse press: no
    // step, no hold, the squelch as it is.
    for (QPushButton *b : {page.cmdSQdec, page.cmdSQinc}) {
        simulator.clearLog();
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
        EXPECT_EQ(sent(), std::vector<std::string> {"#07F14\r"}) << b->text().toStdString();
        EXPECT_EQ(module1().ReceiverTable[0].Squelch, 20);
    }
    // A mouse press and release after it still steps.
    simulator.clearLog();
    QTimer::singleShot(0, &page, [this] { QTest::mouseRelease(page.cmdSQinc, Qt::LeftButton); });
    QTest::mousePress(page.cmdSQinc, Qt::LeftButton);
    EXPECT_EQ(sent(), std::vector<std::string> {"#07F15\r"});
}

TEST_F(Page, EveryClickOnASquelchButtonStepsOnce)
{
    // A click as the mouse delivers it: a press (the second of a
    // double-click comes as a double-click event), then the release while
    // the press handles its events.
    // Held: let go once the hold has repeated past `heldPast`.
    const auto click = [this](QPushButton *b, bool secondOfDouble, int heldPast = 0) {
        if (heldPast)
            releaseOnceShownAbove(b, heldPast);
        else
            QTimer::singleShot(0, &page, [b] { QTest::mouseRelease(b, Qt::LeftButton); });
        if (secondOfDouble)
            QTest::mouseDClick(b, Qt::LeftButton);
        else
            QTest::mousePress(b, Qt::LeftButton);
        // A press that started no hold leaves the release to the loop.
        QCoreApplication::processEvents();
    };
    // A double-click on ">" from 20: two steps.
    click(page.cmdSQinc, false);
    click(page.cmdSQinc, true);
    EXPECT_EQ(sent(), (std::vector<std::string> {"#07F15\r", "#07F16\r"}));
    // Four quick clicks: two double-clicks in a row.
    simulator.clearLog();
    for (int k = 0; k < 4; ++k)
        click(page.cmdSQinc, k % 2 == 1);
    EXPECT_EQ(sent(), (std::vector<std::string> {"#07F17\r", "#07F18\r", "#07F19\r", "#07F1A\r"}));
    // The same down with "<".
    simulator.clearLog();
    click(page.cmdSQdec, false);
    click(page.cmdSQdec, true);
    EXPECT_EQ(sent(), (std::vector<std::string> {"#07F19\r", "#07F18\r"}));
    EXPECT_EQ(module1().ReceiverTable[0].Squelch, 24);
    EXPECT_EQ(page.SquelchText->text(), " 24");
    // The second press of a double-click held down repeats as any hold.
    simulator.clearLog();
    click(page.cmdSQinc, false);
    click(page.cmdSQinc, true, 26);
    const auto s = sent();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "#07F19\r");
    EXPECT_GT(kvtpage::HexValue(s[1].substr(4, 2)), 26) << s[1];
    EXPECT_TRUE(messages.empty());
}

TEST_F(Page, EditingKeysInTheKeyedBoxesEditAsInAnyBox)
{
    // Each key with the text this platform's keyboards give it; the box
    // must do what a line box without a key handler does, say nothing and
    // send nothing.
    struct Key {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
    };
    const Key keys[] = {
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b"},
        {"Left", Qt::Key_Left, Qt::NoModifier, ""},
        {"Right", Qt::Key_Right, Qt::NoModifier, ""},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, ""},
        {"Home", Qt::Key_Home, Qt::NoModifier, ""},
        {"End", Qt::Key_End, Qt::NoModifier, ""},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, ""},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03"},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, "\x18"},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "\x16"},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "\x1a"},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, "\x7f"},
    };
    const std::pair<QLineEdit *, const char *> boxes[] = {
        {page.txtAddr, "txtAddr"}, {page.txtRName, "txtRName"}, {page.txtFreq, "txtFreq"}};
    QLineEdit plain;
    for (const auto &[box, boxName] : boxes) {
        for (const Key &k : keys) {
            SCOPED_TRACE(std::string(boxName) + " " + k.name);
            QApplication::clipboard()->setText(QStringLiteral("47"));
            for (QLineEdit *e : {box, &plain}) {
                e->setText(QStringLiteral("12345"));
                e->setCursorPosition(2);
                e->setSelection(1, 2);
                e->setCursorPosition(2);
                QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
                QApplication::sendEvent(e, &press);
            }
            EXPECT_EQ(box->text().toStdString(), plain.text().toStdString());
            EXPECT_EQ(box->cursorPosition(), plain.cursorPosition());
            EXPECT_EQ(box->selectedText().toStdString(), plain.selectedText().toStdString());
            EXPECT_TRUE(messages.empty()) << messages.front();
            messages.clear();
        }
    }
    // The keys did edit: Delete took the character after the cursor, the
    // paste put the clipboard in.
    for (const char *text : {"\x7f", "\x16"}) {
        page.txtRName->setText(QStringLiteral("ABCDEF"));
        page.txtRName->setCursorPosition(0);
        const bool paste = text[0] == '\x16';
        QKeyEvent press(QEvent::KeyPress, paste ? Qt::Key_V : Qt::Key_Delete,
                        paste ? Qt::ControlModifier : Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(page.txtRName, &press);
        EXPECT_EQ(page.txtRName->text(), paste ? "47ABCDEF" : "BCDEF");
    }
    EXPECT_TRUE(sent().empty());

    // Pasted text the key filter would refuse is refused on Enter, as text
    // pasted by the box's own menu: the message, nothing on the line, the
    // receiver's name back in the box.
    QApplication::clipboard()->setText(QStringLiteral("A#B"));
    page.txtRName->clear();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(page.txtRName, &paste);
    EXPECT_EQ(page.txtRName->text(), "A#B");
    QTest::keyClick(page.txtRName, Qt::Key_Return);
    EXPECT_EQ(messages, std::vector<std::string> {"Please enter 0-9 or A-Z or +-*/"});
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(page.txtRName->text(), "MIC1  ");
    // A refused character typed is still refused at once.
    messages.clear();
    QTest::keyClick(page.txtRName, Qt::Key_NumberSign);
    EXPECT_EQ(messages, std::vector<std::string> {"Please enter 0-9 or A-Z or +-*/"});
    EXPECT_EQ(page.txtRName->text(), "MIC1  ");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
