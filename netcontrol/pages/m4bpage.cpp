// Kvt2Net M4b detail page (TForm7): settings, segment meters, diversity pie, antenna, encryption and QOR of one M4b receiver.
#include "netcontrol/pages/m4bpage.h"

#include "platform/clock.h"
#include "platform/messagechannel.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

// Starts null.
TForm7 *Form7 = nullptr;

namespace {

// kRed also carries state: QorMouseDown tells whether encryption is on by comparing
// StaticText139's background with it.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

// A sunken white box 22 pixels high with centred text; auto-fill is switched on so the colour set
// by SetBlockColour is shown.
QLabel *Field(QWidget *parent, int x, int y, int w)
{
    auto *l = new QLabel(parent);
    l->setGeometry(x, y, w, 22);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    SetBlockColour(l, Qt::white);
    return l;
}

// A column of segments from the bottom up; `colours` gives each its colour.
QVector<QLabel *> Meter(QWidget *parent, int x, int bottom, int count, const std::function<QColor(int)> &colour,
                        const QString &title)
{
    // Segment i sits at bottom - (i + 1) * 11 and is 9 pixels high, leaving a 2-pixel gap. With a
    // bottom of 210, segment 0 spans 199 to 207. Every segment starts hidden, and the title goes 2
    // pixels under the column.
    QVector<QLabel *> out;
    for (int i = 0; i < count; ++i) {
        QLabel *seg = MakeBlock(parent, QRect(x, bottom - (i + 1) * 11, 24, 9), colour(i));
        seg->hide();
        out.push_back(seg);
    }
    MakeCaption(parent, title, x - 4, bottom + 2, 40)->setAlignment(Qt::AlignHCenter);
    return out;
}

// Shows the lowest n segments and hides the rest: any n of 0 or less hides all of them, and n at
// or above the count shows all.
void Lit(const QVector<QLabel *> &segments, int n)
{
    for (int i = 0; i < segments.size(); ++i)
        segments[i]->setVisible(i < n);
}

// A picture of a box with a name, standing for the receiver and transmitter.
QPixmap Picture(const QSize &size, const QString &text)
{
    // A dark fill, a 2-pixel grey border inset by one pixel, and the name centred.
    QPixmap pm(size);
    pm.fill(QColor(40, 40, 48));
    QPainter p(&pm);
    p.setPen(QPen(QColor(180, 180, 190), 2));
    p.drawRect(QRect(QPoint(1, 1), size - QSize(2, 2)));
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

// A label-button of two labels: the background and, over it, its caption.
ClickLabel *TwoLabel(QWidget *parent, const QRect &geometry, const QString &text, ClickLabel *&caption)
{
    // The caption is a child of the background, inset by 3 pixels. Because it covers most of the
    // background, the constructor gives both labels the same mouse handlers. The background is
    // returned, and the caption comes back through the reference.
    auto *bg = new ClickLabel(QString(), parent);
    bg->setGeometry(geometry);
    caption = new ClickLabel(text, bg);
    caption->setFrameStyle(QFrame::NoFrame);
    caption->setGeometry(3, 3, geometry.width() - 6, geometry.height() - 6);
    return bg;
}

void Press(QWidget *w, bool down)
{
    // Moves the widget 2 pixels down when pressed and back up when released; a press without its
    // release leaves the widget shifted.
    w->move(w->x(), w->y() + (down ? 2 : -2));
}

} // namespace

// It ignores the mouse and has no background, so it can be laid over the whole form without hiding
// anything or taking clicks.
TransferLine::TransferLine(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Only stores the line; the caller has to repaint.
void TransferLine::SetLine(const QPoint &from, int redTo, int whiteTo)
{
    m_from = from;
    m_redTo = redTo;
    m_whiteTo = whiteTo;
}

void TransferLine::Clear()
{
    // A red end of -1 means paintEvent draws nothing.
    m_redTo = m_whiteTo = -1;
    update();
}

// The red line runs along one row from m_from to m_redTo. When m_whiteTo is set, a white line from
// the same start is drawn over it, so the white appears to advance over the red.
void TransferLine::paintEvent(QPaintEvent *)
{
    if (m_redTo < 0)
        return;
    QPainter p(this);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(m_from, QPoint(m_redTo, m_from.y()));
    if (m_whiteTo >= 0) {
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(m_from, QPoint(m_whiteTo, m_from.y()));
    }
}

TForm7::TForm7(ComLink &link, ReceiverTable &table, QWidget *parent)
    : DetailPageForm(PageFamily::M4b, link, table, QStringLiteral("QOR-M4 Detail Functions"), parent),
      HandOver(link)
{
    setFixedSize(800, 590);

    // --- pictures and label-buttons ----------------------------------
    Image1 = new QLabel(this);
    Image1->setGeometry(10, 10, 161, 66);
    Image1->setPixmap(Picture(Image1->size(), QStringLiteral("Receiver")));
    Image2 = new QLabel(this);
    Image2->setGeometry(231, 10, 56, 66);
    Image2->setPixmap(Picture(Image2->size(), QStringLiteral("Tx")));

    MakeCaption(this, QStringLiteral("Antenna"), 10, 88, 60);
    StaticText45 = new ClickLabel(QStringLiteral("A"), this);
    StaticText45->setGeometry(10, 108, 40, 24);
    StaticText46 = new ClickLabel(QStringLiteral("Diversity"), this);
    StaticText46->setGeometry(56, 108, 80, 24);
    StaticText47 = new ClickLabel(QStringLiteral("B"), this);
    StaticText47->setGeometry(142, 108, 40, 24);
    // The QOR button is made of two labels, so a press on either the background or the caption
    // reaches QorMouseDown (see the handlers below).
    StaticText138 = TwoLabel(this, QRect(200, 104, 86, 30), QStringLiteral("QOR"), StaticText141);
    StaticText138->SetBackground(QColor(200, 200, 200));
    StaticText141->SetBackground(QColor(200, 200, 200));

    MakeCaption(this, QStringLiteral("Encryption"), 10, 144, 80);
    StaticText139 = TwoLabel(this, QRect(10, 164, 60, 28), QStringLiteral("YES"), StaticText142);
    StaticText140 = TwoLabel(this, QRect(76, 164, 60, 28), QStringLiteral("NO"), StaticText143);

    // --- meters and pie ----------------------------------------------
    const int bottom = 210;
    // The RF meter has 14 lime segments. In the AF meter the top segment (9) is red and the one
    // below it is yellow. In the battery meter the bottom segment is red and segments 1 and 2 are
    // yellow. Every squelch segment is red.
    RfSegments = Meter(this, 310, bottom, 14, [](int) { return kLime; }, QStringLiteral("RF"));
    AfSegments = Meter(this, 350, bottom, 10, [](int i) { return i == 9 ? kRed : i == 8 ? kYellow : kLime; },
                       QStringLiteral("AF"));
    BatterySegments = Meter(this, 390, bottom, 9, [](int i) { return i == 0 ? kRed : i <= 2 ? kYellow : kLime; },
                            QStringLiteral("BT"));
    SquelchSegments = Meter(this, 430, bottom, 10, [](int) { return kRed; }, QStringLiteral("SQ"));
    // Scale beside the RF segments that stand for 2, 10, 100 and 750 uV.
    const std::pair<const char *, int> scale[] = {{"1", 0}, {"10", 3}, {"100", 8}, {"1000", 13}};
    // It stands in the narrow gap between the Tx picture and the QOR button
    // on the left and the segments on the right.
    for (const auto &[t, segment] : scale) {
        // For segment 3 this gives 210 - 44 - 6 = 160, six pixels above that segment's top at 166.
        QLabel *mark = MakeCaption(this, QString::fromLatin1(t), 288, bottom - (segment + 1) * 11 - 6, 21);
        mark->setAlignment(Qt::AlignRight);
        ShrinkFontToFit(mark, 21);
    }
    MakeCaption(this, QStringLiteral("uV"), 270, bottom + 2, 36)->setAlignment(Qt::AlignRight);

    // Shape1 holds a white circle, and Pie1 is given the same geometry so the diversity pie is
    // drawn over it.
    Shape1 = new QLabel(this);
    Shape1->setGeometry(520, 40, 120, 120);
    {
        QPixmap circle(Shape1->size());
        circle.fill(Qt::transparent);
        QPainter p(&circle);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(circle.rect().adjusted(0, 0, -1, -1));
        Shape1->setPixmap(circle);
    }
    Pie1 = new PieWidget(this);
    Pie1->setGeometry(Shape1->geometry());
    Pie1->SetBrushColor(kLime);
    MakeCaption(this, QStringLiteral("0"), 644, 90, 20);
    MakeCaption(this, QStringLiteral("90"), 572, 18, 20);
    MakeCaption(this, QStringLiteral("180"), 494, 90, 24);
    MakeCaption(this, QStringLiteral("270"), 568, 162, 24);
    MakeCaption(this, QStringLiteral("Diversity"), 548, 186, 80);

    // --- charts ----------------------------------------------------------
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(10, 248, 390, 330);
    // The sheets are made without a parent; addTab makes them children of the tab widget.
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Spectrum"));
    PageControl1->addTab(TabSheet2, QStringLiteral("RF Monitor"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Microphone EQ"));
    StaticText58 = MakeCaption(TabSheet1, QString(), 6, 168, 100);
    StaticText59 = MakeCaption(TabSheet1, QString(), 268, 168, 100);
    StaticText59->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeStepButtons(TabSheet1, 220);
    // StaticText23 has to exist before BuildEqTab, which moves and raises it.
    StaticText23 = MakeCaption(TabSheet3, QString(), 6, 6, 60);
    BuildEqTab();

    // --- settings controls -----------------------------------------------
    const int x0 = 412, y0 = 256;
    MakeCaption(this, QStringLiteral("Address"), x0, y0);
    StaticText28 = Field(this, x0 + 80, y0, 50);
    MakeCaption(this, QStringLiteral("Name"), x0 + 150, y0, 50);
    Edit1 = MakeNameBox(QRect(x0 + 196, y0, 80, 22));
    BitBtn3 = MakeButton(this, QStringLiteral("Mute"), x0 + 300, y0 - 2, 60, 26);

    const int y1 = y0 + 34;
    MakeCaption(this, QStringLiteral("Group"), x0, y1);
    BitBtn11 = MakeButton(this, QStringLiteral("<"), x0 + 52, y1);
    StaticText31 = Field(this, x0 + 80, y1, 50);
    BitBtn12 = MakeButton(this, QStringLiteral(">"), x0 + 132, y1);
    MakeCaption(this, QStringLiteral("Channel"), x0 + 170, y1, 60);
    BitBtn13 = MakeButton(this, QStringLiteral("<"), x0 + 228, y1);
    StaticText32 = Field(this, x0 + 256, y1, 50);
    BitBtn14 = MakeButton(this, QStringLiteral(">"), x0 + 308, y1);

    const int y2 = y1 + 34;
    MakeCaption(this, QStringLiteral("Frequency"), x0, y2);
    BitBtn18 = MakeButton(this, QStringLiteral("<"), x0 + 52 + 10, y2);
    // The numeric edit: its number filter refuses a second point.
    EditEx1 = new TEditEx(this);
    EditEx1->SetAlignment(TEditEx::taCenter);
    EditEx1->SetDataType(TEditEx::tdNumber);
    EditEx1->SetCheckRange(false);
    // Up to 7 characters may be typed.
    EditEx1->setMaxLength(7);
    EditEx1->setGeometry(x0 + 90, y2, 76, 22);
    BitBtn17 = MakeButton(this, QStringLiteral(">"), x0 + 168, y2);
    MakeCaption(this, QStringLiteral("MHz"), x0 + 198, y2, 30);
    MakeCaption(this, QStringLiteral("TV"), x0 + 240, y2, 20);
    StaticText35 = Field(this, x0 + 262, y2, 40);

    const int y3 = y2 + 34;
    MakeCaption(this, QStringLiteral("Band"), x0, y3);
    StaticText38 = Field(this, x0 + 90, y3, 76);
    MakeCaption(this, QStringLiteral("-"), x0 + 170, y3, 10);
    StaticText39 = Field(this, x0 + 182, y3, 76);
    MakeCaption(this, QStringLiteral("MHz"), x0 + 262, y3, 30);

    const int y4 = y3 + 34;
    MakeCaption(this, QStringLiteral("Version"), x0, y4);
    StaticText43 = Field(this, x0 + 90, y4, 60);
    MakeCaption(this, QStringLiteral("Band"), x0 + 170, y4, 40);
    StaticText42 = Field(this, x0 + 212, y4, 40);

    const int y5 = y4 + 34;
    MakeCaption(this, QStringLiteral("Squelch"), x0, y5);
    BitBtn22 = new MouseDownButton(QStringLiteral("-"), this);
    BitBtn22->setGeometry(x0 + 90, y5, 26, 22);
    BitBtn21 = new MouseDownButton(QStringLiteral("+"), this);
    BitBtn21->setGeometry(x0 + 118, y5, 26, 22);

    // Made after the other controls and sized to the whole form, so it lies above them;
    // AnimateQorTransfer raises it again before drawing.
    Transfer = new TransferLine(this);
    Transfer->setGeometry(rect());

    Timer1 = new QTimer(this);
    // The level poll runs every 100 ms once OpenDetailPageM4b starts it.
    Timer1->setInterval(100);

    SpectrumLook spectrumLook;
    spectrumLook.k26 = false;
    spectrumLook.width = 360;
    spectrumLook.frame = QColor(0x18, 0x8E, 0x8C);
    spectrumLook.placeholder = QStringLiteral("**");
    spectrumLook.clearMHz = QStringLiteral("           MHZ");
    spectrumLook.clearUv = QStringLiteral("         uV");
    spectrumLook.clearDbm = QStringLiteral("           dBm");
    spectrumLook.openingMHz = QStringLiteral("        MHZ");
    spectrumLook.markerStepReadsStep = true;
    spectrumLook.stopStartsPoll = true;
    // While a sweep runs, the placeholder text is written into both the group box and the channel
    // box.
    spectrumLook.showPlaceholder = [this](const QString &t) {
        StaticText31->setText(t);
        StaticText32->setText(t);
    };
    Spectrum = new SpectrumTab(*this, TabSheet1, spectrumLook);
    PaintBox1 = Spectrum->PaintBox;
    Image3 = Spectrum->Image;
    BitBtn4 = Spectrum->RunButton;
    BitBtn5 = Spectrum->PeakButton;
    BitBtn6 = Spectrum->ClearButton;
    BitBtn7 = Spectrum->NextButton;
    BitBtn19 = Spectrum->DownButton;
    BitBtn20 = Spectrum->UpButton;
    StaticText60 = Spectrum->MarkerMHz;
    StaticText61 = Spectrum->MarkerUv;
    StaticText62 = Spectrum->MarkerDbm;
    StaticText64 = Spectrum->ElapsedLabel;
    RadioButton7 = Spectrum->SingleButton;
    RadioButton8 = Spectrum->ContinuousButton;
    RadioButton9 = Spectrum->HaltButton;

    MonitorLook monitorLook;
    monitorLook.k26 = false;
    monitorLook.width = 360;
    monitorLook.room = 380;
    monitorLook.frame = QColor(0x42, 0x96, 0x39);
    monitorLook.clearUv = QStringLiteral("          uV");
    monitorLook.clearDbm = QStringLiteral("          dBm");
    Monitor = new MonitorTab(*this, TabSheet2, monitorLook);
    PaintBox2 = Monitor->PaintBox;
    Image4 = Monitor->Image;
    BitBtn8 = Monitor->RunButton;
    BitBtn9 = Monitor->StopButton;
    BitBtn10 = Monitor->ClearButton;
    RadioButton1 = Monitor->FastButton;
    RadioButton2 = Monitor->SlowButton;
    StaticText72 = Monitor->UvA;
    StaticText73 = Monitor->DbmA;
    StaticText75 = Monitor->ElapsedLabel;

    m_tabs = PageControl1;
    m_spectrumTab = Spectrum;
    m_monitorTab = Monitor;
    // Off while a sweep or a recording has the line.
    m_exchangeControls = [this](bool on) {
        // This list holds the name and frequency edits, the step and squelch buttons, Mute and the
        // antenna labels. The QOR and encryption labels are not in it.
        for (QWidget *w : std::initializer_list<QWidget *> {Edit1, EditEx1, BitBtn11, BitBtn12, BitBtn13, BitBtn14,
                                                             BitBtn21, BitBtn22, BitBtn3, StaticText45, StaticText46,
                                                             StaticText47})
            w->setEnabled(on);
    };
    m_spectrumImage = Spectrum->Image;
    m_monitorImage = Monitor->Image;
    m_frequencyBox = EditEx1;
    m_nameBox = Edit1;
    m_levelTimer = Timer1;

    // --- events ----------------------------------------------------------
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    EditEx1->OnKeyPress = [this](QChar &k) { EditEx1KeyPress(k); };
    Edit1->OnKeyPress = [this](QChar &k) { Edit1KeyPress(k); };
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(BitBtn14, &QPushButton::clicked, this, [this] { BitBtn14Click(); });
    connect(BitBtn17, &QPushButton::clicked, this, [this] { BitBtn17Click(); });
    connect(BitBtn18, &QPushButton::clicked, this, [this] { BitBtn18Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    BitBtn21->OnMouseDown = [this] { BitBtn21MouseDown(); };
    BitBtn22->OnMouseDown = [this] { BitBtn22MouseDown(); };

    // A press on an antenna label sends the setting, and the release moves the label back up.
    auto antenna = [this](ClickLabel *l, msg::Antenna mode) {
        l->OnMouseDown = [this, l, mode](Qt::MouseButton) { AntennaMouseDown(l, mode); };
        l->OnMouseUp = [l](Qt::MouseButton) { Press(l, false); };
    };
    antenna(StaticText45, msg::Antenna::A);
    antenna(StaticText46, msg::Antenna::Diversity);
    antenna(StaticText47, msg::Antenna::B);
    for (ClickLabel *l : {StaticText138, StaticText141}) {
        l->OnMouseDown = [this](Qt::MouseButton) { QorMouseDown(); };
        // The release always restores StaticText138, even when the caption was pressed, because
        // QorMouseDown always presses StaticText138.
        l->OnMouseUp = [this](Qt::MouseButton) { Press(StaticText138, false); };
    }
    for (ClickLabel *l : {StaticText139, StaticText142}) {
        l->OnMouseDown = [this](Qt::MouseButton) { EncryptionMouseDown(true); };
        l->OnMouseUp = [this](Qt::MouseButton) { EncryptionMouseUp(true); };
    }
    for (ClickLabel *l : {StaticText140, StaticText143}) {
        l->OnMouseDown = [this](Qt::MouseButton) { EncryptionMouseDown(false); };
        l->OnMouseUp = [this](Qt::MouseButton) { EncryptionMouseUp(false); };
    }

    // Called last, once every widget and handler exists.
    FormCreate();
}

void TForm7::FormCreate()
{
    PaintCharts();
    PageControl1->setCurrentIndex(0);
}

void TForm7::ShowEncryption(bool on)
{
    // The chosen button turns red and the other turns white.
    const QColor yes = on ? kRed : QColor(Qt::white), no = on ? QColor(Qt::white) : kRed;
    StaticText139->SetBackground(yes);
    StaticText142->SetBackground(yes);
    StaticText140->SetBackground(no);
    StaticText143->SetBackground(no);
}

void TForm7::ShowAntenna(pageopening::AntennaLabel which)
{
    using pageopening::AntennaLabel;
    // None leaves the three labels as they were.
    if (which == AntennaLabel::None)
        return;
    StaticText45->SetBackground(which == AntennaLabel::A ? kLime : QColor(Qt::white));
    StaticText46->SetBackground(which == AntennaLabel::Diversity ? kLime : QColor(Qt::white));
    StaticText47->SetBackground(which == AntennaLabel::B ? kLime : QColor(Qt::white));
}

// The address and the encryption state are shown before the result is checked, so they appear even
// when the opening fails. On success the settings fields and spectrum axis captions are filled,
// the antenna is taken from the panel letter, and the transfer line is cleared before the poll
// starts. Returns false when the opening did not succeed.
bool TForm7::OpenDetailPageM4b(int slot, const std::string &antennaLetter)
{
    const pageopening::Result r = pageopening::OpenM4b(Core, slot);
    StaticText28->setText(ToQString(Core.Address));
    ShowEncryption(Core.EncryptionOn);
    if (!OpeningSucceeded(r))
        return false;
    ReceiverTable &t = Core.table();
    Edit1->setText(ToQString(t.NameText));
    StaticText43->setText(ToQString(t.VersionText));
    StaticText42->setText(ToQString(t.BandCodeText));
    ShowGroupChannel();
    EditEx1->setText(ToQString(Core.FrequencyText));
    StaticText38->setText(ToQString(MHzText(Core.BandStartKHz)));
    StaticText58->setText(StaticText38->text());
    StaticText39->setText(ToQString(MHzText(Core.BandStopKHz)));
    StaticText59->setText(StaticText39->text() + QStringLiteral("MHZ"));
    StaticText23->setText(ToQString(Core.EqPresetText));
    ShowAntenna(pageopening::AntennaFromPanelLetter(antennaLetter));

    // The step radio buttons stay as the user left them.
    ShowOpenedPage();
    Transfer->Clear();
    Timer1->start();
    return true;
}

void TForm7::FormClose()
{
    // A page closed while the tool has the line ends the watch.
    HandOver.Abandon();
    ClosePage();
}

QString TForm7::AddressText() const
{
    return StaticText28->text();
}

void TForm7::SetTvText(const QString &text)
{
    StaticText35->setText(text);
}

void TForm7::Timer1Timer()
{
    // From the hand-over until the port is back the page leaves the line
    // alone. A port closed or failed otherwise reads as a silent receiver:
    // the page says it is offline and closes.
    if (HandOver.Active() || IsLumorinRunning())
        return;
    // Up to three reads are tried; the first one that succeeds updates the meters and the pie.
    // Only when all three fail is the page closed as offline.
    for (int i = 0; i < 3; ++i) {
        if (Core.ReadLevels()) {
            ShowMeters();
            ShowDiversityPie();
            return;
        }
    }
    OfflineClose();
}

void TForm7::ShowLevelDisplay()
{
    ShowMeters();
    ShowDiversityPie();
}

// Unlike the K26 page, which closes as offline here, this page stays open and only shows a
// message.
void TForm7::TuneNotConfirmed()
{
    ShowMessage(QStringLiteral("Frequency not changed: the receiver did not confirm it"));
}

void TForm7::ShowMeters()
{
    // PageLevels[1] drives the RF meter, using calibration A; [0] drives AF and [3] the battery.
    // [2] is used for the diversity pie.
    Lit(RfSegments, pagelevels::RfSegments(Core.PageLevels[1], Core.table().CalibrationA()));
    Lit(AfSegments, pagelevels::AfSegments(Core.PageLevels[0]));
    Lit(BatterySegments, pagelevels::BatterySegments(Core.PageLevels[3]));
}

void TForm7::ShowDiversityPie()
{
    // When DiversityPie returns no angles, the pie keeps its last angles.
    if (const auto a = pagelevels::DiversityPie(Core.PageLevels[2]))
        Pie1->SetAngles(a->start, a->end);
}

void TForm7::ShowGroupChannel()
{
    StaticText31->setText(ToQString(Core.GroupBoxText()));
    StaticText32->setText(ToQString(Core.ChannelBoxText()));
}

// The threshold argument is not used; the meter follows SquelchLevelText from the table.
void TForm7::ShowSquelchIndicator(std::optional<float>)
{
    // The ten-segment meter goes by the squelch level, not the threshold.
    Lit(SquelchSegments, pagelevels::M4bSquelchSegments(Core.table().SquelchLevelText));
}

void TForm7::AntennaMouseDown(ClickLabel *label, msg::Antenna mode)
{
    Press(label, true);
    // The labels change colour only when SetAntenna reports success; otherwise the earlier choice
    // stays lit.
    Guard([&] {
        if (!Core.SetAntenna(mode))
            return;
        using pageopening::AntennaLabel;
        ShowAntenna(mode == msg::Antenna::A ? AntennaLabel::A
                                            : mode == msg::Antenna::B ? AntennaLabel::B : AntennaLabel::Diversity);
    });
}

bool TForm7::FirmwareBelow15() const
{
    // The version is taken from the Version field. For example, "1.4" gives 1.4, which is below
    // 1.5, so the result is true. Text that does not parse throws a ConversionError carrying its
    // first three characters.
    const auto v = msg::VersionNumber(StaticText43->text().toStdString());
    if (!v)
        throw ConversionError(StaticText43->text().left(3).toStdString(), ConversionError::Kind::FloatingPoint);
    return *v < 1.5f;
}

void TForm7::QorMouseDown()
{
    Press(StaticText138, true);
    // The poll, the recording and the sweep are all stopped before the exchange. Afterwards the
    // poll is restarted only if Generation() still matches the value read before the exchange.
    Timer1->stop();
    Monitor->StopRecording();
    Spectrum->StopAtNextCheck();
    const unsigned generation = Generation();
    Guard([&] {
        const bool old = FirmwareBelow15();
        if (old) {
            // Old firmware takes the encryption setting with every transfer.
            Core.SendEncryption(StaticText139->Background() == kRed);
            AnimateQorTransfer();
        }
        Core.SendQorStart();
        AnimateQorTransfer();
    });
    if (generation == Generation())
        Timer1->start();
}

void TForm7::EncryptionMouseDown(bool yes)
{
    // Pressing a button only changes the display; the setting is sent when the button is released.
    Press(yes ? StaticText139 : StaticText140, true);
    ShowEncryption(yes);
}

void TForm7::EncryptionMouseUp(bool yes)
{
    Press(yes ? StaticText139 : StaticText140, false);
    Timer1->stop();
    Monitor->StopRecording();
    Spectrum->StopAtNextCheck();
    const unsigned generation = Generation();
    Guard([&] {
        // Old firmware also gets a QOR start, with its animation, after the encryption setting. If
        // the generation has changed, the confirmation is skipped. When the receiver does not
        // confirm, the buttons go back to Core.EncryptionOn and a message is shown.
        const bool old = FirmwareBelow15();
        Core.SendEncryption(yes);
        if (old) {
            AnimateQorTransfer();
            Core.SendQorStart();
            AnimateQorTransfer();
        }
        if (generation != Generation())
            return;
        if (Core.ConfirmEncryption(yes) != DetailPage::Outcome::Confirmed) {
            ShowEncryption(Core.EncryptionOn);
            ShowMessage(QStringLiteral("Encryption not changed: the receiver did not confirm it"));
        }
    });
    if (generation == Generation())
        Timer1->start();
}

void TForm7::AnimateQorTransfer()
{
    const unsigned generation = Generation();
    // With Image1 at (10, 10), 161 by 66, and Image2 at x 231, the line starts at x 171 and y 10 +
    // 60 = 70 and runs to x 251. That is 41 steps of 40 ms per sweep, about 3.3 s for one red
    // sweep plus one white sweep.
    const int x0 = Image1->x() + Image1->width();
    const int y = static_cast<int>(Image1->y() + Image1->height() * 10.0 / 11.0);
    const int xEnd = Image2->x() + 20;
    Transfer->raise();
    for (int pass = 0; pass < 4; ++pass) {
        for (int x = x0; x <= xEnd; x += 2) {
            Transfer->SetLine(QPoint(x0, y), x, -1);
            // repaint draws at once, which the blocking sleep between steps relies on for each
            // step to show.
            Transfer->repaint();
            platform::sleepMs(40);
        }
        for (int x = x0; x <= xEnd; x += 2) {
            Transfer->SetLine(QPoint(x0, y), xEnd, x);
            Transfer->repaint();
            platform::sleepMs(40);
        }
        Transfer->Clear();
        Transfer->repaint();
        // Up to four passes are made. The animation stops early when the generation changes or
        // when a level read succeeds.
        if (generation != Generation())
            return;
        if (Core.ReadLevels())
            return;
    }
}
