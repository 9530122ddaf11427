/*
 * Builds a detail page's RF monitor tab and runs its recording loop. RunClick stops the level
 * timer and the spectrum tab, then RunMonitor reads levels inside that click. Each reading becomes
 * one chart row per antenna, is stored in the trace and redrawn onto the chart image. Events are
 * processed after every sample, so Stop and Clear work by zeroing RunningFlag, and a change of the
 * page's generation ends the loop at once. SetLocks brackets the loop, disabling Run and the
 * page's other exchange controls.
 */
#include "netcontrol/pages/rfmonitor.h"

#include "netcontrol/pages/pageform.h"
#include "netcontrol/pages/spectrum.h"
#include "netcontrol/pages/spectrumtrace.h"
#include "netcontrol/program.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace {

// Trace A is drawn in aqua, K26 trace B in kInfoBk; erasing redraws both in black.
const QColor kAqua(0, 255, 255);
// The system's tooltip background colour.
const QColor kInfoBk(255, 255, 225);
constexpr int kSlowMs = 100;

QPolygon Polyline(const std::vector<rfmonitor::MonitorPoint> &points, int count)
{
    // There are count + 1 points, so a trace with SampleCount samples reads entries 0 through
    // SampleCount.
    QPolygon poly(count + 1);
    for (int i = 0; i <= count; ++i)
        poly.setPoint(i, points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y);
    return poly;
}

} // namespace

MonitorTab::MonitorTab(DetailPageForm &form, QWidget *tab, const MonitorLook &look)
    : QObject(tab)
    , MonitorPointsA(look.width, look.room)
    , MonitorPointsB(look.width, look.room)
    , m_form(form)
    , m_look(look)
{
    const int w = look.width;
    PaintBox = new ChartFrame(tab, QRect(4, 4, w + 8, 163), look.frame);
    Image = new ChartImage(tab, QSize(w, spectrum::ChartHeight));
    Image->move(8, 8);

    RunButton = MakeButton(tab, QStringLiteral("Run"), 4, 188, 60, 26);
    StopButton = MakeButton(tab, QStringLiteral("Stop"), 68, 188, 60, 26);
    ClearButton = MakeButton(tab, QStringLiteral("Clear"), 132, 188, 60, 26);
    FastButton = new QRadioButton(QStringLiteral("Fast"), tab);
    SlowButton = new QRadioButton(QStringLiteral("Slow"), tab);
    FastButton->setGeometry(204, 192, 60, 20);
    SlowButton->setGeometry(264, 192, 60, 20);
    FastButton->setChecked(true);

    auto readout = [&](int left, int top, int width) { return MakeReadout(tab, left, top, width); };
    // K26 gets one readout row per antenna; M4b gets one row plus the missed-read label. UvB and
    // DbmB therefore stay null on M4b, and MissedLabel stays null on K26.
    if (look.k26) {
        MakeCaption(tab, QStringLiteral("Ant.A"), 4, 222, 40);
        UvA = readout(48, 222, 90);
        DbmA = readout(142, 222, 100);
        MakeCaption(tab, QStringLiteral("Ant.B"), 4, 246, 40);
        UvB = readout(48, 246, 90);
        DbmB = readout(142, 246, 100);
        ElapsedLabel = readout(250, 222, 70);
    } else {
        UvA = readout(4, 222, 100);
        DbmA = readout(108, 222, 110);
        ElapsedLabel = readout(222, 222, 70);
        MissedLabel = new QLabel(tab);
        MissedLabel->setGeometry(4, 246, 300, 20);
    }
    ElapsedLabel->setText(QStringLiteral("00:00:00"));

    connect(RunButton, &QPushButton::clicked, this, [this] { m_form.Guard([&] { RunClick(); }); });
    connect(StopButton, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
}

void MonitorTab::SetLocks(bool running)
{
    if (running)
        m_form.ExchangeLoopStarted();
    else
        m_form.ExchangeLoopEnded();
    RunButton->setEnabled(!running);
    if (m_form.m_exchangeControls)
        m_form.m_exchangeControls(!running);
}

void MonitorTab::ClearClick()
{
    // Zeroing the flag also ends a running recording after its current sample, because the loop
    // tests it after processing events.
    RunningFlag = 0;
    MonitorPointsA.Clear();
    MonitorPointsB.Clear();
    UvA->setText(m_look.clearUv);
    DbmA->setText(m_look.clearDbm);
    if (UvB) {
        UvB->setText(m_look.clearUv);
        DbmB->setText(m_look.clearDbm);
    }
    Image->Blacken();
    ElapsedMs = 0;
    SampleCount = 0;
    MissedReads = 0;
    if (MissedLabel)
        MissedLabel->clear();
    ElapsedLabel->setText(QStringLiteral("00:00:00"));
    m_form.DrawSquelchLine();
}

void MonitorTab::RunClick()
{
    // The level poll stops so that its exchanges do not mix with the monitor's reads; RunMonitor
    // restarts it when the loop ends through the flag.
    m_form.m_levelTimer->stop();
    RunningFlag = 1;
    if (m_form.m_spectrumTab)
        m_form.m_spectrumTab->StopAtNextCheck();
    RunMonitor();
}

void MonitorTab::DrawTraces(bool erase)
{
    QPainter p(&Image->Buffer());
    p.setPen(erase ? QColor(Qt::black) : kAqua);
    // Erasing redraws the same polyline in black rather than clearing the image, so only the trace
    // pixels change.
    p.drawPolyline(Polyline(MonitorPointsA.Points(), SampleCount));
    if (m_look.k26) {
        p.setPen(erase ? QColor(Qt::black) : kInfoBk);
        p.drawPolyline(Polyline(MonitorPointsB.Points(), SampleCount));
    }
}

void MonitorTab::ShowReadout(QLabel *uv, QLabel *dbm, int y)
{
    dbm->setText(ToQString(spectrum::DbmText(y)));
    uv->setText(ToQString(spectrum::UvText(y)));
}

void MonitorTab::RunMonitor()
{
    DetailPage &core = m_form.Core;
    const unsigned generation = m_form.Generation();
    SetLocks(true);
    while (RunningFlag == 1) {
        const std::int64_t started = platform::monotonicMs();
        if (SlowButton->isChecked()) {
            // waited is taken right after started, so in Slow mode nearly the whole 100 ms is
            // slept before each read.
            const std::int64_t waited = platform::monotonicMs() - started;
            if (waited < kSlowMs)
                platform::sleepMs(static_cast<int>(kSlowMs - waited));
        }
        bool read = false;
        if (m_look.k26) {
            // K26 gets three tries per sample and closes the page as offline when all of them
            // fail. M4b gets one try, and a failure counts as a missed sample.
            for (int i = 0; i < 3 && !read; ++i)
                read = core.ReadLevels();
            if (!read) {
                // The receiver is gone: the page says so and closes.
                m_form.OfflineClose();
                RunningFlag = 0;
                return SetLocks(false);
            }
        } else {
            read = core.ReadLevels();
            if (!read)
                m_form.PaceWithoutLine();
        }
        if (read) {
            m_form.ShowLevelDisplay();
            ++SampleCount;
            const ReceiverTable &t = core.table();
            // Erase with the count raised: the entry beyond goes too.
            DrawTraces(true);
            // With width 320, the 321st sample raises the count to 321; it is clamped back to 320,
            // and Put is told to scroll.
            const bool scroll = SampleCount > m_look.width;
            if (scroll)
                SampleCount = m_look.width;
            if (m_look.k26) {
                const auto rows = rfmonitor::K26Rows(core.PageLevels, t.CalibrationA(), t.CalibrationB());
                MonitorPointsA.Put(SampleCount, rfmonitor::SampleRow(rows.a), scroll);
                MonitorPointsB.Put(SampleCount, rfmonitor::SampleRow(rows.b), scroll);
            } else {
                MonitorPointsA.Put(SampleCount, rfmonitor::SampleRow(rfmonitor::M4bRows(core.PageLevels, t.CalibrationA())),
                                   scroll);
            }
            DrawTraces(false);
            Image->Show();
            m_form.DrawSquelchLine();
            const auto &a = MonitorPointsA.Points()[static_cast<size_t>(SampleCount)];
            ShowReadout(UvA, DbmA, a.y);
            if (m_look.k26) {
                const auto &b = MonitorPointsB.Points()[static_cast<size_t>(SampleCount)];
                ShowReadout(UvB, DbmB, b.y);
            }
        } else {
            // No reply: nothing to draw; the sample is counted as missed.
            ++MissedReads;
            // Only M4b reaches this line, since K26 has already returned; MissedLabel exists only
            // on M4b.
            MissedLabel->setText(QStringLiteral("%1 level reads without a reply").arg(MissedReads));
        }
        ElapsedMs += platform::monotonicMs() - started;
        ElapsedLabel->setText(ToQString(spectrum::ElapsedText(ElapsedMs)));
        // The page may be closed or reopened during this call. A changed generation or
        // ProgramEnding then returns without restarting the level timer.
        QCoreApplication::processEvents();
        // A closed page (or another opening) ends the recording at once: no
        // further exchange, no timer on a hidden page.
        if (generation != m_form.Generation() || ProgramEnding)
            return SetLocks(false);
    }
    m_form.m_levelTimer->start();
    SetLocks(false);
}
