// The M4b page's "Microphone EQ" tab: the preset buttons, the preset curve
// chart and the "Lumorin" button that hands the receiver to the EQ tool.
#include "netcontrol/pages/m4bpage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// A control that paints through a handler of its form.
class PaintBox : public QWidget {
public:
    PaintBox(QWidget *parent, std::function<void(QPainter &)> onPaint)
        : QWidget(parent), m_onPaint(std::move(onPaint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_onPaint(p);
    }

private:
    std::function<void(QPainter &)> m_onPaint;
};

constexpr int kChartX = 40, kChartY = 38, kChartW = 260, kChartH = 148;
constexpr int kFrame = 4; // Image5 reaches this far beyond the chart on each side

} // namespace

void TForm7::BuildEqTab()
{
    // The folder ends in a separator so that eqtab::OpenEqPreset can have a file name appended to
    // it.
    PresetFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    // The box covers the whole tab and is lowered to the bottom, so its painted fill serves as the
    // background behind every other control on the tab.
    PaintBox3 = new PaintBox(TabSheet3, [this](QPainter &p) { PaintBox3Paint(p); });
    PaintBox3->setGeometry(0, 0, 346, 214);
    PaintBox3->lower();

    StaticText90 = MakeCaption(TabSheet3, QStringLiteral("QN52"), 6, 6, 130);
    StaticText90->setObjectName(QStringLiteral("StaticText90"));
    // StaticText23 is made in the form's constructor before this method runs; here it is only
    // moved beside the caption and raised above PaintBox3.
    StaticText23->setGeometry(140, 6, 30, 22);
    StaticText23->raise();
    BitBtn16 = MakeButton(TabSheet3, QStringLiteral("<"), 174, 6);
    BitBtn15 = MakeButton(TabSheet3, QStringLiteral(">"), 202, 6);
    BitBtn1 = MakeButton(TabSheet3, QStringLiteral("Lumorin"), 250, 6, 86, 24);
    BitBtn16->setObjectName(QStringLiteral("BitBtn16"));
    BitBtn15->setObjectName(QStringLiteral("BitBtn15"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    Image5 = new QLabel(TabSheet3);
    // With kFrame 4 the frame is placed at (36, 34) and is 268 by 156, so it encloses the 260 by
    // 148 chart at (40, 38) by 4 pixels on each side; Image6 is made later and so lies on top of
    // it.
    Image5->setGeometry(kChartX - kFrame, kChartY - kFrame, kChartW + 2 * kFrame, kChartH + 2 * kFrame);
    Image6 = new QLabel(TabSheet3);
    Image6->setObjectName(QStringLiteral("Image6"));
    Image6->setGeometry(kChartX, kChartY, kChartW, kChartH);

    // Fixed axis labels.
    // Each caption starts a little left of its point; "20KHz", only an
    // octave from "10K", starts at its point so the two read apart.
    const struct {
        const char *text;
        double hz;
        int lead;
    } freqs[] = {{"20", 20, 10}, {"100", 100, 10}, {"1K", 1000, 10}, {"10K", 10000, 10}, {"20KHz", 20000, 2}};
    // Each caption's x is the chart's left edge plus the frequency's x, minus its lead, and all of
    // them sit at y 38 + 148 + 4 + 2 = 192, just under the frame.
    for (const auto &f : freqs) {
        QLabel *l = MakeCaption(TabSheet3, QString::fromLatin1(f.text),
                                kChartX + eqtab::XOfFrequency(f.hz, kChartW) - f.lead, kChartY + kChartH + kFrame + 2, 44);
        l->raise();
    }
    // These captions use the same YOfGain mapping as the grid and the curve, so each label follows
    // its line; the 28-wide, right-aligned box at x 6 ends at 34, two pixels left of the frame.
    for (int level : {20, 10, 5, 0, -5, -10, -20}) {
        const int y = kChartY + eqtab::YOfGain(level, Eq, kChartH) - 8;
        QLabel *l = MakeCaption(TabSheet3, QString::number(level), 6, y, 28);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->raise();
    }
    // Placed at x 40 + 260 + 4 + 4 = 308, four pixels right of the frame's outer edge at 304.
    MakeCaption(TabSheet3, QStringLiteral("dB"), kChartX + kChartW + kFrame + 4, kChartY - 4, 24)->raise();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // The timer is only set up here; HandOver starts and stops it through the startWatch and
    // stopWatch callbacks below.
    Timer2->setInterval(EqToolHandOver::WatchIntervalMs);

    // These callbacks let HandOver hide and show the page, run the watch timer and report messages
    // without reaching into the form.
    HandOver.hidePage = [this] { hide(); };
    HandOver.showPage = [this] { show(); };
    HandOver.startWatch = [this] { Timer2->start(); };
    HandOver.stopWatch = [this] { Timer2->stop(); };
    HandOver.showMessage = [this](const std::string &text) { ShowMessage(QString::fromStdString(text)); };

    connect(BitBtn15, &QPushButton::clicked, this, [this] { BitBtn15Click(); });
    connect(BitBtn16, &QPushButton::clicked, this, [this] { BitBtn16Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });

    // The axis is built before the first redraw because DrawEqCurve reads Eq.EqAxis for all
    // kAxisPoints points.
    BuildEqFrequencyAxis();
    RedrawEq();
}

// Only switching to the EQ tab does anything: the preset named in Core.EqPresetText is reloaded
// and the chart redrawn.
void TForm7::PageControl1Change(int index)
{
    if (PageControl1->widget(index) == TabSheet3)
        OpenEqPreset(eqtab::PresetNumber(Core.EqPresetText));
}

// The box then shows Core.EqPresetText as it stands after the step, and the preset number returned
// by StepEqPreset is loaded and drawn.
void TForm7::BitBtn15Click()
{
    // A sweep or recording ends before the preset command goes out.
    AfterExchangeLoops([this] {
        const int p = eqtab::StepEqPreset(Core, true);
        StaticText23->setText(QString::fromStdString(Core.EqPresetText));
        OpenEqPreset(p);
    });
}

// Same as BitBtn15Click but steps the preset backwards.
void TForm7::BitBtn16Click()
{
    AfterExchangeLoops([this] {
        const int p = eqtab::StepEqPreset(Core, false);
        StaticText23->setText(QString::fromStdString(Core.EqPresetText));
        OpenEqPreset(p);
    });
}

namespace {
// The capsule model comes from the preset file and may be longer than its
// box on this platform's fonts ("KC550 Large Diaphragm"): it gets a smaller
// font rather than losing its end.
void ShowCapsuleText(QLabel *label, const QString &text)
{
    // Each call starts again from the parent's font, so a font shrunk for a long name is not kept
    // for a short one.
    QFont f = label->parentWidget() ? label->parentWidget()->font() : label->font();
    label->setFont(f);
    label->setText(text);
    const int room = label->contentsRect().width();
    // Steps down half a point at a time until the text fits or the size reaches 5 points, so a
    // 9-point font takes at most 8 steps; a font sized in pixels reports -1 here and is left as it
    // is.
    while (QFontMetrics(f).horizontalAdvance(text) > room && f.pointSizeF() > 5.0) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        label->setFont(f);
    }
}
} // namespace

// The capsule caption and the chart are refreshed whether or not the file opened, so they show
// whatever Eq holds after the attempt.
void TForm7::OpenEqPreset(int n)
{
    const eqtab::PresetShown shown = eqtab::OpenEqPreset(Eq, n, PresetFolder.toStdString());
    ShowCapsuleText(StaticText90, QString::fromStdString(Eq.CapsuleText));
    if (shown == eqtab::PresetShown::CantOpen)
        ShowMessage(QStringLiteral("Can't Open File"));
    RedrawEq();
}

// On success only the caption is updated; the chart is not redrawn here.
bool TForm7::LoadEqFile(const QString &path)
{
    const bool ok = eqtab::LoadEqFile(Eq, path.toStdString());
    if (ok)
        ShowCapsuleText(StaticText90, QString::fromStdString(Eq.CapsuleText));
    return ok;
}

void TForm7::BuildEqFrequencyAxis()
{
    eqtab::BuildEqFrequencyAxis(Eq);
}

// Each redraw starts from a new image, and the grid fills it black first, so no earlier curve
// remains; the curve is drawn last so it lies over the grid.
void TForm7::RedrawEq()
{
    QImage chart(Image6->size(), QImage::Format_RGB32);
    DrawEqGrid(chart);
    DrawEqCurve(chart);
    Image6->setPixmap(QPixmap::fromImage(chart));
}

// Opens its own painter on the chart and draws one full-width line at the row YOfGain gives for
// the level.
void TForm7::DrawEqLevelLine(QImage &chart, double level)
{
    QPainter p(&chart);
    p.setPen(QPen(QApplication::palette().color(QPalette::Light), 1, Qt::SolidLine));
    const int y = eqtab::YOfGain(level, Eq, chart.height());
    p.drawLine(0, y, chart.width(), y);
}

void TForm7::DrawEqGrid(QImage &chart)
{
    chart.fill(Qt::black);
    // Every 5 dB strictly inside +-(R - 4): -20 .. 20.
    const double R = eqtab::ChartHalfRange(Eq);
    // For example, with R = 25 the bound is 21, so the lines fall at -20, -15, and so on up to 20.
    for (int level = -static_cast<int>(R); level <= static_cast<int>(R); ++level)
        if (level % 5 == 0 && level > -(R - 4) && level < R - 4)
            DrawEqLevelLine(chart, level);
    {
        QPainter p(&chart);
        p.setPen(QPen(QApplication::palette().color(QPalette::Light), 1, Qt::SolidLine));
        // Lines are drawn at 1 to 9 times each decade, skipping anything under 30 Hz: 30 to 90,
        // 100 to 900 and 1000 to 9000. The 10 kHz and 20 kHz lines are added after the loop.
        for (double decade : {10.0, 100.0, 1000.0}) {
            for (int m = 1; m <= 9; ++m) {
                const double f = decade * m;
                if (f < 30)
                    continue;
                const int x = eqtab::XOfFrequency(f, chart.width());
                p.drawLine(x, 0, x, chart.height());
            }
        }
        for (double f : {10000.0, 20000.0}) {
            const int x = eqtab::XOfFrequency(f, chart.width());
            p.drawLine(x, 0, x, chart.height());
        }
    }
    // The frame is redrawn with each grid: a 5-pixel blue pen centred 2.5 pixels in covers the
    // outer 5 pixels, and Image6 hides all but the outer 4 of them.
    QImage frame(Image5->size(), QImage::Format_RGB32);
    frame.fill(Qt::black);
    {
        QPainter p(&frame);
        p.setPen(QPen(Qt::blue, 5));
        p.drawRect(QRectF(2.5, 2.5, frame.width() - 5, frame.height() - 5));
    }
    Image5->setPixmap(QPixmap::fromImage(frame));
}

void TForm7::DrawEqCurve(QImage &chart)
{
    QPainter p(&chart);
    // The curve is a 2-pixel red polyline through kAxisPoints points, each placed at the x of its
    // EqAxis frequency and the y of its EqCurve gain.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::red, 2, Qt::SolidLine));
    QPolygon line;
    line.reserve(eqtab::kAxisPoints);
    for (int d = 0; d < eqtab::kAxisPoints; ++d) {
        const auto n = static_cast<std::size_t>(d);
        line << QPoint(eqtab::XOfFrequency(Eq.EqAxis[n], chart.width()), eqtab::YOfGain(Eq.EqCurve[n], Eq, chart.height()));
    }
    p.drawPolyline(line);
}

void TForm7::PaintBox3Paint(QPainter &canvas)
{
    canvas.setPen(Qt::black);
    canvas.setBrush(QColor(0, 142, 123));
    // The rectangle is shrunk by one pixel so the right and bottom edges of the outline fall
    // inside the widget.
    canvas.drawRect(PaintBox3->rect().adjusted(0, 0, -1, -1));
}

void TForm7::BitBtn1Click()
{
    // No sweep or recording may run on against the closed port: it ends
    // first, and the hand-over follows.
    AfterExchangeLoops([this] {
        HandOver.Start();
        // The level poll does nothing while the hand-over lasts and runs
        // again at once when the port is back.
        if (!Timer1->isActive())
            Timer1->start();
    });
}

// The address is read from the page's address field; text that is not a number is passed to Watch
// as 0.
void TForm7::Timer2Timer()
{
    bool ok = false;
    const int address = StaticText28->text().trimmed().toInt(&ok);
    HandOver.Watch(ok ? address : 0);
}

bool TForm7::IsLumorinRunning() const
{
    // Returns false when HandOver has no toolWindowExists callback; otherwise it returns that
    // callback's answer.
    return HandOver.toolWindowExists && HandOver.toolWindowExists();
}
