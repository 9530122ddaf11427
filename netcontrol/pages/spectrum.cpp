/*
 * Builds the spectrum tab's chart, buttons, mode radios and readouts, and sweeps the band by
 * tuning the page's receiver one step at a time through Measure, which calls
 * DetailPage::TuneAndMeasure. The form's frequency box is the sweep's cursor: each round reads it,
 * measures there, stores the row in ScanPoints, redraws only the changed columns and writes the
 * next frequency back. The Run button's caption is the running flag: StopAtNextCheck only changes
 * it, and the loop acts at its next check. The loop calls processEvents, so clicks arrive
 * mid-sweep. A change of the form's Generation ends the sweep without another exchange.
 */
#include "netcontrol/pages/spectrum.h"

#include "netcontrol/pages/pageform.h"
#include "netcontrol/pages/rfmonitor.h"
#include "netcontrol/program.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

using spectrum::TracePoint;

namespace {

// The trace colour. Markers are drawn white, the squelch row red, and anything erased is drawn
// black.
const QColor kLime(0, 255, 0);

// Both ends are inclusive, so from 0 to n gives n + 1 points; the point list therefore holds one
// more entry than ScanPoints.Count().
QPolygon Polyline(const std::vector<TracePoint> &points, int from, int to)
{
    QPolygon poly(to - from + 1);
    for (int i = from; i <= to; ++i)
        poly.setPoint(i - from, points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y);
    return poly;
}

// The same into a polygon kept between rounds, so that a round allocates
// nothing once the polygon has grown to the largest strip.
void FillPolyline(QPolygon &poly, const std::vector<TracePoint> &points, int from, int to)
{
    poly.resize(to - from + 1);
    QPoint *out = poly.data();
    for (int i = from; i <= to; ++i)
        out[i - from] = QPoint(points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y);
}

// A readout gets a new text only when its text changes: an unchanged one is
// neither laid out nor repainted again.
void SetTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

SpectrumTab::SpectrumTab(DetailPageForm &form, QWidget *tab, const SpectrumLook &look)
    : QObject(tab)
    , m_form(form)
    , m_look(look)
{
    // The QObject is parented to the tab, which deletes it. The chart frame is 8 pixels wider than
    // the chart, with the image inset at (8, 8). The buttons run left to right on one row, each
    // one advancing x by its width plus 4.
    const int w = look.width;
    PaintBox = new ChartFrame(tab, QRect(4, 4, w + 8, 163), look.frame);
    Image = new ChartImage(tab, QSize(w, spectrum::ChartHeight));
    Image->move(8, 8);

    int x = 4;
    const int y = 188;
    auto button = [&](const QString &text, int width) {
        QPushButton *b = MakeButton(tab, text, x, y, width, 26);
        x += width + 4;
        return b;
    };
    RunButton = button(QStringLiteral("Run"), 56);
    PeakButton = button(QStringLiteral("Peak"), 56);
    ClearButton = button(QStringLiteral("Clear"), 56);
    NextButton = button(QStringLiteral("Next P"), 56);
    DownButton = button(QStringLiteral("<"), 26);
    UpButton = button(QStringLiteral(">"), 26);

    // A group of their own, apart from the step buttons.
    auto *modes = new QWidget(tab);
    modes->setGeometry(4, 244, 250, 20);
    SingleButton = new QRadioButton(QStringLiteral("Single"), modes);
    ContinuousButton = new QRadioButton(QStringLiteral("Continuous"), modes);
    HaltButton = new QRadioButton(QStringLiteral("Halt"), modes);
    SingleButton->setGeometry(0, 0, 70, 20);
    ContinuousButton->setGeometry(74, 0, 100, 20);
    HaltButton->setGeometry(178, 0, 60, 20);
    SingleButton->setChecked(true);

    auto readout = [&](int left, int top, int width) { return MakeReadout(tab, left, top, width); };
    MarkerMHz = readout(4, 268, 124);
    MarkerUv = readout(132, 268, 92);
    MarkerDbm = readout(228, 268, 104);
    ElapsedLabel = readout(260, 244, 72);
    ElapsedLabel->setText(QStringLiteral("00:00:00"));

    ScanPoints.Prepare(w);

    // Clicks that exchange with the receiver go through m_form.Guard. Clear, the step radios and
    // mouse-down do not.
    connect(RunButton, &QPushButton::clicked, this, [this] { m_form.Guard([&] { RunStopClick(); }); });
    connect(PeakButton, &QPushButton::clicked, this, [this] { m_form.Guard([&] { PeakClick(); }); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(NextButton, &QPushButton::clicked, this, [this] { m_form.Guard([&] { NextPeakClick(); }); });
    connect(DownButton, &QPushButton::clicked, this, [this] { m_form.Guard([&] { MarkerStepClick(false); }); });
    connect(UpButton, &QPushButton::clicked, this, [this] { m_form.Guard([&] { MarkerStepClick(true); }); });
    // The form's scan step radios may be absent; only those present update ScanStepKHz when
    // clicked.
    for (QRadioButton *r : {form.RadioButton3, form.RadioButton4, form.RadioButton5, form.RadioButton6}) {
        if (r)
            connect(r, &QRadioButton::clicked, this, [this] { ReadScanStep(); });
    }
    Image->OnMouseDown = [this](Qt::MouseButton b, int mx, int my) { ImageMouseDown(b, mx, my); };
    Image->OnMouseMove = [this](Qt::MouseButton b, int mx, int my) { m_form.Guard([&] { ImageMouseMove(b, mx, my); }); };
    Image->OnMouseUp = [this](Qt::MouseButton b, int mx, int my) { m_form.Guard([&] { ImageMouseUp(b, mx, my); }); };
}

// --- small helpers --------------------------------------------------------

int SpectrumTab::PointCount() const
{
    const DetailPage &core = m_form.Core;
    // One entry per grid step across the band. An inverted band, or one of more than a million
    // steps, gives -1, which BandFits and ScanPoints.Clear receive as it is.
    const long span = core.BandStopKHz - core.BandStartKHz;
    if (span < 0 || span / spectrum::GridKHz > 1000000)
        return -1;
    return static_cast<int>(span / spectrum::GridKHz);
}

bool SpectrumTab::Running() const
{
    // The caption is the running state; nothing else records that a sweep is on.
    return RunButton->text() == QStringLiteral("Stop");
}

void SpectrumTab::SetCaption(const QString &caption)
{
    RunButton->setText(caption);
}

void SpectrumTab::StopAtNextCheck()
{
    // Only the caption changes. A sweep in progress sees it at its next Running() check and ends
    // there.
    SetCaption(QStringLiteral("Run"));
}

void SpectrumTab::ReadScanStep()
{
    ScanStepKHz = m_form.ScanStepKHz();
}

std::optional<long> SpectrumTab::BoxKHz() const
{
    // Leading and trailing blanks are trimmed before parsing. The result is empty when the box
    // does not hold a number.
    return KHzFromMHzText(m_form.m_frequencyBox->text().trimmed().toStdString());
}

void SpectrumTab::SetBox(long kHz)
{
    m_form.m_frequencyBox->setText(ToQString(MHzText(kHz)));
}

void SpectrumTab::ShowMarkerFrequency(const QString &mhz)
{
    MarkerMHz->setText(mhz + QStringLiteral("MHZ"));
}

void SpectrumTab::StartLevelPoll()
{
    m_form.m_levelTimer->start();
}

void SpectrumTab::SetLocks(bool running)
{
    // While running, the form is told that the exchange loop is on, and m_exchangeControls gets
    // false. It gets true again once the sweep ends.
    if (running)
        m_form.ExchangeLoopStarted();
    else
        m_form.ExchangeLoopEnded();
    if (m_form.m_exchangeControls)
        m_form.m_exchangeControls(!running);
}

bool SpectrumTab::Measure(long kHz, bool inSweep)
{
    // The generation is taken before the exchange. A different value afterwards means the page was
    // closed or opened again in the meantime, and the false return tells callers to stop without
    // touching the form further.
    const unsigned generation = m_form.Generation();
    DetailPage &core = m_form.Core;
    const DetailPage::Tune t = core.TuneAndMeasure(kHz);
    if (t.outcome == DetailPage::Outcome::Confirmed) {
        m_form.ShowLevelDisplay();
    } else {
        // Nothing was measured there: the sweep records no signal rather
        // than the level of the frequency measured before.
        if (inSweep)
            core.MeasuredY = spectrum::NoSignalY;
        m_form.PaceWithoutLine();
        // TuneNotConfirmed is reported only on K26 looks and only for NotConfirmed, not for
        // Refused.
        if (t.outcome == DetailPage::Outcome::NotConfirmed && m_look.k26)
            m_form.TuneNotConfirmed();
    }
    return generation == m_form.Generation();
}

// --- drawing --------------------------------------------------------------

void SpectrumTab::DrawMarkerShape(QImage &image, int x, int y, const QColor &c)
{
    // Markers left of 0 or right of the chart width are skipped. This overload opens its own
    // painter on the given image.
    if (x < 0 || x > m_look.width)
        return;
    QPainter p(&image);
    DrawMarkerShape(p, x, y, c);
}

void SpectrumTab::DrawMarkerShape(QPainter &p, int x, int y, const QColor &c)
{
    if (x < 0 || x > m_look.width)
        return;
    const spectrum::MarkerShape s = spectrum::Marker(x, y);
    QPoint poly[5];
    for (int i = 0; i < 5; ++i)
        poly[i] = QPoint(s.points[i].x, s.points[i].y);
    p.setPen(c);
    p.drawPolyline(poly, 5);
}

void SpectrumTab::DrawMarker()
{
    // The 9 by 9 area shown covers the marker's shape around (MarkerX, MeasuredY).
    DrawMarkerShape(Image->Buffer(), MarkerX, m_form.Core.MeasuredY, Qt::white);
    Image->Show(QRect(MarkerX - 4, m_form.Core.MeasuredY - 7, 9, 9));
}

void SpectrumTab::EraseMarker()
{
    // Draws in black at the current MeasuredY, so it has to run before MoveMarkerTo changes that
    // row.
    DrawMarkerShape(Image->Buffer(), MarkerX, m_form.Core.MeasuredY, Qt::black);
    Image->Show(QRect(MarkerX - 4, m_form.Core.MeasuredY - 7, 9, 9));
}

void SpectrumTab::DrawSpectrumTrace()
{
    // Draws the whole stored trace onto the image buffer and shows all of it. Nothing is drawn
    // when there are no entries.
    const int n = ScanPoints.Count();
    if (n < 1)
        return;
    QPainter p(&Image->Buffer());
    p.setPen(kLime);
    p.drawPolyline(Polyline(ScanPoints.Points(), 0, n));
    p.end();
    Image->Show();
}

void SpectrumTab::DrawSquelchRow()
{
    const int row = m_form.m_squelchRow;
    // Rows outside the chart height draw nothing. This overload opens its own painter on the round
    // buffer.
    if (row < 0 || row >= spectrum::ChartHeight)
        return;
    QPainter p(&Image->RoundBuffer());
    DrawSquelchRow(p);
}

void SpectrumTab::DrawSquelchRow(QPainter &p)
{
    const int row = m_form.m_squelchRow;
    if (row < 0 || row >= spectrum::ChartHeight)
        return;
    p.setPen(Qt::red);
    p.drawLine(0, row, m_look.width, row);
    Image->Show(QRect(0, row, m_look.width, 1));
}

void SpectrumTab::MoveMarkerTo(int entry)
{
    // The marker takes the stored point's column and row, so afterwards MeasuredY is that entry's
    // stored level, not a fresh measurement.
    const TracePoint &pt = ScanPoints.At(entry);
    MarkerX = pt.x;
    m_form.Core.MeasuredY = pt.y;
}

void SpectrumTab::ShowMarkerLevel()
{
    // Both readouts come from the stored row at ScanIndex, not from PageLevels.
    const int y = ScanPoints.At(ScanIndex).y;
    SetTextIfChanged(MarkerDbm, ToQString(spectrum::DbmText(y)));
    SetTextIfChanged(MarkerUv, ToQString(spectrum::UvText(y)));
}

void SpectrumTab::DrawRound(const std::vector<TracePoint> &before, int first, int last, TracePoint oldMarker,
                            bool full)
{
    // before holds entries first to last as they were before Store, and oldMarker holds the
    // marker's previous point. With full set, every segment is repainted and the whole image is
    // shown.
    const std::vector<TracePoint> &pts = ScanPoints.Points();
    const int n = ScanPoints.Count();
    const int markerY = m_form.Core.MeasuredY;
    // The segments to erase and draw again: every one whose columns meet
    // the columns that this round changed (the changed entries' neighbours,
    // both marker positions and the cleared strip). Elsewhere the erase and
    // the redraw of the whole trace would give back the same pixels.
    int j0 = 0, j1 = n - 1;
    int d0 = 0, d1 = m_look.width;
    // Example: with first 10, last 12 and the marker moved from x 40 to x 44, d0 is the smallest
    // of entry 9's x, 37 and 41, and d1 is the largest of entry 13's x, 43 and 47.
    if (!full) {
        d0 = std::min({pts[static_cast<size_t>(std::max(first - 1, 0))].x, oldMarker.x - 3, MarkerX - 3});
        d1 = std::max({pts[static_cast<size_t>(std::min(last + 1, n))].x, oldMarker.x + 3, MarkerX + 3});
        // x grows with the entry: find the first segment ending at or after
        // d0 and the last starting at or before d1.
        auto xAt = [&](int i) { return pts[static_cast<size_t>(i)].x; };
        // Finds the first segment i whose end point i + 1 has x >= d0.
        int lo = 0, hi = n - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (xAt(mid + 1) >= d0)
                hi = mid;
            else
                lo = mid + 1;
        }
        j0 = lo;
        lo = j0;
        hi = n - 1;
        while (lo < hi) {
            // Rounds the middle up so that lo always advances. This finds the last segment start
            // with x <= d1.
            const int mid = (lo + hi + 1) / 2;
            if (xAt(mid) <= d1)
                lo = mid;
            else
                hi = mid - 1;
        }
        j1 = lo;
    }
    // One painter for the whole round, in the order the pixels need: the
    // old trace and marker in black, the marker's strip cleared, the new
    // trace, the marker, the squelch row on top.
    QPainter p(&Image->RoundBuffer());
    if (n >= 1) {
        // The trace as it was: the changed entries from before the round.
        FillPolyline(m_oldStrip, pts, j0, j1 + 1);
        // Only the changed entries inside the strip j0 to j1+1 are swapped for their old values,
        // taken from before at index i - first.
        for (int i = std::max(first, j0); i <= std::min(last, j1 + 1); ++i)
            m_oldStrip[i - j0] = QPoint(before[static_cast<size_t>(i - first)].x,
                                        before[static_cast<size_t>(i - first)].y);
        p.setPen(Qt::black);
        p.drawPolyline(m_oldStrip);
    }
    DrawMarkerShape(p, oldMarker.x, oldMarker.y, Qt::black);
    // Clears the three columns just left of MarkerX over the full chart height.
    p.fillRect(QRect(MarkerX - 3, 0, 3, spectrum::ChartHeight), Qt::black);
    if (n >= 1) {
        FillPolyline(m_newStrip, pts, j0, j1 + 1);
        p.setPen(kLime);
        p.drawPolyline(m_newStrip);
    }
    DrawMarkerShape(p, MarkerX, markerY, Qt::white);
    DrawSquelchRow(p);
    p.end();
    if (full || n < 1) {
        Image->Show();
    } else {
        // The area shown is the drawn strip plus the changed columns, widened by one pixel on each
        // side.
        const int left = std::min(d0, pts[static_cast<size_t>(j0)].x) - 1;
        const int right = std::max(d1, pts[static_cast<size_t>(j1 + 1)].x) + 1;
        Image->Show(QRect(left, 0, right - left + 1, spectrum::ChartHeight));
    }
}

// --- Clear, Run/Stop and the sweep ------------------------------------------

void SpectrumTab::ClearClick()
{
    // Stops any sweep at its next check and sets ClearPressed, which the loop reads after
    // processEvents. The points are rebuilt for the band now set, so a band change since the last
    // Clear is picked up here. The marker goes back to column 0 at the no-signal row.
    StopAtNextCheck();
    ClearPressed = true;
    ScanPoints.Clear(PointCount(), m_look.width);
    Image->Blacken();
    ElapsedMs = 0;
    ElapsedLabel->setText(QStringLiteral("00:00:00"));
    m_form.DrawSquelchLine();
    MarkerX = 0;
    m_form.Core.MeasuredY = spectrum::NoSignalY;
    DrawMarker();
    MarkerMHz->setText(m_look.clearMHz);
    MarkerUv->setText(m_look.clearUv);
    MarkerDbm->setText(m_look.clearDbm);
}

void SpectrumTab::ResetForOpening()
{
    Dragging = false;
    // Clear runs first; the opening's marker text and the Run caption then replace what it set.
    ClearClick();
    ScanIndex = 0;
    PeakLevel = spectrum::NoSignalY;
    MarkerMHz->setText(m_look.openingMHz);
    SetCaption(QStringLiteral("Run"));
}

void SpectrumTab::RunStopClick()
{
    ReadScanStep();
    // A click while running only stops the sweep. The level poll restarts here when the look asks
    // for it, and otherwise through the sweep's finish once the loop sees the caption.
    if (Running()) {
        StopAtNextCheck();
        if (m_look.stopStartsPoll)
            StartLevelPoll();
        return;
    }
    const int count = PointCount();
    // ScanPoints must have been built for the band now set. Run is refused when the band changed
    // since the last Clear or does not fit.
    if (!spectrum::BandFits(count) || ScanPoints.Count() != count) {
        m_form.ShowMessage(ToQString(spectrum::BandRefusal(count)));
        return;
    }
    SetCaption(QStringLiteral("Stop"));
    if (m_form.m_monitorTab)
        m_form.m_monitorTab->StopRecording();

    const DetailPage &core = m_form.Core;
    const QString marker = MarkerMHz->text();
    // The marker text is parsed from its first seven characters. A blank start, a text that is no
    // number, or a marker within one step of the band's stop restarts the sweep at the band's
    // start. Otherwise the sweep goes on from the box's frequency.
    const auto markerKHz = KHzFromMHzText(marker.left(7).trimmed().toStdString());
    if (marker.left(3).trimmed().isEmpty() || !markerKHz || *markerKHz + ScanStepKHz >= core.BandStopKHz) {
        ShowMarkerFrequency(ToQString(MHzText(core.BandStartKHz)));
        SetBox(core.BandStartKHz);
    }
    // The level timer stays stopped for the whole sweep; finish starts it again.
    m_form.m_levelTimer->stop();
    ClearPressed = false;
    RunSweep();
}

void SpectrumTab::RunSweep()
{
    DetailPage &core = m_form.Core;
    const unsigned generation = m_form.Generation();
    const int n = ScanPoints.Count();
    SetLocks(true);
    // Every way out but the page's close lets the level poll run again.
    auto finish = [&] {
        StartLevelPoll();
        SetLocks(false);
    };
    auto notANumber = [&] {
        m_form.ShowMessage(QStringLiteral("'%1' is not a valid floating point value")
                               .arg(m_form.m_frequencyBox->text()));
        StopAtNextCheck();
        finish();
    };

    // In Halt mode, the first frequency measured is one step past the box's frequency.
    if (HaltButton->isChecked()) {
        const auto f = BoxKHz();
        if (!f)
            return notANumber();
        SetBox(*f + ScanStepKHz);
        ShowMarkerFrequency(m_form.m_frequencyBox->text());
        m_form.ShowTvChannel();
    }
    bool full = true;
    for (;;) {
        const std::int64_t started = platform::monotonicMs();
        m_look.showPlaceholder(m_look.placeholder);
        const auto f = BoxKHz();
        if (!f)
            return notANumber();
        if (*f <= core.BandStopKHz) {
            const int previous = std::clamp(ScanIndex, 0, n);
            const TracePoint oldMarker = ScanPoints.At(previous);
            const int index = spectrum::EntryOfKHz(*f, core.BandStartKHz, n);
            if (!Measure(*f, true))
                return SetLocks(false);
            // A forward jump of more than one entry counts the entries in between as changed as
            // well. Example: previous 10 and index 14 give first 11, so m_before copies entries 11
            // to 14 before Store overwrites them.
            const int first = index > previous + 1 ? previous + 1 : index;
            m_before.assign(ScanPoints.Points().begin() + first, ScanPoints.Points().begin() + index + 1);
            ScanPoints.Store(previous, index, core.MeasuredY);
            ScanIndex = index;
            ShowMarkerLevel();
            MoveMarkerTo(index);
            const bool touched = Image->TakeTouched();
            // The round redraws in full on the first round and whenever the image's TakeTouched
            // returns true; later rounds redraw only in part.
            DrawRound(m_before, first, index, oldMarker, full || touched);
            full = false;
            // A Stop click handled during the previous processEvents is noticed here, after this
            // round's measurement.
            if (!Running())
                return finish();
            if (HaltButton->isChecked()) {
                const ReceiverTable &t = core.table();
                const auto above = spectrum::AboveThreshold(m_look.k26, t.SquelchThresholdText, core.PageLevels,
                                                            t.CalibrationA(), t.CalibrationB());
                // An empty result from AboveThreshold means the threshold text did not convert.
                if (!above) {
                    m_form.ShowMessage(QStringLiteral("'%1' is not a valid integer value")
                                           .arg(ToQString(t.SquelchThresholdText)));
                    StopAtNextCheck();
                    return finish();
                }
                if (*above) {
                    // The receiver stays tuned to the carrier found.
                    StopAtNextCheck();
                    return finish();
                }
            }
            // The next round reads the box back, so a marker step made during processEvents
            // redirects the sweep.
            SetBox(*f + ScanStepKHz);
            ShowMarkerFrequency(m_form.m_frequencyBox->text());
            m_form.ShowTvChannel();
        } else {
            // Past the stop, Continuous starts over at the band's start. The other modes step the
            // box back to the last frequency in the band and end.
            DrawSquelchRow();
            if (ContinuousButton->isChecked()) {
                SetBox(core.BandStartKHz);
                ShowMarkerFrequency(m_form.m_frequencyBox->text());
                core.FrequencyText = m_form.m_frequencyBox->text().toStdString();
                core.table().FrequencyText = core.FrequencyText;
                EraseMarker();
                m_form.ShowTvChannel();
            } else {
                StopAtNextCheck();
                SetBox(*f - ScanStepKHz);
                core.FrequencyText = m_form.m_frequencyBox->text().toStdString();
                core.table().FrequencyText = core.FrequencyText;
                ShowMarkerFrequency(m_form.m_frequencyBox->text());
                finish();
                m_form.ShowTvChannel();
                return;
            }
        }
        // Only the time spent in rounds adds up; time while stopped is not counted.
        ElapsedMs += platform::monotonicMs() - started;
        SetTextIfChanged(ElapsedLabel, ToQString(spectrum::ElapsedText(ElapsedMs)));
        QCoreApplication::processEvents();
        // A closed page (or another opening) ends the sweep at once: no
        // further exchange, no timer on a hidden page.
        if (generation != m_form.Generation() || ProgramEnding)
            return SetLocks(false);
        if (ClearPressed) {
            // After an in-band round, stepping back one step returns the box to the frequency just
            // measured.
            if (const auto now = BoxKHz())
                SetBox(*now - ScanStepKHz);
            return finish();
        }
    }
}

// --- Peak and Next P -----------------------------------------------------------

void SpectrumTab::PeakClick()
{
    // Stops the poll and any sweep. With no entries, the poll simply restarts.
    m_form.m_levelTimer->stop();
    StopAtNextCheck();
    m_look.showPlaceholder(m_look.placeholder);
    if (ScanPoints.Count() < 1)
        return StartLevelPoll();
    const int best = ScanPoints.Peak(PeakLevel);
    const long f = spectrum::KHzOfEntry(best, m_form.Core.BandStartKHz);
    SetBox(f);
    ShowMarkerFrequency(m_form.m_frequencyBox->text());
    const TracePoint old = ScanPoints.At(ScanIndex);
    // The old marker is erased at its stored point before ScanIndex moves.
    DrawMarkerShape(Image->Buffer(), old.x, old.y, Qt::black);
    ScanIndex = best;
    MoveMarkerTo(best);
    DrawMarker();
    ShowMarkerLevel();
    Image->Show();
    // A page closed during the tune returns without restarting the poll.
    if (!Measure(f, false))
        return;
    StartLevelPoll();
}

void SpectrumTab::NextPeakClick()
{
    m_form.m_levelTimer->stop();
    StopAtNextCheck();
    m_look.showPlaceholder(m_look.placeholder);
    // When there is no next peak, only the poll restarts and nothing moves.
    const auto best = ScanPoints.NextPeak(PeakLevel);
    if (best) {
        const long f = spectrum::KHzOfEntry(*best, m_form.Core.BandStartKHz);
        SetBox(f);
        ShowMarkerFrequency(m_form.m_frequencyBox->text());
        const TracePoint old = ScanPoints.At(ScanIndex);
        DrawMarkerShape(Image->Buffer(), old.x, old.y, Qt::black);
        ScanIndex = *best;
        MoveMarkerTo(*best);
        m_form.DrawSquelchLine();
        DrawSpectrumTrace();
        DrawMarker();
        ShowMarkerLevel();
        if (!Measure(f, false))
            return;
    }
    StartLevelPoll();
}

void SpectrumTab::StepBoxOnly(bool up, int stepKHz)
{
    DetailPage &core = m_form.Core;
    // Moves the box one step, with SteppedFrequency's wrap at the band ends, and does not tune.
    // The frequency still counts as user-set, so the status gets bit 0 as in StepFrequency. A box
    // that is not a number leaves everything as it was.
    const auto next = SteppedFrequency(m_form.m_frequencyBox->text().toStdString(), stepKHz, up, core.BandStartKHz,
                                       core.BandStopKHz);
    if (!next)
        return;
    SetBox(*next);
    core.FrequencyText = m_form.m_frequencyBox->text().toStdString();
    core.table().FrequencyText = core.FrequencyText;
    core.UserFrequency = true;
    if (ReceiverTable::ValidSlot(core.DetailSlot)) {
        std::string &status = core.table().RxStatus[static_cast<size_t>(core.DetailSlot)];
        if (status == "0")
            status = "1";
        else if (status == "2")
            status = "3";
    }
    m_form.Guard([&] { m_form.ShowGroupChannel(); });
    m_form.ShowTvChannel();
}

// --- marker steps and drag --------------------------------------------------------

void SpectrumTab::MarkerStepClick(bool up)
{
    if (m_look.markerStepReadsStep)
        ReadScanStep();
    DetailPage &core = m_form.Core;
    const auto box = BoxKHz();
    if (!box) {
        m_form.ShowMessage(QStringLiteral("'%1' is not a valid floating point value").arg(m_form.m_frequencyBox->text()));
        return;
    }
    const long f = up ? *box + ScanStepKHz : *box - ScanStepKHz;
    m_look.showPlaceholder(m_look.placeholder);
    // Outside the band the step moves nothing; the band ends do not wrap here, but the TV channel
    // readout is still refreshed.
    if (up ? f <= core.BandStopKHz : f >= core.BandStartKHz) {
        EraseMarker();
        SetBox(f);
        core.FrequencyText = m_form.m_frequencyBox->text().toStdString();
        core.table().FrequencyText = core.FrequencyText;
        ShowMarkerFrequency(m_form.m_frequencyBox->text());
        ScanIndex = spectrum::EntryOfKHz(f, core.BandStartKHz, ScanPoints.Count());
        // While a sweep runs, the box change alone steers its next round, and no Measure is made
        // here.
        if (!Running()) {
            if (!Measure(f, false))
                return;
            DrawSpectrumTrace();
        }
        MoveMarkerTo(ScanIndex);
        DrawMarker();
        ShowMarkerLevel();
    }
    m_form.ShowTvChannel();
}

void SpectrumTab::ImageMouseDown(Qt::MouseButton button, int x, int y)
{
    // Only a left press inside the image starts a drag; the scan step is read again for it.
    if (button != Qt::LeftButton || !Image->rect().contains(x, y))
        return;
    ReadScanStep();
    Dragging = true;
}

void SpectrumTab::DragTo(int x)
{
    DetailPage &core = m_form.Core;
    EraseMarker();
    // The box gets the frequency under the pointer, while the marker snaps to that frequency's
    // entry.
    const long f = spectrum::KHzAtX(x, m_look.width, core.BandStartKHz, ScanPoints.Count());
    ScanIndex = spectrum::EntryOfKHz(f, core.BandStartKHz, ScanPoints.Count());
    MoveMarkerTo(ScanIndex);
    DrawMarker();
    ShowMarkerLevel();
    DrawSpectrumTrace();
    m_form.DrawSquelchLine();
    SetBox(f);
    ShowMarkerFrequency(m_form.m_frequencyBox->text());
}

void SpectrumTab::ImageMouseMove(Qt::MouseButton, int x, int y)
{
    Image->setCursor(Image->rect().contains(x, y) ? Qt::CrossCursor : Qt::ArrowCursor);
    if (Dragging)
        DragTo(x);
}

void SpectrumTab::ImageMouseUp(Qt::MouseButton button, int x, int y)
{
    // A release outside the image, or of another button, ends the drag with no final move, status
    // change or measurement.
    if (button == Qt::LeftButton && Dragging && Image->rect().contains(x, y)) {
        DragTo(x);
        DetailPage &core = m_form.Core;
        // The receiver now runs on a frequency of the user's.
        if (ReceiverTable::ValidSlot(core.DetailSlot)) {
            std::string &status = core.table().RxStatus[static_cast<size_t>(core.DetailSlot)];
            if (status == "0")
                status = "1";
            else if (status == "2")
                status = "3";
        }
        if (!Running()) {
            const auto f = BoxKHz();
            // A box that does not parse skips the measurement but still redraws. A page closed
            // during the tune returns at once, with Dragging cleared.
            if (f && !Measure(*f, false)) {
                Dragging = false;
                return;
            }
        }
        DrawSpectrumTrace();
        m_form.DrawSquelchLine();
        DrawMarker();
        ShowMarkerLevel();
        m_look.showPlaceholder(m_look.placeholder);
    }
    Dragging = false;
    m_form.ShowTvChannel();
}
