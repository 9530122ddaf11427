/*
 * Builds and runs the detail window for M4b receivers. Beside the settings fields it has antenna,
 * encryption and QOR label-buttons, segment meters, a diversity pie and a TransferLine overlay
 * that animates a line between the two pictures during a transfer. Handlers pass each request to
 * the DetailPage Core and copy its texts and levels back, with Guard turning thrown errors into
 * messages. OpenDetailPageM4b fills the page and starts Timer1, whose ticks read levels. Closing
 * stops the timer, restores PollingEnabled and bumps m_generation; the transfer animation and the
 * QOR and encryption handlers check it so that they stop and leave the timer off after a close.
 */
#include "Unit7.h"

#include "common/tvchannel.h"
#include "pagemessage.h"
#include "platform/clock.h"
#include "platform/messagechannel.h"
#include "program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

// Starts null; this file never assigns it.
TForm7 *Form7 = nullptr;

namespace {

constexpr int kChartWidth = 321;
constexpr int kChartHeight = 160;
// The antenna and encryption highlights are drawn with these colours, and QorMouseDown compares
// the YES background against kRed.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

QLabel *Caption(QWidget *parent, const QString &text, int x, int y, int w = 80)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 20);
    return l;
}

QLabel *Field(QWidget *parent, int x, int y, int w)
{
    // A read-only value display: a sunken white label with centred text.
    auto *l = new QLabel(parent);
    l->setGeometry(x, y, w, 22);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    SetBlockColour(l, Qt::white);
    return l;
}

QPushButton *Button(QWidget *parent, const QString &text, int x, int y, int w = 26, int h = 22)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

// A column of segments from the bottom up; `colours` gives each its colour.
QVector<QLabel *> Meter(QWidget *parent, int x, int bottom, int count, const std::function<QColor(int)> &colour,
                        const QString &title)
{
    QVector<QLabel *> out;
    for (int i = 0; i < count; ++i) {
        // Segment i sits at bottom - (i+1)*11 and is 9 pixels tall, leaving 2-pixel gaps. With
        // bottom 210, segment 0 covers y 199 to 207 and segment 13 starts at 56. All start hidden
        // until Lit.
        QLabel *seg = MakeBlock(parent, QRect(x, bottom - (i + 1) * 11, 24, 9), colour(i));
        seg->hide();
        out.push_back(seg);
    }
    Caption(parent, title, x - 4, bottom + 2, 40)->setAlignment(Qt::AlignHCenter);
    return out;
}

void Lit(const QVector<QLabel *> &segments, int n)
{
    // Shows the lowest n segments: n of 0 or less hides all, and n of size or more shows all.
    for (int i = 0; i < segments.size(); ++i)
        segments[i]->setVisible(i < n);
}

// A picture of a box with a name, standing for the receiver and transmitter.
QPixmap Picture(const QSize &size, const QString &text)
{
    // A dark box with a 2-pixel light border and the text centred.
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
    // The caption is a child of the background, inset 3 pixels, and moves with it. The caller gets
    // the background back and the caption through `caption`, and wires both so that a press on
    // either counts.
    auto *bg = new ClickLabel(QString(), parent);
    bg->setGeometry(geometry);
    caption = new ClickLabel(text, bg);
    caption->setFrameStyle(QFrame::NoFrame);
    caption->setGeometry(3, 3, geometry.width() - 6, geometry.height() - 6);
    return bg;
}

void Press(QWidget *w, bool down)
{
    // Two pixels down on press and two up on release; each down must be paired with one up, or the
    // label ends up shifted.
    w->move(w->x(), w->y() + (down ? 2 : -2));
}

} // namespace

TransferLine::TransferLine(QWidget *parent)
    : QWidget(parent)
{
    // The overlay covers the whole window, so it lets mouse events through to the widgets beneath
    // and paints only its lines.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TransferLine::SetLine(const QPoint &from, int redTo, int whiteTo)
{
    // Only stores the values; callers call repaint themselves.
    m_from = from;
    m_redTo = redTo;
    m_whiteTo = whiteTo;
}

void TransferLine::Clear()
{
    // -1 means nothing is drawn.
    m_redTo = m_whiteTo = -1;
    update();
}

void TransferLine::paintEvent(QPaintEvent *)
{
    if (m_redTo < 0)
        return;
    QPainter p(this);
    // Red runs from m_from to redTo, then white is drawn over it up to whiteTo, so the white
    // advances along the red.
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(m_from, QPoint(m_redTo, m_from.y()));
    if (m_whiteTo >= 0) {
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(m_from, QPoint(m_whiteTo, m_from.y()));
    }
}

TForm7::TForm7(ComLink &link, ReceiverTable &table, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Core(PageFamily::M4b, link, table)
{
    setWindowTitle(QStringLiteral("QOR-M4 Detail Functions"));
    setFixedSize(760, 500);

    // --- pictures and label-buttons ----------------------------------
    Image1 = new QLabel(this);
    Image1->setGeometry(10, 10, 161, 66);
    Image1->setPixmap(Picture(Image1->size(), QStringLiteral("Receiver")));
    Image2 = new QLabel(this);
    Image2->setGeometry(231, 10, 56, 66);
    Image2->setPixmap(Picture(Image2->size(), QStringLiteral("Tx")));

    Caption(this, QStringLiteral("Antenna"), 10, 88, 60);
    StaticText45 = new ClickLabel(QStringLiteral("A"), this);
    StaticText45->setGeometry(10, 108, 40, 24);
    StaticText46 = new ClickLabel(QStringLiteral("Diversity"), this);
    StaticText46->setGeometry(56, 108, 80, 24);
    StaticText47 = new ClickLabel(QStringLiteral("B"), this);
    StaticText47->setGeometry(142, 108, 40, 24);
    StaticText138 = TwoLabel(this, QRect(200, 104, 86, 30), QStringLiteral("QOR"), StaticText141);
    StaticText138->SetBackground(QColor(200, 200, 200));
    StaticText141->SetBackground(QColor(200, 200, 200));

    Caption(this, QStringLiteral("Encryption"), 10, 144, 80);
    StaticText139 = TwoLabel(this, QRect(10, 164, 60, 28), QStringLiteral("YES"), StaticText142);
    StaticText140 = TwoLabel(this, QRect(76, 164, 60, 28), QStringLiteral("NO"), StaticText143);

    // --- meters and pie ----------------------------------------------
    const int bottom = 210;
    // RF has 14 lime segments; AF has 10, segment 8 yellow and 9 red; BT has 9, segment 0 red and
    // 1 to 2 yellow; SQ has 10 red.
    RfSegments = Meter(this, 310, bottom, 14, [](int) { return kLime; }, QStringLiteral("RF"));
    AfSegments = Meter(this, 350, bottom, 10, [](int i) { return i == 9 ? kRed : i == 8 ? kYellow : kLime; },
                       QStringLiteral("AF"));
    BatterySegments = Meter(this, 390, bottom, 9, [](int i) { return i == 0 ? kRed : i <= 2 ? kYellow : kLime; },
                            QStringLiteral("BT"));
    SquelchSegments = Meter(this, 430, bottom, 10, [](int) { return kRed; }, QStringLiteral("SQ"));
    // Scale beside the RF segments that stand for 2, 10, 100 and 750 uV.
    const std::pair<const char *, int> scale[] = {{"1", 0}, {"10", 3}, {"100", 8}, {"1000", 13}};
    // Each label is centred on its segment: "100" on segment 8 lands at y = 210 - 99 - 6 = 105.
    for (const auto &[t, segment] : scale)
        Caption(this, QString::fromLatin1(t), 270, bottom - (segment + 1) * 11 - 6, 36)->setAlignment(Qt::AlignRight);
    Caption(this, QStringLiteral("uV"), 270, bottom + 2, 36)->setAlignment(Qt::AlignRight);

    // A white circle drawn behind the pie; Pie1 takes the same geometry on top of it.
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
    Caption(this, QStringLiteral("0"), 644, 90, 20);
    Caption(this, QStringLiteral("90"), 572, 18, 20);
    Caption(this, QStringLiteral("180"), 494, 90, 24);
    Caption(this, QStringLiteral("270"), 568, 162, 24);
    Caption(this, QStringLiteral("Diversity"), 548, 186, 80);

    // --- charts ----------------------------------------------------------
    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(10, 248, 350, 240);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Spectrum"));
    PageControl1->addTab(TabSheet2, QStringLiteral("RF Monitor"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Microphone EQ"));
    Image3 = new QLabel(TabSheet1);
    Image3->setGeometry(6, 6, kChartWidth, kChartHeight);
    Image4 = new QLabel(TabSheet2);
    Image4->setGeometry(6, 6, kChartWidth, kChartHeight);
    StaticText58 = Caption(TabSheet1, QString(), 6, 168, 100);
    StaticText59 = Caption(TabSheet1, QString(), 227, 168, 100);
    StaticText59->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Caption(TabSheet1, QStringLiteral("Step"), 6, 188, 30);
    RadioButton3 = new QRadioButton(QStringLiteral("25"), TabSheet1);
    RadioButton4 = new QRadioButton(QStringLiteral("50"), TabSheet1);
    RadioButton5 = new QRadioButton(QStringLiteral("100"), TabSheet1);
    RadioButton6 = new QRadioButton(QStringLiteral("125"), TabSheet1);
    int rx = 40;
    for (QRadioButton *r : {RadioButton3, RadioButton4, RadioButton5, RadioButton6}) {
        r->setGeometry(rx, 188, 50, 20);
        rx += 55;
    }
    RadioButton3->setChecked(true);
    StaticText23 = Caption(TabSheet3, QString(), 6, 6, 60);

    // --- settings controls -----------------------------------------------
    const int x0 = 380, y0 = 256;
    Caption(this, QStringLiteral("Address"), x0, y0);
    StaticText28 = Field(this, x0 + 80, y0, 50);
    Caption(this, QStringLiteral("Name"), x0 + 150, y0, 50);
    Edit1 = new TEditEx(this);
    Edit1->SetDataType(TEditEx::tdText);
    Edit1->SetAlignment(TEditEx::taLeftJustify);
    Edit1->setMaxLength(6);
    Edit1->setGeometry(x0 + 196, y0, 80, 22);
    BitBtn3 = Button(this, QStringLiteral("Mute"), x0 + 300, y0 - 2, 60, 26);

    const int y1 = y0 + 34;
    Caption(this, QStringLiteral("Group"), x0, y1);
    BitBtn11 = Button(this, QStringLiteral("<"), x0 + 52, y1);
    StaticText31 = Field(this, x0 + 80, y1, 50);
    BitBtn12 = Button(this, QStringLiteral(">"), x0 + 132, y1);
    Caption(this, QStringLiteral("Channel"), x0 + 170, y1, 60);
    BitBtn13 = Button(this, QStringLiteral("<"), x0 + 228, y1);
    StaticText32 = Field(this, x0 + 256, y1, 50);
    BitBtn14 = Button(this, QStringLiteral(">"), x0 + 308, y1);

    const int y2 = y1 + 34;
    Caption(this, QStringLiteral("Frequency"), x0, y2);
    BitBtn18 = Button(this, QStringLiteral("<"), x0 + 52 + 10, y2);
    EditEx1 = new TEditEx(this);
    EditEx1->SetAlignment(TEditEx::taCenter);
    // Numeric input with its own range check off; the range is checked by Core when Enter is
    // pressed.
    EditEx1->SetDataType(TEditEx::tdNumber);
    EditEx1->SetCheckRange(false);
    EditEx1->setMaxLength(7);
    EditEx1->setGeometry(x0 + 90, y2, 76, 22);
    BitBtn17 = Button(this, QStringLiteral(">"), x0 + 168, y2);
    Caption(this, QStringLiteral("MHz"), x0 + 198, y2, 30);
    Caption(this, QStringLiteral("TV"), x0 + 240, y2, 20);
    StaticText35 = Field(this, x0 + 262, y2, 40);

    const int y3 = y2 + 34;
    Caption(this, QStringLiteral("Band"), x0, y3);
    StaticText38 = Field(this, x0 + 90, y3, 76);
    Caption(this, QStringLiteral("-"), x0 + 170, y3, 10);
    StaticText39 = Field(this, x0 + 182, y3, 76);
    Caption(this, QStringLiteral("MHz"), x0 + 262, y3, 30);

    const int y4 = y3 + 34;
    Caption(this, QStringLiteral("Version"), x0, y4);
    StaticText43 = Field(this, x0 + 90, y4, 60);
    Caption(this, QStringLiteral("Band"), x0 + 170, y4, 40);
    StaticText42 = Field(this, x0 + 212, y4, 40);

    const int y5 = y4 + 34;
    Caption(this, QStringLiteral("Squelch"), x0, y5);
    BitBtn22 = new MouseDownButton(QStringLiteral("-"), this);
    BitBtn22->setGeometry(x0 + 90, y5, 26, 22);
    BitBtn21 = new MouseDownButton(QStringLiteral("+"), this);
    BitBtn21->setGeometry(x0 + 118, y5, 26, 22);

    // Created after the other widgets and sized to the whole window, so it is drawn on top of
    // them.
    Transfer = new TransferLine(this);
    Transfer->setGeometry(rect());

    Timer1 = new QTimer(this);
    // 100 ms per tick; started only by an opening or by StartLevelTimer.
    Timer1->setInterval(100);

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

    auto antenna = [this](ClickLabel *l, msg::Antenna mode) {
        // The press both moves the label and sends the request; the release only moves the label
        // back.
        l->OnMouseDown = [this, l, mode](Qt::MouseButton) { AntennaMouseDown(l, mode); };
        l->OnMouseUp = [l](Qt::MouseButton) { Press(l, false); };
    };
    antenna(StaticText45, msg::Antenna::A);
    antenna(StaticText46, msg::Antenna::Diversity);
    antenna(StaticText47, msg::Antenna::B);
    for (ClickLabel *l : {StaticText138, StaticText141}) {
        l->OnMouseDown = [this](Qt::MouseButton) { QorMouseDown(); };
        // The release always moves StaticText138; the caption moves with it as its child.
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

    FormCreate();
}

template <typename F> void TForm7::Guard(F body)
{
    try {
        // Once the body throws, its remaining steps are skipped; only std::exception is caught.
        body();
    } catch (const std::exception &e) {
        pagemessage::Show(this, Q(e.what()));
    }
}

void TForm7::FormCreate()
{
    PaintCharts();
    PageControl1->setCurrentIndex(0);
}

void TForm7::PaintCharts()
{
    // Both charts start black. m_monitor is a separate copy, and the -1 row makes an erase do
    // nothing until a line is drawn.
    m_spectrum = QImage(kChartWidth, kChartHeight, QImage::Format_RGB32);
    m_spectrum.fill(Qt::black);
    m_monitor = m_spectrum.copy();
    m_squelchRow = -1;
    Image3->setPixmap(QPixmap::fromImage(m_spectrum));
    Image4->setPixmap(QPixmap::fromImage(m_monitor));
}

void TForm7::ShowEncryption(bool on)
{
    // The chosen side is red and the other white, on both background and caption; QorMouseDown
    // reads that background back.
    const QColor yes = on ? kRed : QColor(Qt::white), no = on ? QColor(Qt::white) : kRed;
    StaticText139->SetBackground(yes);
    StaticText142->SetBackground(yes);
    StaticText140->SetBackground(no);
    StaticText143->SetBackground(no);
}

void TForm7::ShowAntenna(pageopening::AntennaLabel which)
{
    using pageopening::AntennaLabel;
    // None leaves the current highlight; otherwise exactly one of the three turns lime.
    if (which == AntennaLabel::None)
        return;
    StaticText45->SetBackground(which == AntennaLabel::A ? kLime : QColor(Qt::white));
    StaticText46->SetBackground(which == AntennaLabel::Diversity ? kLime : QColor(Qt::white));
    StaticText47->SetBackground(which == AntennaLabel::B ? kLime : QColor(Qt::white));
}

bool TForm7::OpenDetailPageM4b(int slot, const std::string &antennaLetter)
{
    const pageopening::Result r = pageopening::OpenM4b(Core, slot);
    // Address and encryption state are shown even when the opening fails.
    StaticText28->setText(Q(Core.Address));
    ShowEncryption(Core.EncryptionOn);
    if (!r.ok) {
        pagemessage::Show(this, Q(r.message));
        // The main screen's poll was stopped for this opening; an opening
        // that did not happen gives the line back to it.
        PollingEnabled = 1;
        return false;
    }
    ReceiverTable &t = Core.table();
    Edit1->setText(Q(t.NameText));
    StaticText43->setText(Q(t.VersionText));
    StaticText42->setText(Q(t.BandCodeText));
    ShowGroupChannel();
    EditEx1->setText(Q(Core.FrequencyText));
    StaticText38->setText(Q(MHzText(Core.BandStartKHz)));
    StaticText58->setText(StaticText38->text());
    StaticText39->setText(Q(MHzText(Core.BandStopKHz)));
    StaticText59->setText(StaticText39->text() + QStringLiteral("MHZ"));
    StaticText23->setText(Q(Core.EqPresetText));
    ShowAntenna(pageopening::AntennaFromPanelLetter(antennaLetter));

    PageControl1->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
    ShowTvChannel();
    PaintCharts();
    DrawSquelchLine();
    // Clears any line left by a transfer that a close interrupted.
    Transfer->Clear();
    StartLevelTimer();
    return true;
}

void TForm7::closeEvent(QCloseEvent *e)
{
    FormClose();
    e->accept();
}

void TForm7::FormClose()
{
    Timer1->stop();
    PollingEnabled = 1;
    // Bumped so that an animation or transfer handler still running sees the change and neither
    // goes on nor restarts the timer.
    ++m_generation;
}

void TForm7::StartLevelTimer()
{
    Timer1->start();
}

void TForm7::OfflineClose()
{
    Timer1->stop();
    pagemessage::Show(this, StaticText28->text() + QStringLiteral("  Offline"));
    close();
}

void TForm7::Timer1Timer()
{
    // While the EQ tool has the line, the page leaves it alone.
    if (platform::MessageChannel::windowExists(QStringLiteral("Lumorin.Net"), 20))
        return;
    // Three reads per tick: the first success updates the meters and pie, and only three failures
    // in the same tick close the page.
    for (int i = 0; i < 3; ++i) {
        if (Core.ReadLevels()) {
            ShowMeters();
            ShowDiversityPie();
            return;
        }
    }
    OfflineClose();
}

void TForm7::ShowMeters()
{
    // RF uses level 1 with calibration A, AF level 0, battery level 3.
    Lit(RfSegments, pagelevels::RfSegments(Core.PageLevels[1], Core.table().CalibrationA()));
    Lit(AfSegments, pagelevels::AfSegments(Core.PageLevels[0]));
    Lit(BatterySegments, pagelevels::BatterySegments(Core.PageLevels[3]));
}

void TForm7::ShowDiversityPie()
{
    // With no pie angles, the pie keeps its previous angles.
    if (const auto a = pagelevels::DiversityPie(Core.PageLevels[2]))
        Pie1->SetAngles(a->start, a->end);
}

void TForm7::ShowTvChannel()
{
    const auto kHz = KHzFromMHzText(EditEx1->text().toStdString());
    if (!kHz)
        return;
    if (const auto text = tvchannel::ChannelText(tvchannel::Variant::Network, TvRegion, *kHz))
        StaticText35->setText(Q(*text));
}

void TForm7::ShowGroupChannel()
{
    StaticText31->setText(Q(Core.GroupBoxText()));
    StaticText32->setText(Q(Core.ChannelBoxText()));
}

void TForm7::ShowFrequencyChange(const DetailPage::FrequencyChange &c)
{
    // Every branch rewrites EditEx1 from Core.FrequencyText. Here an unconfirmed tune shows a
    // message and keeps the page open, where the K26 page closes as offline.
    switch (c.kind) {
    case FrequencyEntry::Restore:
        EditEx1->setText(Q(Core.FrequencyText));
        return;
    case FrequencyEntry::NotANumber:
        pagemessage::Show(this, QStringLiteral("'%1' is not a valid floating point value").arg(EditEx1->text()));
        EditEx1->setText(Q(Core.FrequencyText));
        return;
    case FrequencyEntry::OutOfRange:
        pagemessage::Show(this, QStringLiteral("Frequency out of range !"));
        EditEx1->setText(Q(Core.FrequencyText));
        return;
    case FrequencyEntry::Tune:
        break;
    }
    switch (c.tune.outcome) {
    case DetailPage::Outcome::Confirmed:
        EditEx1->setText(Q(Core.FrequencyText));
        ShowGroupChannel();
        if (c.tune.levelsRead) {
            ShowMeters();
            ShowDiversityPie();
        }
        ShowTvChannel();
        return;
    case DetailPage::Outcome::NotConfirmed:
        pagemessage::Show(this, QStringLiteral("Frequency not changed: the receiver did not confirm it"));
        EditEx1->setText(Q(Core.FrequencyText));
        return;
    case DetailPage::Outcome::Refused:
        pagemessage::Show(this, QStringLiteral("Frequency out of range !"));
        EditEx1->setText(Q(Core.FrequencyText));
        return;
    }
}

void TForm7::EditEx1KeyPress(QChar &Key)
{
    // Non-ASCII keys reach FrequencyKey as 0. A result of 0 cancels the key; any other result only
    // serves to spot Enter.
    const char k = FrequencyKey(Key.unicode() < 128 ? static_cast<char>(Key.unicode()) : 0);
    if (k == 0) {
        Key = QChar();
        return;
    }
    if (k != '\r')
        return;
    Guard([&] { ShowFrequencyChange(Core.EnterFrequencyText(EditEx1->text().toStdString())); });
}

int TForm7::ScanStepKHz() const
{
    if (RadioButton4->isChecked())
        return 50;
    if (RadioButton5->isChecked())
        return 100;
    if (RadioButton6->isChecked())
        return 125;
    return 25;
}

void TForm7::BitBtn18Click()
{
    // The "<" button passes false; BitBtn17 ">" passes true.
    Guard([&] { ShowFrequencyChange(Core.StepFrequency(EditEx1->text().toStdString(), ScanStepKHz(), false)); });
}

void TForm7::BitBtn17Click()
{
    Guard([&] { ShowFrequencyChange(Core.StepFrequency(EditEx1->text().toStdString(), ScanStepKHz(), true)); });
}

void TForm7::AfterGroupChannel(DetailPage::Outcome o, const QString &group, const QString &channel)
{
    // A confirmed step may move the frequency too, so frequency and TV channel are refreshed.
    if (o == DetailPage::Outcome::Confirmed) {
        ShowGroupChannel();
        EditEx1->setText(Q(Core.FrequencyText));
        ShowTvChannel();
        return;
    }
    pagemessage::Show(this, o == DetailPage::Outcome::NotConfirmed
                                ? QStringLiteral("Group/Channel not changed: the receiver did not confirm it")
                                : QStringLiteral("Group/Channel not changed: no channel to step to"));
    StaticText31->setText(group);
    StaticText32->setText(channel);
}

void TForm7::BitBtn11Click()
{
    // Read before the step so that a failed step can put back the texts it started from.
    const QString g = StaticText31->text(), c = StaticText32->text();
    Guard([&] { AfterGroupChannel(Core.GroupStep(false), g, c); });
}

void TForm7::BitBtn12Click()
{
    const QString g = StaticText31->text(), c = StaticText32->text();
    Guard([&] { AfterGroupChannel(Core.GroupStep(true), g, c); });
}

void TForm7::BitBtn13Click()
{
    const QString g = StaticText31->text(), c = StaticText32->text();
    Guard([&] { AfterGroupChannel(Core.ChannelStep(false), g, c); });
}

void TForm7::BitBtn14Click()
{
    const QString g = StaticText31->text(), c = StaticText32->text();
    Guard([&] { AfterGroupChannel(Core.ChannelStep(true), g, c); });
}

void TForm7::Edit1KeyPress(QChar &Key)
{
    // The mapped character replaces the typed one.
    const char k = NameKey(Key.unicode() < 128 ? static_cast<char>(Key.unicode()) : 0);
    if (k == 0) {
        Key = QChar();
        return;
    }
    Key = QChar(k);
    if (k != '\r')
        return;
    Guard([&] {
        std::string name = Edit1->text().toStdString();
        // A short name is padded with blanks to exactly six; the field's max length keeps it from
        // being longer.
        if (name.size() < 6)
            name.resize(6, ' ');
        Edit1->setText(Q(name));
        const DetailPage::Outcome o = Core.SendName(name);
        if (o == DetailPage::Outcome::Refused)
            pagemessage::Show(this, QStringLiteral("Name not sent: it must be six characters of A-Z, 0-9, "
                                                   "blank, * + - /"));
        else if (o == DetailPage::Outcome::NotConfirmed)
            pagemessage::Show(this, QStringLiteral("Name not changed: the receiver did not confirm it"));
        // Whatever the outcome, the box ends with the table's name, so a refused or unconfirmed
        // name reverts.
        Edit1->setText(Q(Core.table().NameText));
    });
}

void TForm7::DrawSquelchRow(const QColor &c)
{
    if (m_squelchRow < 0 || m_squelchRow >= kChartHeight)
        return;
    for (QImage *img : {&m_spectrum, &m_monitor}) {
        QPainter p(img);
        p.setPen(c);
        p.drawLine(0, m_squelchRow, kChartWidth, m_squelchRow);
    }
    Image3->setPixmap(QPixmap::fromImage(m_spectrum));
    Image4->setPixmap(QPixmap::fromImage(m_monitor));
}

void TForm7::DrawSquelchLine()
{
    // Passes false where the K26 page passes true. The squelch segments are lit from the level
    // text even when no threshold row can be placed.
    ReceiverTable &t = Core.table();
    if (const auto dbuv =
            pagelevels::SquelchThresholdDbuv(false, t.SquelchThresholdText, t.CalibrationA(), t.CalibrationB())) {
        m_squelchRow = pagelevels::ChartRow(*dbuv);
        DrawSquelchRow(Qt::red);
    }
    Lit(SquelchSegments, pagelevels::M4bSquelchSegments(t.SquelchLevelText));
}

void TForm7::EraseSquelchLine()
{
    DrawSquelchRow(Qt::black);
}

void TForm7::BitBtn22MouseDown()
{
    Guard([&] {
        // Erased first because the step may move the row.
        EraseSquelchLine();
        Core.SquelchDown();
        DrawSquelchLine();
    });
}

void TForm7::BitBtn21MouseDown()
{
    Guard([&] {
        EraseSquelchLine();
        Core.SquelchUp();
        DrawSquelchLine();
    });
}

void TForm7::BitBtn3Click()
{
    Guard([&] { Core.ToggleMute(); });
}

void TForm7::AntennaMouseDown(ClickLabel *label, msg::Antenna mode)
{
    // The label drops before the exchange, so it moves even when the exchange throws; its mouse-up
    // handler lifts it.
    Press(label, true);
    Guard([&] {
        // The highlight changes only when Core reports the antenna as set.
        if (!Core.SetAntenna(mode))
            return;
        using pageopening::AntennaLabel;
        ShowAntenna(mode == msg::Antenna::A ? AntennaLabel::A
                                            : mode == msg::Antenna::B ? AntennaLabel::B : AntennaLabel::Diversity);
    });
}

bool TForm7::FirmwareBelow15() const
{
    // "1.4" gives true and "1.5" false. Unparsable text throws a ConversionError carrying its
    // first three characters; Guard in the caller shows it and skips the transfer.
    const auto v = msg::VersionNumber(StaticText43->text().toStdString());
    if (!v)
        throw ConversionError(StaticText43->text().left(3).toStdString());
    return *v < 1.5f;
}

void TForm7::QorMouseDown()
{
    Press(StaticText138, true);
    // Stopped so that no timed level read runs between the exchanges below.
    Timer1->stop();
    const unsigned generation = m_generation;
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
    // The timer restarts only if no close happened during the exchange.
    if (generation == m_generation)
        StartLevelTimer();
}

void TForm7::EncryptionMouseDown(bool yes)
{
    Press(yes ? StaticText139 : StaticText140, true);
    // Only the highlight changes on press; nothing is sent until release.
    ShowEncryption(yes);
}

void TForm7::EncryptionMouseUp(bool yes)
{
    Press(yes ? StaticText139 : StaticText140, false);
    Timer1->stop();
    const unsigned generation = m_generation;
    Guard([&] {
        const bool old = FirmwareBelow15();
        // The setting is sent first. Old firmware then needs a full QOR transfer, with an
        // animation on each side of the start.
        Core.SendEncryption(yes);
        if (old) {
            AnimateQorTransfer();
            Core.SendQorStart();
            AnimateQorTransfer();
        }
        // A close during the transfer ends the handler here, with no confirmation exchange.
        if (generation != m_generation)
            return;
        if (Core.ConfirmEncryption(yes) != DetailPage::Outcome::Confirmed) {
            // If the receiver does not confirm, the highlight goes back to the state Core holds.
            ShowEncryption(Core.EncryptionOn);
            pagemessage::Show(this, QStringLiteral("Encryption not changed: the receiver did not confirm it"));
        }
    });
    if (generation == m_generation)
        StartLevelTimer();
}

void TForm7::AnimateQorTransfer()
{
    const unsigned generation = m_generation;
    // With Image1 at x 10, width 161, and Image2 at x 231, the line runs along y 70 from x 171 to
    // 251. That is 41 steps of 2 pixels at 40 ms each, about 1.6 s per colour and 3.3 s per pass.
    const int x0 = Image1->x() + Image1->width();
    const int y = static_cast<int>(Image1->y() + Image1->height() * 10.0 / 11.0);
    const int xEnd = Image2->x() + 20;
    // Raised so the line is drawn above every other widget.
    Transfer->raise();
    for (int pass = 0; pass < 4; ++pass) {
        for (int x = x0; x <= xEnd; x += 2) {
            Transfer->SetLine(QPoint(x0, y), x, -1);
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
        // After each pass, a close ends the animation, and so does a successful levels read; at
        // most four passes run.
        if (generation != m_generation)
            return;
        if (Core.ReadLevels())
            return;
    }
}
