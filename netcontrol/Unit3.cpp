/*
 * Builds and runs the detail window for K26 receivers. The constructor places every widget at
 * fixed pixel positions and wires each button, key and timer to a handler. Handlers hand each
 * request to the DetailPage Core, which does the exchange with the receiver, then copy Core's
 * texts and levels back into the widgets, with Guard turning thrown errors into messages.
 * OpenDetailPageK26 must run before the page is of use: it fills the fields, paints blank charts
 * and starts Timer2, whose ticks read levels. Every close stops the timer, hands the line back
 * through PollingEnabled and bumps m_generation, which a running QOR wait checks so that it ends.
 */
#include "Unit3.h"

#include "common/tvchannel.h"
#include "pagemessage.h"
#include "pageopening.h"
#include "platform/clock.h"
#include "program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

// Starts null; this file never assigns it.
TForm3 *Form3 = nullptr;

namespace {

// Prefixed to the group and channel texts so that they sit to the right in their read-only boxes.
const QString kBlanks6 = QStringLiteral("      ");
// Chart size in pixels, shared by both images and by the row bounds in DrawSquelchRow, which draws
// only for rows 0 to 159.
constexpr int kChartWidth = 321;
constexpr int kChartHeight = 160;
// The bar frame is four pixels taller than this, so the level placed at offset 2,2 keeps a
// two-pixel border all round.
constexpr int kBarHeight = 14;

// The parent owns the label; it is returned so that callers can keep it or set its alignment.
QLabel *Caption(QWidget *parent, const QString &text, int x, int y, int w = 80)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 20);
    return l;
}

QLineEdit *Box(QWidget *parent, int x, int y, int w, bool readOnly = true)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 22);
    e->setReadOnly(readOnly);
    // Read-only boxes also leave the focus chain, so Tab skips them.
    if (readOnly)
        e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QPushButton *Button(QWidget *parent, const QString &text, int x, int y, int w = 26, int h = 22)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

// A bar: a sunken frame with the coloured level inside it.
QLabel *Bar(QWidget *parent, QWidget *&frame, int x, int y)
{
    // The frame is handed back through `frame` (stored in a ProgressBar member). The level inside
    // starts zero wide and hidden; ShowLevels sets its width and shows it.
    auto *f = new QLabel(parent);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setGeometry(x, y, 263, kBarHeight + 4);
    frame = f;
    QLabel *bar = MakeBlock(f, QRect(2, 2, 0, kBarHeight), ToQColor(pagelevels::Colour::Lime));
    bar->hide();
    return bar;
}

// Decodes the std::string as UTF-8.
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

// Core is built for the K26 family over the shared link and table before any widget exists; every
// widget is a child of this window, so Qt deletes them with it.
TForm3::TForm3(ComLink &link, ReceiverTable &table, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Core(PageFamily::K26, link, table)
{
    setWindowTitle(QStringLiteral("Detail Functions"));
    setFixedSize(720, 470);

    // --- charts (spectrum and RF monitor) ----------------------------
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(8, 8, 350, 232);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Spectrum"));
    PageControl1->addTab(TabSheet2, QStringLiteral("RF-Monitor"));
    Image1 = new QLabel(TabSheet1);
    Image1->setGeometry(6, 6, kChartWidth, kChartHeight);
    Image2 = new QLabel(TabSheet2);
    Image2->setGeometry(6, 6, kChartWidth, kChartHeight);
    // Axis labels stay empty until an opening fills them with band start and stop.
    StaticText40 = Caption(TabSheet1, QString(), 6, 168, 100);
    StaticText41 = Caption(TabSheet1, QString(), 227, 168, 100);
    StaticText41->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Caption(TabSheet1, QStringLiteral("Step"), 6, 186, 30);
    RadioButton3 = new QRadioButton(QStringLiteral("25"), TabSheet1);
    RadioButton4 = new QRadioButton(QStringLiteral("50"), TabSheet1);
    RadioButton5 = new QRadioButton(QStringLiteral("100"), TabSheet1);
    RadioButton6 = new QRadioButton(QStringLiteral("125"), TabSheet1);
    // The four step buttons land at x = 40, 95, 150 and 205.
    int x = 40;
    for (QRadioButton *r : {RadioButton3, RadioButton4, RadioButton5, RadioButton6}) {
        r->setGeometry(x, 186, 50, 20);
        x += 55;
    }
    // 25 kHz is the default step; each opening selects it again.
    RadioButton3->setChecked(true);

    // --- live levels -------------------------------------------------
    Panel1 = new QWidget(this);
    Panel1->setGeometry(366, 8, 346, 232);
    Caption(Panel1, QStringLiteral("Ant.A"), 4, 8, 40);
    Caption(Panel1, QStringLiteral("Ant.B"), 4, 34, 40);
    Caption(Panel1, QStringLiteral("Dev"), 4, 60, 40);
    Caption(Panel1, QStringLiteral("Peak"), 4, 78, 40);
    Shape2 = new Lamp(Panel1);
    Shape2->setGeometry(46, 10, 14, 14);
    Shape3 = new Lamp(Panel1);
    Shape3->setGeometry(46, 36, 14, 14);
    Shape4 = new Lamp(Panel1, ToQColor(pagelevels::Colour::Lime));
    Shape4->setGeometry(46, 80, 14, 14);
    // Bar returns the level labels and stores the frames in ProgressBar1, 2 and 4.
    StaticText50 = Bar(Panel1, ProgressBar1, 68, 7);
    StaticText51 = Bar(Panel1, ProgressBar2, 68, 33);
    StaticText49 = Bar(Panel1, ProgressBar4, 68, 59);
    Caption(Panel1, QStringLiteral("Battery"), 4, 106, 60);
    // The battery block reads "OFF" on aqua until the first levels arrive.
    StaticText26 = MakeBlock(Panel1, QRect(68, 107, 50, 18), ToQColor(pagelevels::Colour::Aqua),
                             QStringLiteral("OFF"));
    Caption(Panel1, QStringLiteral("Signal Drop A"), 4, 136, 100);
    Caption(Panel1, QStringLiteral("Signal Drop B"), 4, 162, 100);
    Edit10 = Box(Panel1, 110, 136, 70);
    Edit11 = Box(Panel1, 110, 162, 70);
    BitBtn9 = Button(Panel1, QStringLiteral("Start"), 4, 196, 70, 28);
    BitBtn10 = Button(Panel1, QStringLiteral("Pause"), 78, 196, 70, 28);
    BitBtn11 = Button(Panel1, QStringLiteral("Clear"), 152, 196, 70, 28);
    BitBtn12 = Button(Panel1, QStringLiteral("QOR"), 250, 196, 90, 28);

    // --- settings controls ------------------------------------------
    const int y0 = 252;
    Caption(this, QStringLiteral("Address"), 12, y0);
    Edit1 = Box(this, 90, y0, 70);
    Caption(this, QStringLiteral("Name"), 190, y0, 50);
    Edit2 = new TEditEx(this);
    Edit2->SetDataType(TEditEx::tdText);
    Edit2->SetAlignment(TEditEx::taLeftJustify);
    // Six characters at most; Edit2KeyPress pads shorter names to exactly six.
    Edit2->setMaxLength(6);
    Edit2->setGeometry(240, y0, 80, 22);
    Caption(this, QStringLiteral("Version"), 350, y0, 60);
    Edit9 = Box(this, 410, y0, 80);
    BitBtn14 = Button(this, QStringLiteral("Mute"), 520, y0 - 2, 60, 26);

    const int y1 = y0 + 36;
    Caption(this, QStringLiteral("Group"), 12, y1);
    BitBtn1 = Button(this, QStringLiteral("<"), 62, y1);
    Edit3 = Box(this, 90, y1, 70);
    BitBtn2 = Button(this, QStringLiteral(">"), 162, y1);
    Caption(this, QStringLiteral("Channel"), 212, y1, 60);
    BitBtn3 = Button(this, QStringLiteral("<"), 270, y1);
    Edit4 = Box(this, 298, y1, 70);
    BitBtn4 = Button(this, QStringLiteral(">"), 370, y1);

    const int y2 = y1 + 36;
    Caption(this, QStringLiteral("Frequency"), 12, y2);
    BitBtn5 = Button(this, QStringLiteral("<"), 62 + 10, y2);
    Edit6 = new TEditEx(this);
    Edit6->SetDataType(TEditEx::tdText);
    Edit6->SetAlignment(TEditEx::taLeftJustify);
    Edit6->setMaxLength(7);
    Edit6->setGeometry(100, y2, 70, 22);
    BitBtn6 = Button(this, QStringLiteral(">"), 172, y2);
    Caption(this, QStringLiteral("MHz"), 202, y2, 30);
    Caption(this, QStringLiteral("TV"), 250, y2, 20);
    Edit5 = Box(this, 270, y2, 40);

    const int y3 = y2 + 36;
    Caption(this, QStringLiteral("Band"), 12, y3);
    Edit7 = Box(this, 100, y3, 70);
    Caption(this, QStringLiteral("-"), 176, y3, 10);
    Edit8 = Box(this, 188, y3, 70);
    Caption(this, QStringLiteral("MHz"), 262, y3, 30);

    const int y4 = y3 + 36;
    Caption(this, QStringLiteral("Squelch"), 12, y4);
    // The squelch buttons act on press, not on click.
    BitBtn8 = new MouseDownButton(QStringLiteral("-"), this);
    BitBtn8->setGeometry(72, y4, 26, 22);
    BitBtn7 = new MouseDownButton(QStringLiteral("+"), this);
    BitBtn7->setGeometry(100, y4, 26, 22);
    auto *squelchFrame = new QLabel(this);
    squelchFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    squelchFrame->setGeometry(132, y4 + 2, 214, 18);
    // Zero wide until DrawSquelchLine sets the width from the threshold.
    StaticText56 = MakeBlock(squelchFrame, QRect(2, 2, 0, 14), ToQColor(pagelevels::Colour::Red));
    StaticText39 = Caption(this, QString(), 352, y4, 80);

    BitBtn13 = Button(this, QStringLiteral("Exit"), 610, 424, 100, 32);

    Timer2 = new QTimer(this);
    // 60 ms per tick; the timer runs only from an opening until a close, offline or QOR pause.
    Timer2->setInterval(60);

    // --- events ------------------------------------------------------
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    // Key handlers take the QChar by reference so they can replace the key or cancel it.
    Edit6->OnKeyPress = [this](QChar &k) { Edit6KeyPress(k); };
    Edit2->OnKeyPress = [this](QChar &k) { Edit2KeyPress(k); };
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    BitBtn7->OnMouseDown = [this] { BitBtn7MouseDown(); };
    BitBtn8->OnMouseDown = [this] { BitBtn8MouseDown(); };
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(BitBtn14, &QPushButton::clicked, this, [this] { BitBtn14Click(); });

    FormCreate();
}

template <typename F> void TForm3::Guard(F body)
{
    // An exception never crosses the event loop: it ends the handler with
    // its message, as a conversion error would.
    try {
        // Once the body throws, its remaining steps are skipped; only std::exception is caught,
        // other types pass on.
        body();
    } catch (const std::exception &e) {
        pagemessage::Show(this, Q(e.what()));
    }
}

void TForm3::FormCreate()
{
    PaintCharts();
    // Bars stay hidden until the first ShowLevels, so no stale level shows before a read.
    StaticText49->hide();
    StaticText50->hide();
    StaticText51->hide();
}

void TForm3::PaintCharts()
{
    // Both charts start black. m_monitor is a copy, so drawing on one never touches the other.
    // Resetting m_squelchRow to -1 makes an erase do nothing until DrawSquelchLine sets a new row.
    m_spectrum = QImage(kChartWidth, kChartHeight, QImage::Format_RGB32);
    m_spectrum.fill(Qt::black);
    m_monitor = m_spectrum.copy();
    m_squelchRow = -1;
    Image1->setPixmap(QPixmap::fromImage(m_spectrum));
    Image2->setPixmap(QPixmap::fromImage(m_monitor));
}

bool TForm3::OpenDetailPageK26(int slot)
{
    // A QOR wait ended by a close returns with the controls still disabled, so the opening clears
    // the counters and turns the controls back on first.
    BitBtn11Click();
    SetCommandsEnabled(true);
    // A fresh view, so no value from the receiver shown before carries over.
    View = pagelevels::K26View {};
    const pageopening::Result r = pageopening::OpenK26(Core, slot);
    // The address is shown even when the opening fails.
    Edit1->setText(QStringLiteral("     ") + Q(Core.Address));
    // On failure the page is not shown and Timer2 is not started.
    if (!r.ok) {
        pagemessage::Show(this, Q(r.message));
        // The main screen's poll was stopped for this opening; an opening
        // that did not happen gives the line back to it.
        PollingEnabled = 1;
        return false;
    }
    ReceiverTable &t = Core.table();
    Edit9->setText(QStringLiteral("   ") + Q(t.VersionText));
    Edit2->setText(Q(t.NameText));
    ShowGroupChannel();
    Edit6->setText(Q(Core.FrequencyText));
    Edit7->setText(Q(MHzText(Core.BandStartKHz)));
    // The left axis label copies the band start; the right one adds "MHZ" to the band stop.
    StaticText40->setText(Edit7->text());
    Edit8->setText(Q(MHzText(Core.BandStopKHz)));
    StaticText41->setText(Edit8->text() + QStringLiteral("MHZ"));

    PageControl1->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
    ShowTvChannel();
    // Repainting wipes the previous receiver's squelch line before DrawSquelchLine draws this
    // one's.
    PaintCharts();
    DrawSquelchLine();
    RadioButton3->setChecked(true);
    // Started last, so no tick reads levels before every field is filled.
    Timer2->start();
    return true;
}

// Every close passes through here, including close() from OfflineClose and from the Exit button.
void TForm3::closeEvent(QCloseEvent *e)
{
    FormClose();
    e->accept();
}

void TForm3::FormClose()
{
    Timer2->stop();
    PollingEnabled = 1;
    QorWaiting = false;
    // Bumped so that a QOR wait still looping in BitBtn12Click sees the change and returns.
    ++m_generation;
}

void TForm3::OfflineClose()
{
    Timer2->stop();
    // The address text keeps its leading blanks in the message.
    pagemessage::Show(this, Edit1->text() + QStringLiteral("  Offline"));
    close();
}

void TForm3::Timer2Timer()
{
    // Up to ten reads per tick: the first success shows the levels and ends the tick, and only ten
    // failures within the same tick close the page.
    for (int i = 0; i < 10; ++i) {
        if (Core.ReadLevels()) {
            ShowLevels();
            return;
        }
    }
    OfflineClose();
}

void TForm3::ShowLevels()
{
    ReceiverTable &t = Core.table();
    // Fills View from the levels with both calibrations and the squelch threshold; the bars, lamps
    // and battery below only copy View.
    pagelevels::UpdateK26View(View, Core.PageLevels, t.CalibrationA(), t.CalibrationB(), t.SquelchThresholdText);
    auto bar = [](QLabel *b, int width, pagelevels::Colour c) {
        b->setGeometry(2, 2, width, kBarHeight);
        // Unchanged keeps the bar's current colour.
        if (c != pagelevels::Colour::Unchanged)
            SetBlockColour(b, ToQColor(c));
        b->show();
    };
    bar(StaticText50, View.barA, View.barColourA);
    bar(StaticText51, View.barB, View.barColourB);
    // The deviation bar is always lime.
    bar(StaticText49, View.deviationBar, pagelevels::Colour::Lime);
    Shape2->SetColour(View.lampA);
    Shape3->SetColour(View.lampB);
    Shape4->SetColour(View.peakLamp);
    StaticText26->setText(Q(View.batteryText));
    SetBlockColour(StaticText26, ToQColor(View.batteryColour));

    const auto dbuv = pagelevels::AlignedDbuv(Core.PageLevels[1], Core.PageLevels[2], t.CalibrationA(),
                                              t.CalibrationB());
    // The counter boxes are rewritten only when Update returns true; otherwise they keep their
    // text.
    if (Core.Drops.Update(dbuv, pagelevels::K26SquelchDbuv(t.SquelchThresholdText, t.CalibrationA()))) {
        Edit10->setText(QString::number(Core.Drops.countA));
        Edit11->setText(QString::number(Core.Drops.countB));
    }
}

void TForm3::ShowTvChannel()
{
    const auto kHz = KHzFromMHzText(Edit6->text().toStdString());
    // An unparsable frequency or an unknown channel leaves the TV box as it was.
    if (!kHz)
        return;
    if (const auto text = tvchannel::ChannelText(tvchannel::Variant::Network, TvRegion, *kHz))
        Edit5->setText(Q(*text));
}

void TForm3::ShowGroupChannel()
{
    Edit3->setText(kBlanks6 + Q(Core.GroupBoxText()));
    Edit4->setText(kBlanks6 + Q(Core.ChannelBoxText()));
}

void TForm3::ShowFrequencyChange(const DetailPage::FrequencyChange &c)
{
    // First the entry check, then the tune outcome. Every branch rewrites Edit6 from
    // Core.FrequencyText, so a rejected entry snaps back to the tuned frequency.
    switch (c.kind) {
    case FrequencyEntry::Restore:
        Edit6->setText(Q(Core.FrequencyText));
        return;
    case FrequencyEntry::NotANumber:
        pagemessage::Show(this, QStringLiteral("'%1' is not a valid floating point value").arg(Edit6->text()));
        Edit6->setText(Q(Core.FrequencyText));
        return;
    case FrequencyEntry::OutOfRange:
        pagemessage::Show(this, QStringLiteral("Frequency out of range !"));
        Edit6->setText(Q(Core.FrequencyText));
        return;
    case FrequencyEntry::Tune:
        break;
    }
    switch (c.tune.outcome) {
    case DetailPage::Outcome::Confirmed:
        Edit6->setText(Q(Core.FrequencyText));
        ShowGroupChannel();
        if (c.tune.levelsRead)
            ShowLevels();
        ShowTvChannel();
        return;
    case DetailPage::Outcome::NotConfirmed:
        // The tune went unanswered: the receiver is taken for offline.
        Edit6->setText(Q(Core.FrequencyText));
        OfflineClose();
        return;
    case DetailPage::Outcome::Refused:
        pagemessage::Show(this, QStringLiteral("Frequency out of range !"));
        Edit6->setText(Q(Core.FrequencyText));
        return;
    }
}

void TForm3::Edit6KeyPress(QChar &Key)
{
    // Non-ASCII keys reach FrequencyKey as 0. A result of 0 cancels the key; any other result only
    // serves to spot Enter, and Key keeps the typed character.
    const char k = FrequencyKey(Key.unicode() < 128 ? static_cast<char>(Key.unicode()) : 0);
    if (k == 0) {
        Key = QChar();
        return;
    }
    if (k != '\r')
        return;
    Guard([&] { ShowFrequencyChange(Core.EnterFrequencyText(Edit6->text().toStdString())); });
}

// 25 kHz when RadioButton3, or no button, is checked.
int TForm3::ScanStepKHz() const
{
    if (RadioButton4->isChecked())
        return 50;
    if (RadioButton5->isChecked())
        return 100;
    if (RadioButton6->isChecked())
        return 125;
    return 25;
}

void TForm3::BitBtn5Click()
{
    // The "<" button passes false; BitBtn6 ">" passes true.
    Guard([&] { ShowFrequencyChange(Core.StepFrequency(Edit6->text().toStdString(), ScanStepKHz(), false)); });
}

void TForm3::BitBtn6Click()
{
    Guard([&] { ShowFrequencyChange(Core.StepFrequency(Edit6->text().toStdString(), ScanStepKHz(), true)); });
}

void TForm3::AfterGroupChannel(DetailPage::Outcome o, const std::string &group, const std::string &channel)
{
    // A confirmed step may move the frequency too, so frequency and TV channel are refreshed along
    // with group and channel.
    if (o == DetailPage::Outcome::Confirmed) {
        ShowGroupChannel();
        Edit6->setText(Q(Core.FrequencyText));
        ShowTvChannel();
        return;
    }
    pagemessage::Show(this, o == DetailPage::Outcome::NotConfirmed
                                ? QStringLiteral("Group/Channel not changed: the receiver did not confirm it")
                                : QStringLiteral("Group/Channel not changed: no channel to step to"));
    // These are the box texts read before the step, blank prefix included.
    Edit3->setText(Q(group));
    Edit4->setText(Q(channel));
}

void TForm3::BitBtn1Click()
{
    // Read before the step so that a failed step can put back the texts it started from.
    const std::string g = Edit3->text().toStdString(), c = Edit4->text().toStdString();
    Guard([&] { AfterGroupChannel(Core.GroupStep(false), g, c); });
}

void TForm3::BitBtn2Click()
{
    const std::string g = Edit3->text().toStdString(), c = Edit4->text().toStdString();
    Guard([&] { AfterGroupChannel(Core.GroupStep(true), g, c); });
}

void TForm3::BitBtn3Click()
{
    const std::string g = Edit3->text().toStdString(), c = Edit4->text().toStdString();
    Guard([&] { AfterGroupChannel(Core.ChannelStep(false), g, c); });
}

void TForm3::BitBtn4Click()
{
    const std::string g = Edit3->text().toStdString(), c = Edit4->text().toStdString();
    Guard([&] { AfterGroupChannel(Core.ChannelStep(true), g, c); });
}

void TForm3::Edit2KeyPress(QChar &Key)
{
    // Unlike the frequency field, the mapped character replaces the typed one.
    const char k = NameKey(Key.unicode() < 128 ? static_cast<char>(Key.unicode()) : 0);
    if (k == 0) {
        Key = QChar();
        return;
    }
    Key = QChar(k);
    if (k != '\r')
        return;
    Guard([&] {
        std::string name = Edit2->text().toStdString();
        // A short name is padded with blanks: "AB" becomes "AB    ". setMaxLength(6) keeps it from
        // being longer.
        if (name.size() < 6)
            name.resize(6, ' ');
        Edit2->setText(Q(name));
        const DetailPage::Outcome o = Core.SendName(name);
        if (o == DetailPage::Outcome::Refused)
            pagemessage::Show(this, QStringLiteral("Name not sent: it must be six characters of A-Z, 0-9, "
                                                   "blank, * + - /"));
        else if (o == DetailPage::Outcome::NotConfirmed)
            pagemessage::Show(this, QStringLiteral("Name not changed: the receiver did not confirm it"));
        // Whatever the outcome, the box ends with the table's name, so a refused or unconfirmed
        // name reverts.
        Edit2->setText(Q(Core.table().NameText));
    });
}

void TForm3::DrawSquelchRow(const QColor &c)
{
    if (m_squelchRow < 0 || m_squelchRow >= kChartHeight)
        return;
    // The same row goes on both charts; a black pen erases the line.
    for (QImage *img : {&m_spectrum, &m_monitor}) {
        QPainter p(img);
        p.setPen(c);
        p.drawLine(0, m_squelchRow, kChartWidth, m_squelchRow);
    }
    Image1->setPixmap(QPixmap::fromImage(m_spectrum));
    Image2->setPixmap(QPixmap::fromImage(m_monitor));
}

// Passes true where the M4b page passes false. With no threshold, the row, bar and text all keep
// their previous values.
void TForm3::DrawSquelchLine()
{
    ReceiverTable &t = Core.table();
    const auto dbuv =
        pagelevels::SquelchThresholdDbuv(true, t.SquelchThresholdText, t.CalibrationA(), t.CalibrationB());
    if (!dbuv)
        return;
    // Stored so the next erase paints over this very row.
    m_squelchRow = pagelevels::ChartRow(*dbuv);
    DrawSquelchRow(Qt::red);
    StaticText56->setGeometry(2, 2, pagelevels::K26SquelchBarWidth(*dbuv), 14);
    StaticText39->setText(Q(pagelevels::K26SquelchText(*dbuv)));
}

void TForm3::EraseSquelchLine()
{
    DrawSquelchRow(Qt::black);
}

void TForm3::BitBtn8MouseDown()
{
    Guard([&] {
        // Erased first because the step may move the row; black over the old row, then red on the
        // new one.
        EraseSquelchLine();
        Core.SquelchDown();
        DrawSquelchLine();
    });
}

void TForm3::BitBtn7MouseDown()
{
    Guard([&] {
        EraseSquelchLine();
        Core.SquelchUp();
        DrawSquelchLine();
    });
}

void TForm3::BitBtn14Click()
{
    Guard([&] { Core.ToggleMute(); });
}

void TForm3::BitBtn9Click()
{
    // Start and Pause only switch counting; the counts are kept.
    Core.Drops.countingOn = true;
}

void TForm3::BitBtn10Click()
{
    Core.Drops.countingOn = false;
}

void TForm3::BitBtn11Click()
{
    Core.Drops.Clear();
    Edit10->setText(QStringLiteral("0"));
    Edit11->setText(QStringLiteral("0"));
}

void TForm3::SetCommandsEnabled(bool on)
{
    // Exit and QOR stay enabled, so the wait can still be cancelled or the page closed.
    for (QWidget *w : std::initializer_list<QWidget *> {Edit2, Edit6, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5,
                                                         BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn10, BitBtn11,
                                                         BitBtn14, RadioButton3, RadioButton4, RadioButton5,
                                                         RadioButton6})
        w->setEnabled(on);
}

void TForm3::BitBtn12Click()
{
    Timer2->stop();
    // A second click runs as a nested call inside processEvents below. It finds QorWaiting set,
    // clears it, and after one blink its own loop re-enables the controls and restarts the timer.
    // The outer loop then sees the flag cleared and ends the same way.
    if (QorWaiting) {
        // A second click during the wait cancels it.
        QorWaiting = false;
    } else {
        QorWaiting = true;
        Core.SendQorStart();
    }
    const unsigned generation = m_generation;
    // Events are processed while the receiver is silent: nothing else may
    // start an exchange meanwhile.
    SetCommandsEnabled(false);
    for (;;) {
        // Each round blinks the caption for about 200 ms. repaint draws at once, because no events
        // are handled during the sleeps.
        BitBtn12->setText(QString());
        BitBtn12->repaint();
        platform::sleepMs(100);
        BitBtn12->setText(QStringLiteral("QOR"));
        BitBtn12->repaint();
        platform::sleepMs(100);
        // The page was closed during the wait: it ends here, without a
        // further exchange and without its timer.
        if (generation != m_generation)
            return;
        if (!QorWaiting) {
            SetCommandsEnabled(true);
            Timer2->start();
            return;
        }
        // A successful read ends the wait on the next round.
        if (Core.ReadLevels())
            QorWaiting = false;
        // Lets clicks on QOR and Exit through while the loop runs.
        QCoreApplication::processEvents();
    }
}

void TForm3::BitBtn13Click()
{
    close();
}
