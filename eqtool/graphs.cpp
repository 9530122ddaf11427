// Lumorin main window: the two log-frequency graphs drawn on their back
// buffers.
#include "eqtool/mainwindow.h"
#include "eqtool/about.h"
#include "eqtool/eqcore/eqformat.h"
#include "platform/launcher.h"
#include "platform/messagechannel.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <exception>

// ---------------------------------------------------------------------------
// Graphs

namespace {

// Pixel coordinate from a real one, truncated toward zero. Values far
// outside the picture are held at a distance that the painter clips safely;
// a value that is not a number yields no point.
bool toPixel(double v, int &out)
{
    // A NaN value gives no point, so the curve shows a gap there. Infinite and huge values are
    // held at ±1e6, which keeps the conversion to int within range; converting a double outside
    // int's range is undefined.
    if (std::isnan(v))
        return false;
    if (v > 1.0e6)
        v = 1.0e6;
    if (v < -1.0e6)
        v = -1.0e6;
    out = static_cast<int>(v); // truncation toward zero
    return true;
}

// Maps frequency and level to the pixels of one W by H picture. x is logarithmic, from 20 Hz at 0
// to 24 kHz at W. y is linear: the reference sits at H/2, reference+B at the top and reference−B
// at the bottom. Example with W=513: 1 kHz gives (3−1.301)/(4.380−1.301)·513 ≈ 283.
struct GraphScale {
    int W = 0, H = 0;
    double B = 25.0;
    double reference = 0.0;

    bool x(double f, int &px) const
    {
        // A zero frequency is given log 0, so it lands left of the picture at about −0.42·W rather
        // than at minus infinity. A negative frequency gives NaN and therefore no point.
        const double lf = f == 0.0 ? 0.0 : std::log10(f);
        return toPixel((lf - std::log10(20.0)) / (std::log10(24000.0) - std::log10(20.0)) * W, px);
    }
    bool y(double v, int &py) const
    {
        // Example with H=273, B=25 and reference 0: a level of 10 dB gives 273 − 35/50·273 = 81.9,
        // truncated to 81.
        return toPixel(H - (v - reference + B) / (2.0 * B) * H, py);
    }
};

// Half the plotted span: the larger distance of plotMax or plotMin from the reference, plus 5 dB.
// Example: plotMax 12, plotMin −3 and reference 0 give 17, so the graph shows −17..17 dB. For
// finite inputs the result is never below 5.
double halfRange(const eqcore::EqModel &m)
{
    const double up = std::fabs(m.plotMax - m.plotReference);
    const double down = std::fabs(m.plotMin - m.plotReference);
    return (up > down ? up : down) + 5.0;
}

// Both graphs take their range from the same model values, so only W and H differ between them;
// the default B of 25 is always replaced.
GraphScale scaleFor(const eqcore::EqModel &m, const QImage &img)
{
    GraphScale s;
    s.W = img.width();
    s.H = img.height();
    s.B = halfRange(m);
    s.reference = m.plotReference;
    return s;
}

QPen curvePen(const QColor &colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A polyline that leaves a gap where a point has no position.
void drawBrokenPolyline(QPainter &p, const QPolygon &points, const std::vector<bool> &valid)
{
    // Each run of consecutive valid points is drawn as its own polyline. A single valid point
    // between two gaps is not drawn at all. valid must have at least as many entries as points.
    QPolygon run;
    for (int i = 0; i < points.size(); ++i) {
        if (valid[static_cast<std::size_t>(i)]) {
            run << points[i];
            continue;
        }
        if (run.size() > 1)
            p.drawPolyline(run);
        run.clear();
    }
    if (run.size() > 1)
        p.drawPolyline(run);
}

} // namespace

// Colour of section 0..31 on the lower graph. The palette entries change with the desktop colour
// scheme. Several fixed colours repeat (0, 8, 18 and 26 are all red), so colour alone does not
// tell sections apart. Any other index gives white.
QColor TForm1::SectionColour(int section) const
{
    // Eight entries follow the colour scheme, as the system colours of the
    // original table do.
    const QPalette pal = QApplication::palette();
    switch (section) {
    case 0: return QColor(255, 0, 0);
    case 1: return QColor(0, 255, 255);
    case 2: return pal.color(QPalette::Active, QPalette::Link);           // desktop background
    case 3: return QColor(0, 0, 255);
    case 4: return pal.color(QPalette::Active, QPalette::Highlight);      // active caption
    case 5: return pal.color(QPalette::Inactive, QPalette::Highlight);    // inactive caption
    case 6: return QColor(0, 128, 0);
    case 7: return QColor(128, 128, 128);
    case 8: return QColor(255, 0, 0);
    case 9: return QColor(128, 128, 0);
    case 10: return QColor(128, 0, 0);
    case 11: return QColor(160, 160, 164);
    case 12: return pal.color(QPalette::Active, QPalette::Mid);           // application workspace
    case 13: return QColor(192, 220, 192);
    case 14: return QColor(0, 0, 128);
    case 15: return QColor(128, 128, 0);
    case 16: return QColor(128, 0, 128);
    case 17: return pal.color(QPalette::Active, QPalette::Dark);          // button shadow
    case 18: return QColor(255, 0, 0);
    case 19: return QColor(0, 255, 0);
    case 20: return QColor(0, 0, 255);
    case 21: return QColor(166, 202, 240);
    case 22: return QColor(128, 0, 0);
    case 23: return QColor(0, 128, 128);
    case 24: return pal.color(QPalette::Active, QPalette::Shadow);        // 3-D dark shadow
    case 25: return QColor(255, 255, 0);
    case 26: return QColor(255, 0, 0);
    case 27: return QColor(128, 128, 0);
    case 28: return QColor(128, 0, 128);
    case 29: return QColor(0, 128, 0);
    case 30: return pal.color(QPalette::Active, QPalette::Midlight);      // gradient inactive caption
    case 31: return QColor(0, 0, 255);
    default: return QColor(255, 255, 255);
    }
}

void TForm1::DrawLevelLine(int graph, double level, const QColor &colour, int width)
{
    // Graph 1 is the upper picture and any other number the lower. Drawing goes to the back buffer
    // only; the caller must update the widget.
    QImage &img = (graph == 1 ? Image1 : Image2)->Picture;
    const GraphScale s = scaleFor(model, img);
    int py = 0;
    if (!s.y(level, py))
        return;
    QPainter p(&img);
    p.setPen(curvePen(colour, width));
    p.drawLine(0, py, s.W, py);
}

void TForm1::DrawCurve(int graph, const std::vector<double> &curve, const QColor &colour, int width)
{
    QImage &img = (graph == 1 ? Image1 : Image2)->Picture;
    const GraphScale s = scaleFor(model, img);
    // Takes only as many points as both the grid and the curve hold, so a shorter curve is never
    // read past its end; the grid supplies the frequencies.
    const int n = std::min<int>(model.grid.gridCount, static_cast<int>(curve.size()));
    QPolygon points(n);
    std::vector<bool> valid(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int px = 0, py = 0;
        valid[static_cast<std::size_t>(i)] = s.x(model.grid[i], px) && s.y(curve[static_cast<std::size_t>(i)], py);
        points[i] = QPoint(px, py);
    }
    QPainter p(&img);
    p.setPen(curvePen(colour, width));
    drawBrokenPolyline(p, points, valid);
}

void TForm1::DrawFilterCurve(int graph, int section, const QColor &colour, int width)
{
    QImage &img = (graph == 1 ? Image1 : Image2)->Picture;
    const GraphScale s = scaleFor(model, img);
    // A section's display curve carries its own frequencies, so it need not follow the frequency
    // grid.
    const auto &curve = model.bank[section].displayCurve;
    QPolygon points(static_cast<int>(curve.size()));
    std::vector<bool> valid(curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        int px = 0, py = 0;
        valid[i] = s.x(curve[i].frequency, px) && s.y(curve[i].level, py);
        points[static_cast<int>(i)] = QPoint(px, py);
    }
    QPainter p(&img);
    p.setPen(curvePen(colour, width));
    drawBrokenPolyline(p, points, valid);
}

// Clears both graphs to black, then lays the caption positions, level lines and frequency lines
// over them. The grid is built here when empty, so curves drawn right after have frequencies.
void TForm1::DrawGraphFrames()
{
    for (TImage *img : {Image1, Image2}) {
        QPainter p(&img->Picture);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        p.fillRect(img->Picture.rect(), Qt::black);
    }
    if (model.grid.gridCount == 0)
        model.BuildFrequencyGrid();

    const double B = halfRange(model);
    const double ref = model.plotReference;
    const double captionLevels[5] = {10, 5, 0, -5, -10};
    for (int k = 0; k < 5; ++k) {
        const double L = captionLevels[k];
        int top = 0;
        // Places the caption 6 pixels above its computed row in the page's coordinates. Example:
        // B=17, reference 0, L=10, height 273 and top 18 give 7/34·273 + 18 − 6 ≈ 68.2, so 68.
        if (toPixel((B - ref - L) / (2.0 * B) * Image1->height() + Image1->y() - 6, top))
            upperLevelCaptions[static_cast<std::size_t>(k)]->move(910, top);
        if (toPixel((B - ref - L) / (2.0 * B) * Image2->height() + Image2->y() - 6, top))
            lowerLevelCaptions[static_cast<std::size_t>(k)]->move(910, top);
    }

    const QColor lime(0, 255, 0);
    for (int graph = 1; graph <= 2; ++graph) {
        // Because halfRange adds 5 dB, B is at least 5, so all nine 1 dB lines −4..4 are drawn. A
        // 5 dB line is drawn only when it lies more than 4 dB inside ±B; with B=17 that leaves
        // −10..10. Both sets are placed around 0 dB, not around the reference.
        for (int L = -4; L <= 4; ++L)
            if (-B < L && L < B)
                DrawLevelLine(graph, L, lime, 1);
        for (int L = -25; L <= 25; L += 5)
            if (-(B - 4) < L && L < B - 4)
                DrawLevelLine(graph, L, lime, 1);
    }

    // There are 27 vertical lines: 30–90 Hz, 100–900 Hz, 1–9 kHz, 10 kHz and 20 kHz.
    std::vector<double> verticals;
    for (int f = 30; f <= 90; f += 10)
        verticals.push_back(f);
    for (int f = 100; f <= 900; f += 100)
        verticals.push_back(f);
    for (int f = 1000; f <= 9000; f += 1000)
        verticals.push_back(f);
    verticals.push_back(10000);
    verticals.push_back(20000);
    for (TImage *img : {Image1, Image2}) {
        const GraphScale s = scaleFor(model, img->Picture);
        int top = 0, bottom = 0;
        // These work out to top = ref·H/(2B) and bottom = H + ref·H/(2B). That is the full height
        // when the reference is 0; otherwise both ends shift by the same amount.
        toPixel(s.H - (2.0 * B - ref) / (2.0 * B) * s.H, top);
        toPixel(s.H + ref * s.H / (2.0 * B), bottom);
        QPainter p(&img->Picture);
        p.setPen(curvePen(lime, 1));
        for (double f : verticals) {
            int px = 0;
            if (s.x(f, px))
                p.drawLine(px, top, px, bottom);
        }
    }

    for (TImage *frame : {Image3, Image4}) {
        QPainter p(&frame->Picture);
        // The 20-pixel pen straddles the frame's edge, so 10 pixels of it lie inside. The graph on
        // top is inset by 8 pixels, which leaves an 8-pixel blue border visible.
        p.setPen(QPen(QColor(0, 0, 255), 20, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(0, 0, frame->Picture.width(), frame->Picture.height()));
        frame->update();
    }
}

void TForm1::RedrawCurves()
{
    // The order matters. The frames clear the pictures first. The upper graph then gets the
    // target, source and plotted residual, and the lower graph the responses of sections with
    // nonzero gain. The source plus EQ is recomputed and drawn last, so it lies on top.
    DrawGraphFrames();

    DrawCurve(1, model.targetCurve, QColor(0, 0, 255), 4);
    DrawCurve(1, model.sourceCurve, QColor(0, 128, 0), 4);
    DrawCurve(1, model.plottedResidual, QColor(255, 0, 0), 2);

    for (int n = 0; n < eqcore::kSectionCount; ++n)
        if (model.bank[n].filterGain != 0.0)
            DrawFilterCurve(2, n, SectionColour(n), 2);

    model.ComputeSourcePlusEq();
    DrawCurve(1, model.sourcePlusEq, QColor(0, 255, 255), 2);

    model.curvesDrawn = true;
    Image1->update();
    Image2->update();
}
