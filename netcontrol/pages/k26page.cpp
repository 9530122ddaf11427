// Kvt2Net K26 detail page (TForm3): settings, live levels, drop counter and QOR of one K26 receiver.
#include "netcontrol/pages/k26page.h"

#include "platform/clock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

// Starts null; the constructor below never assigns it.
TForm3 *Form3 = nullptr;

namespace {

// Six spaces put in front of the group and channel texts, and the start of the spectrum
// placeholder shown in those same boxes.
const QString kBlanks6 = QStringLiteral("      ");
// Height of each level bar. Its frame is 4 pixels taller, so the bar placed at (2, 2) leaves a
// 2-pixel border above and below.
constexpr int kBarHeight = 14;

// Every box is 22 high. A read-only box also gets no focus, so tabbing skips fields that only
// display receiver values.
QLineEdit *Box(QWidget *parent, int x, int y, int w, bool readOnly = true)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 22);
    e->setReadOnly(readOnly);
    if (readOnly)
        e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// A bar: a sunken frame with the coloured level inside it.
QLabel *Bar(QWidget *parent, QWidget *&frame, int x, int y)
{
    auto *f = new QLabel(parent);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setGeometry(x, y, 263, kBarHeight + 4);
    frame = f;
    QLabel *bar = MakeBlock(f, QRect(2, 2, 0, kBarHeight), ToQColor(pagelevels::Colour::Lime));
    bar->hide();
    return bar;
}

} // namespace

// Builds every widget at a fixed position, then hands the charts, images, boxes and timer to
// DetailPageForm through the m_ members, wires the events, and calls FormCreate last. FormCreate
// must run last because it hides bars that Bar creates.
TForm3::TForm3(ComLink &link, ReceiverTable &table, QWidget *parent)
    : DetailPageForm(PageFamily::K26, link, table, QStringLiteral("Detail Functions"), parent)
{
    setFixedSize(720, 560);

    // --- charts (spectrum and RF monitor) ----------------------------
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(8, 8, 350, 322);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Spectrum"));
    PageControl1->addTab(TabSheet2, QStringLiteral("RF-Monitor"));
    // These two captions mark the chart's band ends. OpenDetailPageK26 copies the band start and
    // stop boxes into them.
    StaticText40 = MakeCaption(TabSheet1, QString(), 6, 168, 100);
    StaticText41 = MakeCaption(TabSheet1, QString(), 228, 168, 100);
    StaticText41->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeStepButtons(TabSheet1, 220);

    // --- live levels -------------------------------------------------
    Panel1 = new QWidget(this);
    Panel1->setGeometry(366, 8, 346, 232);
    MakeCaption(Panel1, QStringLiteral("Ant.A"), 4, 8, 40);
    MakeCaption(Panel1, QStringLiteral("Ant.B"), 4, 34, 40);
    MakeCaption(Panel1, QStringLiteral("Dev"), 4, 60, 40);
    MakeCaption(Panel1, QStringLiteral("Peak"), 4, 78, 40);
    Shape2 = new Lamp(Panel1);
    Shape2->setGeometry(46, 10, 14, 14);
    Shape3 = new Lamp(Panel1);
    Shape3->setGeometry(46, 36, 14, 14);
    Shape4 = new Lamp(Panel1, ToQColor(pagelevels::Colour::Lime));
    Shape4->setGeometry(46, 80, 14, 14);
    // Each call pairs one level block with its frame: StaticText50 draws antenna A, StaticText51
    // antenna B, and StaticText49 the deviation bar.
    StaticText50 = Bar(Panel1, ProgressBar1, 68, 7);
    StaticText51 = Bar(Panel1, ProgressBar2, 68, 33);
    StaticText49 = Bar(Panel1, ProgressBar4, 68, 59);
    MakeCaption(Panel1, QStringLiteral("Battery"), 4, 106, 60);
    // The battery block reads "OFF" until ShowLevels gives it its first text and colour.
    StaticText26 = MakeBlock(Panel1, QRect(68, 107, 50, 18), ToQColor(pagelevels::Colour::Aqua),
                             QStringLiteral("OFF"));
    MakeCaption(Panel1, QStringLiteral("Signal Drop A"), 4, 136, 100);
    MakeCaption(Panel1, QStringLiteral("Signal Drop B"), 4, 162, 100);
    Edit10 = Box(Panel1, 110, 136, 70);
    Edit11 = Box(Panel1, 110, 162, 70);
    BitBtn9 = MakeButton(Panel1, QStringLiteral("Start"), 4, 196, 70, 28);
    BitBtn10 = MakeButton(Panel1, QStringLiteral("Pause"), 78, 196, 70, 28);
    BitBtn11 = MakeButton(Panel1, QStringLiteral("Clear"), 152, 196, 70, 28);
    BitBtn12 = MakeButton(Panel1, QStringLiteral("QOR"), 250, 196, 90, 28);

    // --- settings controls ------------------------------------------
    const int y0 = 342;
    MakeCaption(this, QStringLiteral("Address"), 12, y0);
    Edit1 = Box(this, 90, y0, 70);
    MakeCaption(this, QStringLiteral("Name"), 190, y0, 50);
    Edit2 = MakeNameBox(QRect(240, y0, 80, 22));
    MakeCaption(this, QStringLiteral("Version"), 350, y0, 60);
    Edit9 = Box(this, 410, y0, 80);
    BitBtn14 = MakeButton(this, QStringLiteral("Mute"), 520, y0 - 2, 60, 26);

    const int y1 = y0 + 36;
    MakeCaption(this, QStringLiteral("Group"), 12, y1);
    BitBtn1 = MakeButton(this, QStringLiteral("<"), 62, y1);
    Edit3 = Box(this, 90, y1, 70);
    BitBtn2 = MakeButton(this, QStringLiteral(">"), 162, y1);
    MakeCaption(this, QStringLiteral("Channel"), 212, y1, 60);
    BitBtn3 = MakeButton(this, QStringLiteral("<"), 270, y1);
    Edit4 = Box(this, 298, y1, 70);
    BitBtn4 = MakeButton(this, QStringLiteral(">"), 370, y1);

    const int y2 = y1 + 36;
    // The caption ends where the "<" button begins.
    ShrinkFontToFit(MakeCaption(this, QStringLiteral("Frequency"), 12, y2, 62 + 10 - 12), 62 + 10 - 12);
    BitBtn5 = MakeButton(this, QStringLiteral("<"), 62 + 10, y2);
    // A plain edit: its own key handler lets any number of points through.
    Edit6 = new TEditEx(this);
    // A text edit capped at 7 characters. Edit6KeyPress decides which keys reach it.
    Edit6->SetDataType(TEditEx::tdText);
    Edit6->SetAlignment(TEditEx::taLeftJustify);
    Edit6->setMaxLength(7);
    Edit6->setGeometry(100, y2, 70, 22);
    BitBtn6 = MakeButton(this, QStringLiteral(">"), 172, y2);
    MakeCaption(this, QStringLiteral("MHz"), 202, y2, 30);
    MakeCaption(this, QStringLiteral("TV"), 250, y2, 20);
    Edit5 = Box(this, 270, y2, 40);

    const int y3 = y2 + 36;
    MakeCaption(this, QStringLiteral("Band"), 12, y3);
    Edit7 = Box(this, 100, y3, 70);
    MakeCaption(this, QStringLiteral("-"), 176, y3, 10);
    Edit8 = Box(this, 188, y3, 70);
    MakeCaption(this, QStringLiteral("MHz"), 262, y3, 30);

    const int y4 = y3 + 36;
    MakeCaption(this, QStringLiteral("Squelch"), 12, y4);
    // The squelch buttons act when the mouse goes down (OnMouseDown), not on a click.
    BitBtn8 = new MouseDownButton(QStringLiteral("-"), this);
    BitBtn8->setGeometry(72, y4, 26, 22);
    BitBtn7 = new MouseDownButton(QStringLiteral("+"), this);
    BitBtn7->setGeometry(100, y4, 26, 22);
    auto *squelchFrame = new QLabel(this);
    squelchFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    squelchFrame->setGeometry(132, y4 + 2, 214, 18);
    // The red squelch block starts 0 wide. ShowSquelchIndicator sets its width from the squelch
    // level.
    StaticText56 = MakeBlock(squelchFrame, QRect(2, 2, 0, 14), ToQColor(pagelevels::Colour::Red));
    StaticText39 = MakeCaption(this, QString(), 352, y4, 80);

    BitBtn13 = MakeButton(this, QStringLiteral("Exit"), 610, 514, 100, 32);

    // The level poll runs every 60 ms. It is started at the end of OpenDetailPageK26 and again
    // when the QOR wait ends, and stopped when QOR is clicked.
    Timer2 = new QTimer(this);
    Timer2->setInterval(60);

    SpectrumLook spectrumLook;
    spectrumLook.k26 = true;
    spectrumLook.width = 320;
    spectrumLook.frame = QColor(0x60, 0x9C, 0x05);
    spectrumLook.placeholder = kBlanks6 + QStringLiteral("**");
    spectrumLook.clearMHz = QStringLiteral("             MHZ");
    spectrumLook.clearUv = QStringLiteral("        uV");
    spectrumLook.clearDbm = QStringLiteral("        dBm");
    spectrumLook.openingMHz = QStringLiteral("             MHZ");
    // Writes the placeholder into the group and channel boxes, and only into a box whose text
    // differs, so repeated rounds with the same text leave the boxes alone.
    spectrumLook.showPlaceholder = [this](const QString &t) {
        for (QLineEdit *e : {Edit3, Edit4})
            if (e->text() != t)
                e->setText(t);
    };
    Spectrum = new SpectrumTab(*this, TabSheet1, spectrumLook);
    PaintBox1 = Spectrum->PaintBox;
    Image1 = Spectrum->Image;
    BitBtn18 = Spectrum->RunButton;
    BitBtn19 = Spectrum->PeakButton;
    BitBtn20 = Spectrum->ClearButton;
    BitBtn21 = Spectrum->NextButton;
    BitBtn22 = Spectrum->DownButton;
    BitBtn23 = Spectrum->UpButton;
    StaticText31 = Spectrum->MarkerMHz;
    StaticText32 = Spectrum->MarkerUv;
    StaticText33 = Spectrum->MarkerDbm;
    Label10 = Spectrum->ElapsedLabel;
    RadioButton7 = Spectrum->SingleButton;
    RadioButton8 = Spectrum->ContinuousButton;
    RadioButton9 = Spectrum->HaltButton;

    MonitorLook monitorLook;
    monitorLook.k26 = true;
    monitorLook.width = 320;
    monitorLook.room = 350;
    monitorLook.clearUv = QStringLiteral("        uV");
    monitorLook.clearDbm = QStringLiteral("        dBm");
    Monitor = new MonitorTab(*this, TabSheet2, monitorLook);
    PaintBox2 = Monitor->PaintBox;
    Image2 = Monitor->Image;
    BitBtn15 = Monitor->RunButton;
    BitBtn16 = Monitor->StopButton;
    BitBtn17 = Monitor->ClearButton;
    RadioButton1 = Monitor->FastButton;
    RadioButton2 = Monitor->SlowButton;
    StaticText27 = Monitor->UvA;
    StaticText28 = Monitor->DbmA;
    StaticText29 = Monitor->UvB;
    StaticText30 = Monitor->DbmB;
    Label6 = Monitor->ElapsedLabel;

    // The base page reaches the tabs, images, frequency and name boxes and the level timer through
    // these members.
    m_tabs = PageControl1;
    m_spectrumTab = Spectrum;
    m_monitorTab = Monitor;
    // Off while a sweep or a recording has the line.
    m_exchangeControls = [this](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *> {Edit2, Edit6, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn7,
                                                             BitBtn8, BitBtn14})
            w->setEnabled(on);
    };
    m_spectrumImage = Spectrum->Image;
    m_monitorImage = Monitor->Image;
    m_frequencyBox = Edit6;
    m_nameBox = Edit2;
    m_levelTimer = Timer2;

    // --- events ------------------------------------------------------
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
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

void TForm3::FormCreate()
{
    PaintCharts();
    StaticText49->hide();
    StaticText50->hide();
    StaticText51->hide();
}

// Clears the drop counts and re-enables the commands first, so a page left disabled by an
// unfinished QOR opens usable. The address box is filled even when opening fails. On failure the
// call returns false before any other box is touched.
bool TForm3::OpenDetailPageK26(int slot)
{
    BitBtn11Click();
    SetCommandsEnabled(true);
    View = pagelevels::K26View {};
    const pageopening::Result r = pageopening::OpenK26(Core, slot);
    Edit1->setText(QStringLiteral("     ") + ToQString(Core.Address));
    if (!OpeningSucceeded(r))
        return false;
    ReceiverTable &t = Core.table();
    Edit9->setText(QStringLiteral("   ") + ToQString(t.VersionText));
    Edit2->setText(ToQString(t.NameText));
    ShowGroupChannel();
    Edit6->setText(ToQString(Core.FrequencyText));
    Edit7->setText(ToQString(MHzText(Core.BandStartKHz)));
    // The left chart caption repeats the band start. The right one below adds "MHZ" to the band
    // stop.
    StaticText40->setText(Edit7->text());
    Edit8->setText(ToQString(MHzText(Core.BandStopKHz)));
    StaticText41->setText(Edit8->text() + QStringLiteral("MHZ"));

    ShowOpenedPage();
    // The step goes back to 25 kHz and the sweep to Single at every opening.
    RadioButton3->setChecked(true);
    RadioButton7->setChecked(true);
    // Reads the scan step only after the radio buttons are reset, so the sweep starts from the
    // reset step.
    Spectrum->ReadScanStep();
    // The poll starts last, so its first tick finds every box filled.
    Timer2->start();
    return true;
}

// Clears a pending QOR wait before the base class closes the page, so the wait does not carry into
// a later opening.
void TForm3::FormClose()
{
    QorWaiting = false;
    ClosePage();
}

QString TForm3::AddressText() const
{
    return Edit1->text();
}

void TForm3::SetTvText(const QString &text)
{
    // Every sweep round shows the channel again; most rounds it is the same.
    if (Edit5->text() != text)
        Edit5->setText(text);
}

// Each tick makes up to 10 read attempts. The first success shows the levels and ends the tick. If
// all ten fail, the page closes as offline.
void TForm3::Timer2Timer()
{
    for (int i = 0; i < 10; ++i) {
        if (Core.ReadLevels()) {
            ShowLevels();
            return;
        }
    }
    OfflineClose();
}

// Turns the raw levels into the view (bar widths, colours, lamps, battery), then draws it.
// Colour::Unchanged keeps a bar's previous colour.
void TForm3::ShowLevels()
{
    ReceiverTable &t = Core.table();
    pagelevels::UpdateK26View(View, Core.PageLevels, t.CalibrationA(), t.CalibrationB(), t.SquelchThresholdText);
    auto bar = [](QLabel *b, int width, pagelevels::Colour c) {
        b->setGeometry(2, 2, width, kBarHeight);
        if (c != pagelevels::Colour::Unchanged)
            SetBlockColour(b, ToQColor(c));
        b->show();
    };
    bar(StaticText50, View.barA, View.barColourA);
    bar(StaticText51, View.barB, View.barColourB);
    bar(StaticText49, View.deviationBar, pagelevels::Colour::Lime);
    Shape2->SetColour(View.lampA);
    Shape3->SetColour(View.lampB);
    Shape4->SetColour(View.peakLamp);
    StaticText26->setText(ToQString(View.batteryText));
    SetBlockColour(StaticText26, ToQColor(View.batteryColour));

    // Both antennas' levels in dBuV with their calibrations applied. The drop counter compares
    // them against the squelch threshold converted with antenna A's calibration.
    const auto dbuv = pagelevels::AlignedDbuv(Core.PageLevels[1], Core.PageLevels[2], t.CalibrationA(),
                                              t.CalibrationB());
    // The two count boxes are rewritten only when Update returns true.
    if (Core.Drops.Update(dbuv, pagelevels::K26SquelchDbuv(t.SquelchThresholdText, t.CalibrationA()))) {
        Edit10->setText(QString::number(Core.Drops.countA));
        Edit11->setText(QString::number(Core.Drops.countB));
    }
}

void TForm3::ShowGroupChannel()
{
    Edit3->setText(kBlanks6 + ToQString(Core.GroupBoxText()));
    Edit4->setText(kBlanks6 + ToQString(Core.ChannelBoxText()));
}

// An empty value leaves the red bar and its text as they were.
void TForm3::ShowSquelchIndicator(std::optional<float> dbuv)
{
    // The red bar and its dB text.
    if (!dbuv)
        return;
    StaticText56->setGeometry(2, 2, pagelevels::K26SquelchBarWidth(*dbuv), 14);
    StaticText39->setText(ToQString(pagelevels::K26SquelchText(*dbuv)));
}

// Start and Pause only switch counting on and off. The counts are kept until Clear.
void TForm3::BitBtn9Click()
{
    Core.Drops.countingOn = true;
}

void TForm3::BitBtn10Click()
{
    Core.Drops.countingOn = false;
}

// Clear resets the counter and both boxes to 0. OpenDetailPageK26 also calls it, so every opening
// starts from zero.
void TForm3::BitBtn11Click()
{
    Core.Drops.Clear();
    Edit10->setText(QStringLiteral("0"));
    Edit11->setText(QStringLiteral("0"));
}

// Covers every control that starts an exchange, including the drop counter buttons and the step
// radio buttons. The QOR wait disables them all.
void TForm3::SetCommandsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *> {Edit2, Edit6, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5,
                                                         BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn10, BitBtn11,
                                                         BitBtn14, RadioButton3, RadioButton4, RadioButton5,
                                                         RadioButton6})
        w->setEnabled(on);
}

// Stops everything that uses the line, then either starts QOR or cancels the running wait. The
// button then blinks with a 200 ms period until the wait ends. A second click, arriving through
// processEvents, clears QorWaiting and finishes its own loop on its first pass. The outer loop
// then sees the flag clear and also re-enables commands and restarts the timer.
void TForm3::BitBtn12Click()
{
    Timer2->stop();
    Monitor->StopRecording();
    Spectrum->StopAtNextCheck();
    if (QorWaiting) {
        // A second click during the wait cancels it.
        QorWaiting = false;
    } else {
        QorWaiting = true;
        Core.SendQorStart();
    }
    // Taken before the wait, so the loop can tell that the page was closed, or closed and
    // reopened, while events were processed.
    const unsigned generation = Generation();
    // Events are processed while the receiver is silent: nothing else may
    // start an exchange meanwhile.
    SetCommandsEnabled(false);
    for (;;) {
        BitBtn12->setText(QString());
        BitBtn12->repaint();
        platform::sleepMs(100);
        BitBtn12->setText(QStringLiteral("QOR"));
        BitBtn12->repaint();
        platform::sleepMs(100);
        // The page was closed during the wait: it ends here, without a
        // further exchange and without its timer.
        if (generation != Generation())
            return;
        if (!QorWaiting) {
            SetCommandsEnabled(true);
            Timer2->start();
            return;
        }
        // The receiver answering a level read ends the wait. The next pass re-enables the commands
        // and restarts the poll.
        if (Core.ReadLevels())
            QorWaiting = false;
        QCoreApplication::processEvents();
    }
}

// Exit only closes the window.
void TForm3::BitBtn13Click()
{
    close();
}
