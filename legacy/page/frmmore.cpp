/*
 * Runs the detail page of one receiver panel. It builds its widgets at twip positions, fills them
 * from the receiver's record on Form_Load, and registers three run-loop steps: the meter poll, the
 * spectrum sweep and the RF recorder. Each load creates the objects that hold the page's logic
 * (PageExchanges, PageSteps, SpectrumSweep, SquelchHold). Clicks and keys are forwarded to them,
 * and what they return is drawn here, so every handler needs Form_Load to have run first.
 * Form_Unload puts the run mode back to the main poll and removes the steps. Install connects the
 * single page instance to the main screen's show, unload and refresh callbacks.
 */
#include "legacy/page/frmmore.h"

#include "legacy/line/module1.h"
#include "legacy/mainscreen/frmmain.h"
#include "legacy/mainscreen/runloop.h"
#include "legacy/page/pagenumbers.h"
#include "legacy/page/pagesetup.h"
#include "legacy/page/tracedraw.h"
#include "legacy/widgets/pictures.h"
#include "legacy/widgets/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QTime>
#include <QTabBar>
#include <QTimer>

#include <utility>
#include <vector>

namespace kvt {

using namespace kvtpage;

namespace {

// A key that moves the focus, moves the cursor or edits the box's text
// (deletes, selects, copies, pastes, undoes): no typed character.
bool IsEditingKey(const QKeyEvent &key)
{
    // The navigation and delete keys count whatever modifiers are held, so Shift+Left, which
    // selects, is an editing key too.
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        break;
    }
    // The standard sequences follow the platform's bindings (for example Ctrl+V for Paste), and
    // matches() compares the whole key combination.
    for (const QKeySequence::StandardKey edit : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                                 QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (key.matches(edit))
            return true;
    return false;
}

QColor qcolor(Rgb c) { return QColor(c.r, c.g, c.b); }
QColor qcolor(const MeterColour &c)
{
    // A button-face colour is read from the application palette each time, so it follows the style
    // instead of holding a fixed RGB.
    return c.buttonFace ? QApplication::palette().color(QPalette::Button) : qcolor(c.rgb);
}
void setBack(QWidget *w, const QColor &c)
{
    // Sets both Base, the fill of line edits, and Window, the fill of labels and frames, so one
    // call serves either kind of widget. Auto-fill is what makes a label or frame paint any
    // background at all.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
QLabel *label(QWidget *parent, const char *text, double l, double t, double w = 1100, double h = 240)
{
    auto *lb = new QLabel(QString::fromLatin1(text), parent);
    // twips::rect turns the designed twip rectangle into pixels. A label's default size is 1100 by
    // 240 twips.
    lb->setGeometry(twips::rect(l, t, w, h));
    return lb;
}
QPushButton *button(QWidget *parent, const char *text, double l, double t, double w, double h)
{
    auto *b = new QPushButton(QString::fromLatin1(text), parent);
    b->setGeometry(twips::rect(l, t, w, h));
    return b;
}
// Seconds since midnight, as the runtime's clock gives them.
float ClockNow()
{
    // Milliseconds since midnight over 1000, so the value drops back to 0 at midnight. Near the
    // end of the day a float resolves about 1/128 s, roughly 7.8 ms.
    return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}
QString qs(const std::string &s) { return QString::fromStdString(s); }
std::string ss(const QString &s) { return s.toStdString(); }

// The spectrum marker: a red diamond with no outline whose points span 0..6, which is why
// buildTabs sizes it 7 by 7. Callers subtract 3 to centre it on a point.
class Diamond : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawPolygon(QPolygon({QPoint(3, 0), QPoint(6, 3), QPoint(3, 6), QPoint(0, 3)}));
    }
};

} // namespace

// --- chart and lamp ---------------------------------------------------------

ChartBox::ChartBox(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

void ChartBox::clear()
{
    // Only the image is wiped; sqLineY stays, so the squelch line is still drawn over the black.
    image.fill(Qt::black);
    update();
}

PixelBuffer ChartBox::buffer()
{
    // Exposes the image's pixels as 32-bit words for the drawing helpers, with the row stride in
    // words. bits() on a non-const image detaches it, and the pointer lasts only until the image
    // is replaced (by a resize, or by RFRecorder swapping in a new frame).
    return {reinterpret_cast<std::uint32_t *>(image.bits()), image.width(), image.height(),
            static_cast<int>(image.bytesPerLine() / 4)};
}

void ChartBox::resizeEvent(QResizeEvent *)
{
    // A resize throws away whatever was drawn: the new image is blank and black until the next
    // trace is drawn.
    image = QImage(size(), QImage::Format_RGB32);
    image.fill(Qt::black);
}

void ChartBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, image);
    // A negative sqLineY means no squelch line; ShowSquelch sets the row on both charts.
    if (sqLineY >= 0) {
        p.setPen(QColor(255, 0, 0));
        p.drawLine(0, sqLineY, width() - 1, sqLineY);
    }
}

void ChartBox::mouseMoveEvent(QMouseEvent *e)
{
    // Button state is sent as 1 for the left button alone, 0 for none and 2 for anything else, so
    // left plus right gives 2. PB_Spec_MouseMove drags the marker only on 1.
    emit mouseMoved(e->buttons() == Qt::LeftButton ? 1 : (e->buttons() == Qt::NoButton ? 0 : 2), e->position().x());
}

void ChartBox::mouseReleaseEvent(QMouseEvent *e)
{
    // The click counts only if the left button is released inside the box, so dragging out before
    // letting go makes no click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

LampShape::LampShape(QWidget *parent) : QWidget(parent) {}

void LampShape::setFill(const MeterColour &c)
{
    if (c == m_fill)
        return; // written only when it differs
    m_fill = c;
    update();
}

void LampShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(qcolor(m_fill));
    // The rectangle is shrunk by one pixel so the outline stays inside the widget.
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

// --- the line as the page sees it ---------------------------------------------

class frmMore::Line : public PageLine {
public:
    // Adapts the module-wide serial functions to the PageLine interface that the page logic
    // classes take.
    bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs) override
    {
        return kvt::SendAndReceive(command, replyLength, reply, timeoutMs);
    }
    void Delay(int ms) override { kvt::Delay(ms); }
    // Lets paints and clicks be handled while page logic waits on the line or on a hold.
    void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

// --- construction -----------------------------------------------------------

frmMore::frmMore(QWidget *parent) : QWidget(parent, Qt::Window), m_line(std::make_unique<Line>())
{
    setWindowTitle(QStringLiteral("Detail Functions"));
    // The window is kept at its designed size, 8580 by 7485 twips.
    setFixedSize(twips::size(8580, 7485));
    buildFrameA();
    buildFrameB();
    cmdQor = button(this, "QOR", 3210, 3300, 675, 315);
    cmdWrite = button(this, "Write", 3870, 3300, 700, 315);
    cmdExit = button(this, "Exit", 7680, 3300, 700, 315);
    connect(cmdQor, &QPushButton::clicked, this, [this] { cmdQor_Click(); });
    connect(cmdWrite, &QPushButton::clicked, this, [this] { cmdWrite_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    // The tabs are built last because the tab order below names widgets from every part of the
    // page.
    buildTabs();
    // Tab walks the page as it reads: the settings row by row with their
    // buttons, the meters' buttons, the page buttons, then the tab in front.
    const std::vector<QWidget *> order = {
        txtAddr, txtRName, txtGroup, cmdGroupDown, cmdGroupUp, txtChannel, cmdChanDown, cmdChanUp, TV, txtFreq,
        cmdFreqDown, cmdFreqUp, txtBandStart, txtBandStop, txtVer, cmdSQdec, cmdSQinc, Mute, DropRun, DropPause,
        DropClear, cmdQor, cmdWrite, cmdExit, SSTab1->tabBar(), SP_Run, SP_Clear, SP_Peak, SP_Peak_Next, Option1,
        Option2, Option3, Option4, optSingle, optCont, optHalt, cmdPrev, cmdNext, RF_Run, RF_Stop, RF_Clear, OptLow,
        OptHigh};
    // Links each widget to the next, from (0,1) through (n-2,n-1), so Tab walks the list in order.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The tab control takes the focus through its bar alone, which has its
    // place above; after the last control the focus goes round to the first.
    SSTab1->setFocusProxy(nullptr);
    SSTab1->setFocusPolicy(Qt::NoFocus);
    SSTab1->tabBar()->setFocusPolicy(Qt::TabFocus);
}

frmMore::~frmMore() = default;

void frmMore::buildFrameA()
{
    FrameA = new QGroupBox(this);
    FrameA->setGeometry(twips::rect(120, 0, 3015, 3735));
    // Nine rows 390 twips apart. tops, boxes and grey are indexed together, so a row added to one
    // must go into all three.
    const double tops[] = {120, 510, 900, 1290, 1680, 2070, 2460, 2850, 3240};
    QLineEdit **boxes[] = {&txtAddr, &txtRName, &txtGroup, &txtChannel, &TV, &txtFreq, &txtBandStart, &txtBandStop, &txtVer};
    // Grey and read-only are kept apart. txtAddr is grey yet editable, while txtGroup and
    // txtChannel are white yet read-only, changed only by their step buttons.
    const bool grey[] = {true, false, false, false, true, false, true, true, true};
    for (int i = 0; i < 9; ++i) {
        auto *b = new QLineEdit(FrameA);
        b->setGeometry(twips::rect(1290, tops[i], 1125, 360));
        setBack(b, grey[i] ? QColor(192, 192, 192) : QColor(255, 255, 255));
        *boxes[i] = b;
    }
    for (QLineEdit *b : {txtGroup, txtChannel, TV, txtBandStart, txtBandStop, txtVer})
        b->setReadOnly(true);
    // A name shows at the page's size while it fits its box; one of wider
    // characters ("@@@@@@", from a receiver or a file) is drawn smaller, not
    // cut. The box fits itself to whatever puts the text there.
    connect(txtRName, &QLineEdit::textChanged, this,
            [this, designed = txtRName->font()] { FitLineBoxToText(txtRName, designed); });
    // Every caption here uses the default 1100 by 240 twip size.
    label(FrameA, "Address", 120, 210);
    label(FrameA, "Name", 120, 570);
    label(FrameA, "Group", 120, 960);
    label(FrameA, "Channel", 120, 1320);
    label(FrameA, "TV", 120, 1740);
    label(FrameA, "Freq (MHz)", 60, 2130);
    label(FrameA, "Band(MHz)", 60, 2730);
    label(FrameA, "Start", 2490, 2550, 500);
    label(FrameA, "Stop", 2490, 2940, 500);
    label(FrameA, "Firmware", 0, 3300);
    cmdGroupDown = button(FrameA, "v", 2460, 960, 255, 285);
    cmdGroupUp = button(FrameA, "^", 2730, 960, 255, 285);
    cmdChanDown = button(FrameA, "v", 2460, 1350, 255, 285);
    cmdChanUp = button(FrameA, "^", 2730, 1350, 255, 285);
    cmdFreqDown = button(FrameA, "v", 2460, 2130, 285, 285);
    cmdFreqUp = button(FrameA, "^", 2760, 2130, 255, 285);
    connect(cmdGroupDown, &QPushButton::clicked, this, [this] { cmdGroupDown_Click(); });
    connect(cmdGroupUp, &QPushButton::clicked, this, [this] { cmdGroupUp_Click(); });
    connect(cmdChanDown, &QPushButton::clicked, this, [this] { cmdChanDown_Click(); });
    connect(cmdChanUp, &QPushButton::clicked, this, [this] { cmdChanUp_Click(); });
    connect(cmdFreqDown, &QPushButton::clicked, this, [this] { cmdFreqDown_Click(); });
    connect(cmdFreqUp, &QPushButton::clicked, this, [this] { cmdFreqUp_Click(); });
    // Only these three boxes take typed input; eventFilter sends their keys to the matching
    // KeyPress handler.
    for (QLineEdit *b : {txtAddr, txtRName, txtFreq})
        b->installEventFilter(this);
}

void frmMore::buildFrameB()
{
    FrameB = new QGroupBox(this);
    FrameB->setGeometry(twips::rect(3180, 144, 5205, 3135));
    const double barLeft = 1200;
    // Every meter bar shares barLeft and the 3315-twip width, so the scale labels worked out from
    // barLeft line up with the bars.
    auto bar = [&](double top) {
        auto *p = new PictureBox(FrameB);
        p->setGeometry(twips::rect(barLeft, top, 3315, 255));
        return p;
    };
    const char *rfScale[] = {"1uV", "10uV", "100uV", "1mV"};
    // Four RF scale labels 1090 twips apart, at 1200, 2290, 3380 and 4470 twips.
    for (int i = 0; i < 4; ++i)
        label(FrameB, rfScale[i], barLeft + i * 1090, 120, 600);
    PB_RFA = bar(360);
    PB_RFB = bar(720);
    label(FrameB, "Ant. A", 360, 360, 700);
    label(FrameB, "Ant. B", 360, 720, 700);
    RFA_Ball = new LampShape(FrameB);
    RFA_Ball->setGeometry(twips::rect(120, 375, 225, 225));
    RFB_Ball = new LampShape(FrameB);
    RFB_Ball->setGeometry(twips::rect(120, 735, 225, 225));
    // Percentage ticks every 331 twips (a tenth of 3315, rounded down), pulled 120 twips left:
    // "10" at 1411, "90" at 4059.
    for (int i = 1; i <= 9; ++i)
        label(FrameB, std::to_string(i * 10).c_str(), barLeft + i * 331 - 120, 1020, 300);
    // Beside the "90" with a blank's room, not run into it.
    label(FrameB, "100%", barLeft + 3315 - 120, 1020, 600);
    PB_Dev = bar(1260);
    label(FrameB, "Peak", 360, 1260, 700);
    DEV_Ball = new LampShape(FrameB);
    DEV_Ball->setGeometry(twips::rect(120, 1275, 225, 225));
    label(FrameB, "SQ", 360, 1680, 400);
    cmdSQdec = button(FrameB, "<", barLeft - 300, 1650, 255, 285);
    PB_SQ = bar(1680);
    // A child of the squelch bar, so its position is in the bar's own coordinates; ShowSquelch
    // moves it beside the pink span.
    SquelchText = new QLabel(PB_SQ);
    SquelchText->resize(twips::size(600, 255));
    cmdSQinc = button(FrameB, ">", barLeft + 3340, 1650, 255, 285);
    // The hold with its repeat is the mouse's: a key press of the focused
    // button (Space) is a click alone, which sends the squelch unchanged.
    for (QPushButton *b : {cmdSQdec, cmdSQinc})
        b->installEventFilter(this);
    // pressed fires for the mouse and for Space alike. std::exchange reads the flag that
    // eventFilter set and clears it in one step, so only a mouse press starts a hold, and only
    // once per press.
    connect(cmdSQdec, &QPushButton::pressed, this, [this] {
        if (std::exchange(m_squelchMousePress, false))
            cmdSQ_MouseDown(false);
    });
    connect(cmdSQinc, &QPushButton::pressed, this, [this] {
        if (std::exchange(m_squelchMousePress, false))
            cmdSQ_MouseDown(true);
    });
    // Both buttons end in cmdSQ_Click, which ends the hold and sends whatever value it settled on.
    connect(cmdSQdec, &QPushButton::clicked, this, [this] { cmdSQ_Click(); });
    connect(cmdSQinc, &QPushButton::clicked, this, [this] { cmdSQ_Click(); });
    label(FrameB, "Battery", 120, 2130, 800);
    BatV = label(FrameB, "", 960, 2100, 800, 300);
    BatV->setAlignment(Qt::AlignCenter);
    // Auto-fill lets the battery colour that setBack sets show behind the text.
    BatV->setAutoFillBackground(true);
    Mute = button(FrameB, "", 4500, 2070, 450, 360);
    Mute->setIconSize(QSize(20, 20));
    connect(Mute, &QPushButton::clicked, this, [this] { Mute_Click(); });
    // The counting buttons stand on the battery's row, so that the counts
    // have room for seven digits in this platform's fonts (a count goes on
    // for as long as the page is open; a longer one is drawn smaller).
    DropRun = button(FrameB, ">", 2400, 2070, 360, 315);
    DropPause = button(FrameB, "||", 2790, 2070, 360, 315);
    DropClear = button(FrameB, "Clear", 3180, 2070, 600, 315);
    label(FrameB, "Signal Drop A", 120, 2640, 1260);
    DropA = label(FrameB, "0", 1440, 2640, 840);
    label(FrameB, "Signal Drop B", 2400, 2640, 1260);
    DropB = label(FrameB, "0", 3720, 2640, 840);
    connect(DropRun, &QPushButton::clicked, this, [this] { DropRun_Click(); });
    connect(DropPause, &QPushButton::clicked, this, [this] { DropPause_Click(); });
    connect(DropClear, &QPushButton::clicked, this, [this] { DropClear_Click(); });
}

void frmMore::buildTabs()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setGeometry(twips::rect(90, 3930, 8355, 3465));
    // Spectrum.
    auto *spectrumPage = new QWidget;
    PB_Spec = new ChartBox(spectrumPage);
    PB_Spec->setGeometry(twips::rect(120, 120, 5880, 2460));
    // A child of the chart, so its moves are in chart pixels.
    imgDiamond = new Diamond(PB_Spec);
    imgDiamond->resize(7, 7);
    // Placed inside the chart near its bottom right, white so it shows on the black background.
    auto *mhz = label(PB_Spec, "MHz", 5880 - 500, 2460 - 300, 450);
    mhz->setStyleSheet(QStringLiteral("color: white"));
    lbBandStart = label(spectrumPage, "", 120, 2610, 1000);
    lbBandStop = label(spectrumPage, "", 5000, 2610, 1000);
    lbBandStop->setAlignment(Qt::AlignRight);
    cmdPrev = button(spectrumPage, "<", 2640, 2610, 360, 285);
    cmdNext = button(spectrumPage, ">", 3060, 2610, 360, 285);
    SP_Run = button(spectrumPage, "Run", 6120, 120, 900, 315);
    SP_Clear = button(spectrumPage, "Clear", 7080, 120, 900, 315);
    SP_Peak = button(spectrumPage, "Peak", 6120, 480, 900, 315);
    SP_Peak_Next = button(spectrumPage, "Next P", 7080, 480, 900, 315);
    SP_Peak_Next->setToolTip(QStringLiteral("Search Next Peak"));
    auto *step = new QGroupBox(QStringLiteral("Step (KHz)"), spectrumPage);
    step->setGeometry(twips::rect(6120, 840, 1860, 780));
    Option1 = new QRadioButton(QStringLiteral("25"), step);
    Option2 = new QRadioButton(QStringLiteral("50"), step);
    Option3 = new QRadioButton(QStringLiteral("100"), step);
    Option4 = new QRadioButton(QStringLiteral("125"), step);
    Option1->setGeometry(twips::rect(90, 240, 800, 240));
    Option2->setGeometry(twips::rect(960, 240, 800, 240));
    Option3->setGeometry(twips::rect(90, 480, 800, 240));
    Option4->setGeometry(twips::rect(960, 480, 800, 240));
    Option1->setChecked(true);
    auto *sweep = new QGroupBox(QStringLiteral("Sweep"), spectrumPage);
    sweep->setGeometry(twips::rect(6120, 1650, 1860, 900));
    optSingle = new QRadioButton(QStringLiteral("Single"), sweep);
    optCont = new QRadioButton(QStringLiteral("Continuous"), sweep);
    optHalt = new QRadioButton(QStringLiteral("Halt"), sweep);
    optHalt->setToolTip(QStringLiteral("Halt if greater than squelch level"));
    optSingle->setGeometry(twips::rect(90, 210, 1700, 220));
    optCont->setGeometry(twips::rect(90, 430, 1700, 220));
    optHalt->setGeometry(twips::rect(90, 650, 1700, 220));
    optSingle->setChecked(true);
    lbSP_Freq = label(spectrumPage, "", 3600, 2610, 1200);
    // "-106.4dBm" at its widest, then the microvolts, in the column of the
    // buttons: clear of the band's stop under the chart and of each other.
    lbSP_dBm = label(spectrumPage, "", 6120, 2580, 1020);
    lbSP_uV = label(spectrumPage, "", 7230, 2580, 750);
    label(spectrumPage, "Elapsed:", 6120, 2820, 840);
    SP_Elapsed = label(spectrumPage, "", 6960, 2820, 1140);
    connect(SP_Run, &QPushButton::clicked, this, [this] { SP_Run_Click(); });
    connect(SP_Clear, &QPushButton::clicked, this, [this] { SP_Clear_Click(); });
    connect(SP_Peak, &QPushButton::clicked, this, [this] { SP_Peak_Click(); });
    connect(SP_Peak_Next, &QPushButton::clicked, this, [this] { SP_Peak_Next_Click(); });
    connect(cmdPrev, &QPushButton::clicked, this, [this] { cmdPrev_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    // The four step buttons pass step codes 1, 2, 4 and 5 to SetStep (there is no 3).
    connect(Option1, &QRadioButton::clicked, this, [this] { OptionStep_Click(1); });
    connect(Option2, &QRadioButton::clicked, this, [this] { OptionStep_Click(2); });
    connect(Option3, &QRadioButton::clicked, this, [this] { OptionStep_Click(4); });
    connect(Option4, &QRadioButton::clicked, this, [this] { OptionStep_Click(5); });
    connect(PB_Spec, &ChartBox::mouseMoved, this, [this](int b, double x) { PB_Spec_MouseMove(b, x); });
    connect(PB_Spec, &ChartBox::clicked, this, [this] { PB_Spec_Click(); });
    SSTab1->addTab(spectrumPage, QStringLiteral("Spectrum"));

    // RF-Monitor.
    auto *rec = new QWidget;
    PB_RFRec = new ChartBox(rec);
    PB_RFRec->setGeometry(twips::rect(120, 120, 5880, 2460));
    label(rec, "A:", 6120, 120, 300);
    auto *lineA = new QFrame(rec);
    lineA->setGeometry(twips::rect(6420, 240, 600, 30));
    setBack(lineA, QColor(0, 255, 255));
    lbRFA_dBm = label(rec, "", 6120, 360, 1020);
    lbRFA_uV = label(rec, "", 7230, 360, 750);
    label(rec, "B:", 6120, 720, 300);
    auto *lineB = new QFrame(rec);
    lineB->setGeometry(twips::rect(6420, 840, 600, 30));
    setBack(lineB, QColor(255, 255, 0));
    lbRFB_dBm = label(rec, "", 6120, 960, 1020);
    lbRFB_uV = label(rec, "", 7230, 960, 750);
    RF_Run = button(rec, "Run", 6120, 1320, 600, 315);
    RF_Stop = button(rec, "Stop", 6750, 1320, 600, 315);
    RF_Clear = button(rec, "Clear", 7380, 1320, 600, 315);
    auto *speed = new QGroupBox(QStringLiteral("Speed"), rec);
    speed->setGeometry(twips::rect(6120, 1710, 1860, 600));
    OptLow = new QRadioButton(QStringLiteral("Slow"), speed);
    OptHigh = new QRadioButton(QStringLiteral("Fast"), speed);
    OptLow->setGeometry(twips::rect(90, 270, 800, 240));
    OptHigh->setGeometry(twips::rect(960, 270, 800, 240));
    OptHigh->setChecked(true);
    label(rec, "Elapsed:", 6120, 2400, 840);
    RF_Elapsed = label(rec, "", 6960, 2400, 1140);
    connect(RF_Run, &QPushButton::clicked, this, [this] { RF_Run_Click(); });
    connect(RF_Stop, &QPushButton::clicked, this, [this] { RF_Stop_Click(); });
    connect(RF_Clear, &QPushButton::clicked, this, [this] { RF_Clear_Click(); });
    connect(OptLow, &QRadioButton::clicked, this, [this] { OptLow_Click(); });
    connect(OptHigh, &QRadioButton::clicked, this, [this] { OptHigh_Click(); });
    SSTab1->addTab(rec, QStringLiteral("RF-Monitor"));
    // Starts at 0 because the spectrum tab is added first. The lambda is mutable so its own copy
    // of previous keeps up, and SSTab1_Click is given the tab being left, not the one shown now.
    int previous = 0;
    connect(SSTab1, &QTabWidget::currentChanged, this, [this, previous](int now) mutable {
        SSTab1_Click(previous);
        previous = now;
    });
}

frmMore &frmMore::instance()
{
    // Made on the first call with no parent, so it is a top-level window. Nothing here deletes it,
    // so it lasts for the rest of the program.
    static frmMore *page = new frmMore;
    return *page;
}

void frmMore::Install()
{
    // The page loads only when it is not loaded already, so a second show just raises the open
    // page without resetting it.
    frmMain::ShowDetailPage = [] {
        frmMore &p = instance();
        if (!p.loaded())
            p.Form_Load();
        p.show();
        p.raise();
    };
    // The cancel result is dropped: during a QOR run Form_Unload refuses, and the page stays open.
    frmMain::UnloadDetailPages = [] {
        frmMore &p = instance();
        if (p.loaded()) {
            bool cancel = false;
            p.Form_Unload(cancel);
        }
    };
    // What the page changed (name, group/channel, frequency) shows on its
    // panel as soon as the page closes.
    RefreshMainScreen = [] {
        // The main screen may not exist; the refresh is then skipped.
        if (frmMain *m = frmMain::instance())
            m->mnu_PM_Refresh();
    };
}

// --- helpers ------------------------------------------------------------------

PageRecord &frmMore::record() { return module1().ReceiverTable[static_cast<size_t>(m_panel)]; }

void frmMore::message(const std::string &text)
{
    // The ShowMessage hook, when set, takes the place of the message box, so a test can answer it.
    if (ShowMessage)
        ShowMessage(qs(text));
    else
        QMessageBox::information(this, QStringLiteral("Vandrel"), qs(text));
}

// True once an unload has started or the program has been asked to end. The squelch hold and the
// QOR run check it so they can stop.
bool frmMore::closing() const { return m_closing || EndRequested(); }

void frmMore::setCaption(const std::string &caption)
{
    // An empty title would show the program's name in the title bar; the
    // blinking caption's dark phase is a blank bar.
    setWindowTitle(caption.empty() ? QStringLiteral(" ") : qs(caption));
}

// --- set-up and close ---------------------------------------------------------

void frmMore::Form_Load()
{
    Module1 &m = module1();
    // The panel is fixed when the page loads: record() always uses m_panel, so a later change of
    // CurrentPanel does not move the page to another receiver.
    m_panel = m.CurrentPanel;
    m_closing = false;
    setWindowIcon(ProgramIcon());
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move((s->geometry().width() - width()) / 2, (s->geometry().height() - height()) / 2);

    PageRecord &r = record();
    // Any warnings from setting up the page are shown before the page's objects are made.
    PageSetup setup = SetUpPage(r, m.TvType);
    for (const std::string &text : setup.messages)
        message(text);
    AddrHex = setup.AddrHex;
    limits = setup.limits;
    // These objects are made anew on every load, so a sweep or hold from an earlier opening is
    // dropped. The level lookup clamps its index to 0..255, so -4 reads entry 0 and 300 reads
    // entry 255.
    m_ex = std::make_unique<PageExchanges>(*m_line, r, AddrHex);
    m_steps = std::make_unique<PageSteps>(
        *m_ex, r, [](int index) { return module1().LevelTable[static_cast<size_t>(std::clamp(index, 0, 255))]; },
        m.RunMode);
    m_hold = std::make_unique<SquelchHold>(*m_line,
                                           SquelchHold::Hooks {[this](int v) { ShowSquelch(v); }, [this] { return closing(); }});

    // The mute icon is copied from the main panel, so both show the same state.
    if (frmMain *main = frmMain::instance())
        Mute->setIcon(main->panel(m_panel).Mute->icon());
    txtAddr->setText(qs(setup.txtAddr));
    txtRName->setText(qs(setup.txtRName));
    txtGroup->setText(qs(setup.txtGroup));
    txtChannel->setText(qs(setup.txtChannel));
    txtFreq->setText(qs(setup.txtFreq));
    txtBandStart->setText(qs(setup.txtBandStart));
    txtBandStop->setText(qs(setup.txtBandStop));
    lbBandStart->setText(qs(setup.txtBandStart));
    lbBandStop->setText(qs(setup.txtBandStop));
    TV->setText(qs(setup.TV));
    // A band start that is not a number counts as 0 MHz.
    m_bandStartMHz = NumberOf(setup.txtBandStart).value_or(0);

    ChartLeft = 0;
    ChartBottom = PB_Spec->height() - 1;
    ChartWidth = PB_Spec->width();
    // ChartBottom minus ChartHeight is row 6, so the top six rows of the chart stay outside the
    // scale.
    ChartHeight = PB_Spec->height() - 7;
    // A band the chart cannot scale was reported above; the spectrum stays off.
    m_sweep = std::make_unique<SpectrumSweep>(setup.spectrumUsable ? r.BandSteps : 1, ChartWidth);
    SSTab1->widget(0)->setEnabled(setup.spectrumUsable);

    // From here on eventFilter passes the three boxes' keys to their handlers.
    m_loaded = true;
    // Every opening starts as the first: the designed caption, selections,
    // tab and focus, and no read-out of an earlier receiver.
    setCaption("Detail Functions");
    // Qt emits currentChanged only if the tab really changes, so SSTab1_Click runs here only when
    // the page was last left on the RF tab.
    SSTab1->setCurrentIndex(0);
    optSingle->setChecked(true);
    for (QLabel *readout : {lbSP_Freq, lbSP_dBm, lbSP_uV, lbRFA_dBm, lbRFA_uV, lbRFB_dBm, lbRFB_uV})
        readout->clear();
    // The reset calls below run the same code as the buttons, so each opening starts exactly as a
    // click on each of them would leave it.
    DropClear_Click();
    Option1->setChecked(true);
    OptionStep_Click(1);
    OptHigh->setChecked(true);
    OptHigh_Click();
    RF_Clear_Click();
    SP_Clear_Click();
    txtAddr->setFocus();
    // Must follow the chart geometry above, because ShowSquelch works out the squelch line's row
    // from ChartBottom and ChartHeight.
    ShowSquelch(r.Squelch);
    txtVer->setText(qs(r.Version));
    if (frmMain *main = frmMain::instance()) {
        // The battery caption is copied from the main panel and coloured by its class.
        const QString caption = main->panel(m_panel).BatV->text();
        BatV->setText(caption);
        setBack(BatV, qcolor(BatteryCaptionColour(ss(caption))));
    }

    // Each run mode gets its step; the run loop calls the one for module1().RunMode, which the
    // page and its steps switch between.
    SetRunModeStep(RunDetailPoll, [this] { ReadOneAD(); });
    SetRunModeStep(RunSpectrum, [this] { ScanFreq(); });
    SetRunModeStep(RunRecorder, [this] { RFRecorder(); });
}

void frmMore::Form_Unload(bool &Cancel)
{
    Module1 &m = module1();
    // While QOR runs the page will not close, and closeEvent turns Cancel into an ignored close.
    if (m.QorRunning) {
        Cancel = true;
        return;
    }
    // A second unload, such as closeLater after an Exit click, does nothing.
    if (!m_loaded)
        return;
    // The main poll is set back before the page's steps are removed, so the loop is never left on
    // a mode with no step.
    m.RunMode = RunMainPoll;
    m_loaded = false;
    m_closing = true; // a squelch hold in progress ends without a command
    SetRunModeStep(RunDetailPoll, {});
    SetRunModeStep(RunSpectrum, {});
    SetRunModeStep(RunRecorder, {});
    hide();
    m_ex->Close();
    // Set by Install; it shows the page's changes on the main panel.
    if (RefreshMainScreen)
        RefreshMainScreen();
}

void frmMore::closeEvent(QCloseEvent *e)
{
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        e->ignore();
    else
        e->accept();
}

bool frmMore::eventFilter(QObject *watched, QEvent *event)
{
    // Only records whether the coming press is a left-button mouse press; the event itself goes on
    // as usual.
    if (watched == cmdSQdec || watched == cmdSQinc) {
        // Set just before the button's own press handling, taken by it; a
        // release clears what a press that started nothing left behind. The
        // second press of a double-click comes as a double-click, which the
        // button takes as a press: it steps as every click does.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_squelchMousePress = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_squelchMousePress = false;
    }
    // Only key presses, only while loaded, and only in the three editable boxes; everything else
    // goes through untouched.
    if (event->type() != QEvent::KeyPress || !m_loaded || (watched != txtFreq && watched != txtRName && watched != txtAddr))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Keys that move the focus or edit the box are no typed character, in
    // any box with a key handler: the box does with them what it always
    // does. Delete carries a control character as its text on some
    // keyboards, and so do the shortcuts (Ctrl+A, Ctrl+C, Ctrl+V): text
    // they paste is judged on Enter, as any text not typed.
    if (IsEditingKey(*key))
        return QWidget::eventFilter(watched, event);
    // Return and Enter give 13, Backspace 8, and any other key the Latin-1 byte of its first
    // character. A character outside Latin-1 gives 0, so the check below swallows it.
    int code = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        code = 13;
    else if (key->key() == Qt::Key_Backspace)
        code = 8;
    else if (!key->text().isEmpty())
        code = static_cast<unsigned char>(key->text().at(0).toLatin1());
    else
        return QWidget::eventFilter(watched, event); // no character (a function key)
    // Passed by reference: a handler refuses a key by setting it to 0.
    int KeyAscii = code;
    if (watched == txtFreq)
        txtFreq_KeyPress(KeyAscii);
    else if (watched == txtRName)
        txtRName_KeyPress(KeyAscii);
    else if (watched == txtAddr)
        txtAddr_KeyPress(KeyAscii);
    // A key set to 0 is not typed; Enter types nothing into a line box.
    if (KeyAscii == 0 || code == 13)
        return true;
    return QWidget::eventFilter(watched, event);
}

void frmMore::cmdExit_Click()
{
    // Cancel is dropped: during a QOR run the page stays, and QorRun's hook has cmdExit disabled
    // meanwhile.
    bool cancel = false;
    Form_Unload(cancel);
}

void frmMore::closeLater()
{
    // Never from inside the running step: the close runs once the step has
    // returned to the loop.
    QTimer::singleShot(0, this, [this] {
        bool cancel = false;
        Form_Unload(cancel);
    });
}

// --- steps ----------------------------------------------------------------

void frmMore::showMeters(const PageSteps::Meters &m)
{
    PageSteps &s = steps();
    const int W = PB_RFA->width(), H = PB_RFA->height();
    // Pixels per unit: 99 RF levels or 128 deviation units across the bar. For a 221-pixel bar, RF
    // level 50 ends at pixel 111.
    const double uRF = W / 99.0, uDev = W / 128.0;
    if (m.battery.show) {
        BatV->setText(qs(m.battery.cls.text));
        const QColor c = qcolor(m.battery.cls.colour);
        // The palette is set only when the colour changes, not on every poll.
        if (BatV->palette().color(QPalette::Window) != c)
            setBack(BatV, c);
    }
    // The coloured part runs from the left edge to the level, and the rest is painted white, so a
    // falling level clears what was there.
    auto rfBar = [&](PictureBox *pb, int level) {
        const int x = static_cast<int>(level * uRF);
        pb->fillBox(0, 0, x, H, qcolor(RfBarColour(level)));
        pb->fillBox(x, 0, W, H, Qt::white);
    };
    rfBar(PB_RFA, s.LevelA);
    rfBar(PB_RFB, s.LevelB);
    RFA_Ball->setFill(m.lamps.A);
    RFB_Ball->setFill(m.lamps.B);
    ShowDropCounts(s.drops.countA, s.drops.countB);
    const int bar = m.deviation.bar;
    // Painted in layers: green up to the bar, then yellow from 103 and red from 116. For bar 120,
    // that leaves green 0..103, yellow 103..116 and red 116..120.
    PB_Dev->fillBox(0, 0, static_cast<int>(bar * uDev), H, qcolor(kGreen));
    if (bar > 103)
        PB_Dev->fillBox(static_cast<int>(103 * uDev), 0, static_cast<int>(bar * uDev), H, qcolor(kYellow));
    if (bar > 116)
        PB_Dev->fillBox(static_cast<int>(116 * uDev), 0, static_cast<int>(bar * uDev), H, qcolor(kRed));
    PB_Dev->fillBox(static_cast<int>(bar * uDev), 0, W, H, Qt::white);
    DEV_Ball->setFill(Colour(m.deviation.lamp));
}

void frmMore::ReadOneAD()
{
    std::optional<PageSteps::Silent> silent;
    const auto m = steps().ReadOneAD(silent);
    // An empty result is the step's silent failure: its message is shown and the page closes once
    // the step has returned.
    if (!m) {
        message(silent->message);
        closeLater();
        return;
    }
    showMeters(*m);
}

void frmMore::RFRecorder()
{
    std::optional<PageSteps::Silent> silent;
    const auto r = steps().RFRecorder(PB_RFRec->width(), ChartBottom, ChartHeight, ClockNow(), silent);
    if (!r) {
        message(silent->message);
        closeLater();
        return;
    }
    showMeters(r->meters);
    lbRFA_dBm->setText(qs(r->dbmA));
    lbRFA_uV->setText(qs(r->uvA));
    lbRFB_dBm->setText(qs(r->dbmB));
    lbRFB_uV->setText(qs(r->uvB));
    const auto &s = r->sample;
    // Scrolls the recorder: the old image is drawn s.shift pixels to the left onto a black frame,
    // so the newest columns start black. A is drawn in cyan and B in yellow, as in the legend set
    // up in buildTabs.
    QImage next(PB_RFRec->image.size(), QImage::Format_RGB32);
    next.fill(Qt::black);
    {
        QPainter p(&next);
        p.drawImage(-s.shift, 0, PB_RFRec->image);
    }
    PixelBuffer b {reinterpret_cast<std::uint32_t *>(next.bits()), next.width(), next.height(),
                   static_cast<int>(next.bytesPerLine() / 4)};
    DrawLine(b, s.x0, s.y0A, s.x1, s.y1A, 0xFF00FFFFu);
    DrawLine(b, s.x0, s.y0B, s.x1, s.y1B, 0xFFFFFF00u);
    // Only a shown sample replaces the image; otherwise the shifted frame is thrown away and the
    // chart stays as it was.
    if (s.shown) {
        PB_RFRec->image = next;
        PB_RFRec->update();
    }
    RF_Elapsed->setText(QStringLiteral(" ") + qs(r->elapsed));
}

void frmMore::drawSpectrum()
{
    // The whole trace is redrawn from the sweep's data on every step, not added to.
    PB_Spec->image.fill(Qt::black);
    PixelBuffer b = PB_Spec->buffer();
    const int W = b.width, H = b.height;
    DrawLine(b, 0, 0, W - 1, 0, 0xFF000000u);
    DrawTrace(b, m_sweep->Polyline(ChartBottom, ChartHeight), 0xFF00FF00u);
    PB_Spec->update();
    (void)H;
}

void frmMore::ScanFreq()
{
    // Single or Halt by their radio buttons, and Continuous in every other case.
    const SweepMode mode = optSingle->isChecked() ? SweepMode::Single
                           : optHalt->isChecked() ? SweepMode::Halt
                                                  : SweepMode::Continuous;
    std::optional<PageSteps::Silent> silent;
    // Read before the step, which may move ScanIndex on, so the marker goes on the point just
    // measured.
    const long measured = m_sweep->ScanIndex;
    const auto p = steps().ScanFreq(*m_sweep, m_bandStartMHz, mode, ClockNow(), silent);
    if (!p) {
        message(silent->message);
        closeLater();
        return;
    }
    // Tuning by frequency leaves no group or channel, shown as "**".
    txtGroup->setText(QStringLiteral("**"));
    txtChannel->setText(QStringLiteral("**"));
    txtFreq->setText(qs(FormatMHz(p->MHz)));
    showMeters(p->meters);
    drawSpectrum();
    // The marker on the point just measured.
    const MarkerReadout m = ShowMarker(steps().LevelMax, p->MHz, ChartBottom, ChartHeight);
    // The 7-pixel diamond is centred on the point (3 is its half width) with its bottom on
    // MarkerY.
    imgDiamond->move(PointX(measured, m_sweep->XPerPoint()) - 3, m.MarkerY - imgDiamond->height());
    lbSP_Freq->setText(qs(m.freq));
    lbSP_dBm->setText(qs(m.dbm));
    lbSP_uV->setText(qs(m.uv));
    TV->setText(qs(TvChannelText(module1().TvType, p->MHz)));
    SP_Elapsed->setText(QStringLiteral(" ") + qs(p->elapsed));
    SP_Run->setText(qs(p->runCaption));
}

// --- settings -------------------------------------------------------------

void frmMore::restoreSettingsBoxes()
{
    // Shows what the record holds, that is, what the receiver last accepted, so after a failed
    // exchange the boxes go back to it. In user-frequency mode group and channel show "**" and the
    // frequency comes from UserFreqCode; a code that gives no frequency shows 0.
    PageRecord &r = record();
    txtGroup->setText(r.UserFreqMode ? QStringLiteral("**") : QString::number(r.Group));
    txtChannel->setText(r.UserFreqMode ? QStringLiteral("**") : QString::number(r.Channel));
    const auto f = ComputeFreq(r.UserFreqMode ? r.UserFreqCode : r.FreqCode);
    txtFreq->setText(qs(FormatMHz(f.value_or(0))));
    TV->setText(qs(TvChannelText(module1().TvType, f.value_or(0))));
}

void frmMore::groupStep(bool up)
{
    PageRecord &r = record();
    GroupChannel gc {r.Group, r.Channel};
    // While the group box shows "**", a press sends the record's group and channel unchanged, back
    // to channel tuning, instead of stepping.
    if (txtGroup->text() != QStringLiteral("**"))
        gc = NextGroup(r.Group, r.Channel, limits, up);
    txtGroup->setText(QString::number(gc.Group));
    txtChannel->setText(QString::number(gc.Channel));
    // A failed exchange still ends with restoreSettingsBoxes, which shows the record's values
    // again.
    if (!m_ex->GroupChannel(gc.Group, gc.Channel))
        message(kNoResponse);
    restoreSettingsBoxes();
}

void frmMore::channelStep(bool up)
{
    // In user-frequency mode the channel buttons do nothing.
    if (txtChannel->text() == QStringLiteral("**"))
        return;
    PageRecord &r = record();
    // The step stays within the channel count that limits give for the current group.
    const int channel = NextChannel(r.Channel, ChannelsOf(limits, r.Group), up);
    txtChannel->setText(QString::number(channel));
    if (!m_ex->GroupChannel(r.Group, channel))
        message(kNoResponse);
    restoreSettingsBoxes();
}

void frmMore::freqStep(bool up)
{
    if (txtFreq->text().isEmpty())
        return;
    // Steps by the sweep's step code within the band in the boxes. An empty result leaves
    // everything as it was.
    const auto f = StepFrequency(ss(txtFreq->text()), m_sweep->StepCode, up, ss(txtBandStart->text()),
                                 ss(txtBandStop->text()));
    if (!f)
        return;
    txtGroup->setText(QStringLiteral("**"));
    txtChannel->setText(QStringLiteral("**"));
    txtFreq->setText(qs(FormatMHz(*f)));
    if (!m_ex->Tune(ComputeNA(*f)))
        message(kNoResponse);
    restoreSettingsBoxes();
    // Each frequency step ends with a 50 ms pause on the line.
    m_line->Delay(50);
}

void frmMore::txtFreq_KeyPress(int &KeyAscii)
{
    // Only Enter acts; every other key goes into the box as typed.
    if (KeyAscii != 13)
        return;
    const FrequencyEntry e = EnterFrequency(ss(txtFreq->text()), ss(txtBandStart->text()), ss(txtBandStop->text()));
    // An empty box does nothing. Text that is not a number or is outside the band shows a message
    // and puts the record's values back.
    switch (e.kind) {
    case FrequencyEntry::Empty:
        return;
    case FrequencyEntry::NotNumeric:
        message(kNotNumeric);
        restoreSettingsBoxes();
        return;
    case FrequencyEntry::OutOfRange:
        message(kOutOfRange);
        restoreSettingsBoxes();
        return;
    case FrequencyEntry::Tune:
        txtGroup->setText(QStringLiteral("**"));
        txtChannel->setText(QStringLiteral("**"));
        txtFreq->setText(qs(FormatMHz(e.MHz)));
        if (!m_ex->Tune(e.Code))
            message(kNoResponse);
        restoreSettingsBoxes();
        return;
    }
}

void frmMore::txtRName_KeyPress(int &KeyAscii)
{
    // A refused key is zeroed, so eventFilter swallows it, and a message explains why.
    if (NameKeyRefused(KeyAscii)) {
        KeyAscii = 0;
        message(kNameKeys);
        return;
    }
    if (KeyAscii != 13)
        return;
    PageRecord &r = record();
    // The whole name is checked on Enter, pasted text included; an invalid one puts the record's
    // name back.
    const auto name = NameFromBox(ss(txtRName->text()));
    if (!name) {
        message(kNameKeys);
        txtRName->setText(qs(r.Name));
        return;
    }
    txtRName->setText(qs(*name));
    if (!m_ex->Name(*name)) {
        message(kNoResponse);
        txtRName->setText(qs(r.Name));
        return;
    }
    // On success focus moves on and the main panel's label is rebuilt as a two-digit address, a
    // blank and the name: address 5, name "Stage" gives "05 Stage".
    txtGroup->setFocus();
    if (frmMain *main = frmMain::instance())
        ShowPanelName(main->panel(m_panel).lbRname, QString::asprintf("%02d ", r.Address) + qs(r.Name));
}

void frmMore::txtAddr_KeyPress(int &KeyAscii)
{
    if (KeyAscii != 13)
        return;
    Module1 &m = module1();
    // Every other panel's address and online flag, leaving out this page's panel so its own
    // address is not counted as taken.
    std::vector<KnownReceiver> others;
    for (size_t i = 0; i < m.ReceiverTable.size(); ++i)
        if (static_cast<int>(i) != m_panel)
            others.push_back({m.ReceiverTable[i].Address, m.ReceiverTable[i].Online});
    // A non-number or an unchanged address does nothing; only Ask goes on to probe the line.
    const AddressEntry e = EnterAddress(ss(txtAddr->text()), AddrHex, others);
    PageRecord &r = record();
    switch (e.kind) {
    case AddressEntry::NotNumeric:
    case AddressEntry::Unchanged:
        return;
    case AddressEntry::OutOfRange:
        message(kValidAddress);
        return;
    case AddressEntry::InUse:
        message(AddressInUseText(e.Address));
        return;
    case AddressEntry::Ask:
        break;
    }
    // If a receiver answers at the new address, it is taken, and nothing is changed.
    if (m_ex->AddressAnswers(e.AddrHex)) {
        message(AddressInUseText(e.Address));
        return;
    }
    // The ConfirmAddressChange hook, when set, answers in place of the Yes/No box.
    const bool yes = ConfirmAddressChange
                         ? ConfirmAddressChange()
                         : QMessageBox::question(this, QStringLiteral("Vandrel"), QString::fromLatin1(kChangeAddress),
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!yes) {
        txtAddr->setText(QString::number(r.Address));
        return;
    }
    if (!m_ex->ChangeAddress(e.Address, e.AddrHex)) {
        message(kNoResponse);
        txtAddr->setText(QString::number(r.Address));
        return;
    }
    // The main panel's label is rebuilt from the record after the change.
    if (frmMain *main = frmMain::instance())
        ShowPanelName(main->panel(m_panel).lbRname, QString::asprintf("%02d ", r.Address) + qs(r.Name));
}

void frmMore::ShowSquelch(int squelch)
{
    PageSteps &s = steps();
    s.ShowSquelch(squelch);
    const SquelchSpan span = SquelchBox(s.SquelchLevel);
    // The box's unit is a hundredth of the bar's width in twips (33 for the
    // designed 3315), placed in pixels at the end.
    const double unit = RoundHalfEven(twips::fromPx(PB_SQ->width()) / 100.0);
    PB_SQ->setBackColor(PB_SQ->backColor());
    PB_SQ->fillBox(twips::toPx(span.lo * unit), 0, twips::toPx(span.hi * unit), PB_SQ->height(), qcolor(kPink));
    SquelchText->setText(QStringLiteral(" ") + QString::number(squelch));
    SquelchText->move(twips::toPx(span.lo * unit + 100), 0);
    // The same row is used on both charts, so the squelch line matches on each tab.
    const int y = ChartY(s.SquelchLevel, ChartBottom, ChartHeight);
    PB_Spec->sqLineY = y;
    PB_RFRec->sqLineY = y;
    PB_Spec->update();
    PB_RFRec->update();
}

// The hold starts from the squelch in the record.
void frmMore::cmdSQ_MouseDown(bool up) { m_hold->Press(record().Squelch, up); }

void frmMore::cmdSQ_Click()
{
    if (closing())
        return;
    // Release gives the value to send; a Space click with no hold sends the record's squelch
    // unchanged.
    const int value = m_hold->Release(record().Squelch);
    if (!m_ex->Squelch(value)) {
        message(kNoResponse);
        // On failure the bar shows the record's squelch again.
        ShowSquelch(record().Squelch);
    }
    cmdExit->setFocus();
}

void frmMore::Mute_Click()
{
    // The receiver is toggled first; the icons change only when it answers.
    if (!m_ex->ToggleMute()) {
        message(kNoResponse);
        return;
    }
    // The icon follows the record's Muted flag after the exchange, on the page and on the main
    // panel alike.
    const QString name = record().Muted ? QStringLiteral("SpeakerOFF") : QStringLiteral("SpeakerON");
    Mute->setIcon(QIcon(LoadResPicture(name)));
    if (frmMain *main = frmMain::instance())
        main->panel(m_panel).Mute->setIcon(QIcon(LoadResPicture(name)));
}

void frmMore::cmdQor_Click()
{
    Module1 &m = module1();
    // The QOR button stays enabled during a run (the hook below leaves it alone), so a second
    // click lands here: it shows a message and clears QorRunning instead of starting another run.
    if (m.QorRunning) {
        message(kQorOffline);
        m.QorRunning = false;
        return;
    }
    // The hooks enable or disable the page's controls, read and set the caption, and tell the run
    // when the page is closing.
    QorRun run(*m_line,
               {[this](bool on) {
                    SSTab1->setEnabled(on);
                    FrameA->setEnabled(on);
                    FrameB->setEnabled(on);
                    cmdExit->setEnabled(on);
                },
                [this] { return ss(windowTitle()); }, [this](const std::string &c) { setCaption(c); },
                [this] { return closing(); }},
               m.QorRunning);
    run.Run(AddrHex);
}

// --- meters and recorder buttons -------------------------------------------------

void frmMore::DropClear_Click()
{
    steps().drops.Clear();
    ShowDropCounts(0, 0);
}

void frmMore::ShowDropCounts(long countA, long countB)
{
    // Each count is drawn in a smaller font when it would not fit its 840-twip label.
    ShowFittedText(DropA, QString::number(countA), FrameB->font());
    ShowFittedText(DropB, QString::number(countB), FrameB->font());
}

void frmMore::RF_Run_Click() { steps().RF_Run_Click(ClockNow()); }
void frmMore::RF_Stop_Click() { steps().RF_Stop_Click(); }

void frmMore::RF_Clear_Click()
{
    // Resets the recorder at the chart's bottom row, blanks the image and zeroes the elapsed time.
    steps().RF_Clear_Click(ChartBottom);
    PB_RFRec->clear();
    RF_Elapsed->setText(QStringLiteral(" 00:00:00:0"));
}

// --- spectrum -----------------------------------------------------------------

void frmMore::SP_Run_Click() { SP_Run->setText(qs(steps().SP_Run_Click(*m_sweep, ClockNow()))); }

void frmMore::SP_Clear_Click()
{
    steps().SP_Clear_Click(*m_sweep);
    PB_Spec->clear();
    // The diamond goes back to the chart's left edge, centred on it and resting on the bottom row.
    imgDiamond->move(ChartLeft - imgDiamond->width() / 2, ChartBottom - imgDiamond->height());
    SP_Elapsed->setText(QStringLiteral(" 00:00:00:0"));
    SP_Run->setText(QStringLiteral("Run"));
}

void frmMore::markerAction(int tuneTimeout, bool tune)
{
    PageSteps &s = steps();
    // The marker's level and the frequency of ScanIndex give the read-out; the diamond itself is
    // placed at MarkerX.
    s.LevelMax = m_sweep->MarkerLevel();
    const double f = SpectrumSweep::PointMHz(m_bandStartMHz, m_sweep->ScanIndex);
    const MarkerReadout m = ShowMarker(s.LevelMax, f, ChartBottom, ChartHeight);
    imgDiamond->move(m_sweep->MarkerX - 3, m.MarkerY - imgDiamond->height());
    lbSP_Freq->setText(qs(m.freq));
    lbSP_dBm->setText(qs(m.dbm));
    lbSP_uV->setText(qs(m.uv));
    // The marker's frequency is the one the tuning buttons send, also
    // after a drag that does not tune.
    const std::string code = ComputeNA(f);
    // The code is stored even when not tuning, so the frequency buttons send the marker's
    // frequency.
    record().UserFreqCode = code;
    if (!tune)
        return;
    // The mode is saved before Tune and put back after a successful one, so tuning from the marker
    // leaves the mode as it was.
    const bool mode = record().UserFreqMode;
    if (m_ex->Tune(code, tuneTimeout))
        record().UserFreqMode = mode;
    else
        message(kNoResponse);
    // The frequency box shows the marker's frequency even when tuning failed.
    txtFreq->setText(qs(FormatMHz(f)));
}

void frmMore::cmdNext_Click()
{
    m_sweep->Next();
    // Prev and Next allow 250 ms for the tune; a chart click and Peak allow 300 ms, and a drag
    // does not tune.
    markerAction(250, true);
}

void frmMore::cmdPrev_Click()
{
    m_sweep->Prev();
    markerAction(250, true);
}

void frmMore::PB_Spec_MouseMove(int buttons, double x)
{
    m_sweep->MouseMove(x);
    // The mouse position is always passed on; only a drag with the left button alone moves the
    // marker.
    if (buttons != 1)
        return;
    m_sweep->ToMouse();
    markerAction(0, false);
}

void frmMore::PB_Spec_Click()
{
    m_sweep->ToMouse();
    markerAction(300, true);
}

void frmMore::SP_Peak_Click()
{
    // Peak sorting stops a running sweep; the caption is brought up to date afterwards.
    if (!m_sweep->PeakOrderValid)
        module1().RunMode = RunDetailPoll; // sorting stops a running sweep
    m_sweep->Peak();
    markerAction(300, true);
    SP_Run->setText(qs(steps().RunCaption()));
}

void frmMore::SP_Peak_Next_Click()
{
    // When there is no next peak, nothing happens.
    if (!m_sweep->PeakNext())
        return;
    markerAction(300, true);
}

void frmMore::OptionStep_Click(int stepCode) { m_sweep->SetStep(stepCode); }

void frmMore::SSTab1_Click(int previousTab)
{
    // Leaving the RF tab (index 1) brings the Run caption up to date with the steps' state.
    if (previousTab == 1)
        SP_Run->setText(qs(steps().RunCaption()));
}

} // namespace kvt
