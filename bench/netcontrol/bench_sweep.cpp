// The spectrum sweep of a K26 detail page.
//
// 1. A sweep of the 798.000 .. 822.000 MHz band (960 points, 961 rounds) at
//    25 kHz against the simulator, paced at 115200 baud with a 3 ms
//    turnaround: time per point against the line-limited time of its two
//    exchanges (the bytes at the line rate plus the two turnarounds).
// 2. The drawing of a round on a band of 8099 points (the most the trace
//    holds), without the line: the cost of the last points as drawn (only
//    the changed segments) and as a full erase and redraw of the trace
//    would cost, and the whole sweep's drawing against its line time.
//
//   bench_sweep
//
// Runs headless (offscreen).
#include "netcontrol/link/comlink.h"
#include "netcontrol/link/receivertable.h"
#include "netcontrol/pages/k26page.h"
#include "netcontrol/program.h"
#include "netcontrol/widgets/pagemessage.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTurnaroundUs = 3000;

sim::Receiver BandReceiver(int steps)
{
    sim::Receiver rx = sim::makeReceiver(sim::Family::K26, 7, "1.20", "BENCH ");
    rx.bandStart = sim::codeOfMHz(798.000);
    rx.bandSteps = steps;
    sim::makePlan(rx, 1, 1, rx.bandStart, 1, 1);
    rx.frequency = rx.bandStart;
    rx.txFrequency = 0;
    return rx;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A message (a reply lost on a loaded machine) is counted, not waited on;
    // BENCH_SWEEP_LOG=1 prints the line's last frames with it.
    int messages = 0;
    sim::Simulator *logOf = nullptr;
    pagemessage::SetSink([&](const QString &t) {
        ++messages;
        std::printf("message: %s\n", t.toUtf8().constData());
        if (logOf && std::getenv("BENCH_SWEEP_LOG")) {
            const auto log = logOf->log();
            for (size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i)
                std::printf("  %s\n", sim::formatLogEntry(log[i]).c_str());
        }
    });
    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());

    // --- 1. the sweep on the line ------------------------------------------
    sim::Bank bank;
    bank.add(BandReceiver(960));
    for (double mhz : {799.0, 803.5, 810.0, 815.25, 821.0})
        bank.air.carriers.push_back({sim::codeOfMHz(mhz), 0x60, 0x58});
    sim::Simulator simulator(std::move(bank));
    simulator.setTurnaroundUs(kTurnaroundUs);
    logOf = &simulator;
    if (!simulator.start(dir.path().toStdString(), "COM3")) {
        std::fprintf(stderr, "simulator: %s\n", simulator.error().c_str());
        return 1;
    }
    ComLink link;
    ReceiverTable table(link);
    if (!link.OpenPort("COM3", ComLink::ReopenTimeoutMs)) {
        std::fprintf(stderr, "COM3 does not open\n");
        return 1;
    }
    table.RxAddress[1] = "07";
    table.RxModel[1] = "K26";
    table.ReceiverCount = 1;
    table.SelectedIndex = 1;
    table.SelectedAddress = "07";
    TForm3 form(link, table);
    if (!form.OpenDetailPageK26(1)) {
        std::fprintf(stderr, "the page did not open\n");
        return 1;
    }
    form.Timer2->stop();
    QCoreApplication::processEvents();

    // "#07K7CB0\r" + "$07\r", "%07N\r" + 12-byte reply.
    const double byteUs = 10.0 * 1e6 / simulator.baudRate();
    const double lineUs = (9 + 4 + 5 + 12) * byteUs + 2 * kTurnaroundUs;
    simulator.clearLog();
    QElapsedTimer clock;
    clock.start();
    form.BitBtn18Click();
    const double sweepUs = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
    const double perPointUs = sweepUs / 961.0;
    std::printf("sweep 961 points: %.0f ms, %.3f ms a point; line-limited %.3f ms a point: %+.1f %%\n",
                sweepUs / 1000, perPointUs / 1000, lineUs / 1000, 100.0 * (perPointUs - lineUs) / lineUs);
    // From the simulator's log: how long after a reply's last byte was on
    // the line the program's next command came (the program's own share:
    // reading, the round's display, writing), and how late the simulator
    // itself answered beyond its turnaround (its thread's wake-ups).
    {
        const auto log = simulator.log();
        double programUs = 0, simLateUs = 0, roundUs = 0;
        int gaps = 0, answers = 0, rounds = 0;
        for (size_t i = 1; i < log.size(); ++i) {
            const auto &prev = log[i - 1];
            const auto &e = log[i];
            if (prev.direction == sim::LogEntry::Direction::Out && e.direction == sim::LogEntry::Direction::In) {
                const double gap = e.timeUs - (prev.timeUs + static_cast<double>(prev.bytes.size()) * byteUs);
                // After a level reply the round's display comes before the next tune.
                if (prev.bytes.size() == 12) {
                    roundUs += gap;
                    ++rounds;
                } else {
                    programUs += gap;
                    ++gaps;
                }
            } else if (prev.direction == sim::LogEntry::Direction::In
                       && e.direction == sim::LogEntry::Direction::Out) {
                simLateUs += e.timeUs - (prev.timeUs + static_cast<double>(prev.bytes.size()) * byteUs
                                         + kTurnaroundUs);
                ++answers;
            }
        }
        std::printf("  from a reply's last byte to the next command: %.3f ms after a tune (the link alone), "
                    "%.3f ms after a level read (the link and the round's display); the simulator answered "
                    "%.3f ms late on average\n",
                    gaps ? programUs / gaps / 1000 : 0.0, rounds ? roundUs / rounds / 1000 : 0.0,
                    answers ? simLateUs / answers / 1000 : 0.0);
    }

    // The same sweep without pacing or turnaround: what the program and the
    // pseudo-terminal cost beyond the line.
    simulator.setPacing(false);
    simulator.setTurnaroundUs(1000);
    if (!form.isVisible() && !form.OpenDetailPageK26(1))
        return 1;
    form.Timer2->stop();
    form.BitBtn20Click();
    clock.restart();
    form.BitBtn18Click();
    const double bareUs = static_cast<double>(clock.nsecsElapsed()) / 1000.0 / 961.0;
    std::printf("same sweep unpaced, 1 ms turnaround: %.3f ms a point (2 ms of it the turnarounds)\n", bareUs / 1000);
    form.close();
    link.CloseComPort();
    logOf = nullptr;
    simulator.stop();

    // --- 2. drawing on an 8099-point band -----------------------------------
    constexpr int points = 8099;
    TForm3 big(link, table);
    big.show();
    big.Core.BandStartKHz = 798000;
    big.Core.BandStopKHz = 798000 + 25L * points;
    SpectrumTab &tab = *big.Spectrum;
    tab.ClearClick();
    tab.ScanIndex = 0;
    QCoreApplication::processEvents();

    double paintUs = 0; // the repaint of the changed part, within the rounds
    auto round = [&](int i, bool full) {
        const int previous = tab.ScanIndex;
        const spectrum::TracePoint oldMarker = tab.ScanPoints.At(previous);
        std::vector<spectrum::TracePoint> before(tab.ScanPoints.Points().begin() + i,
                                                 tab.ScanPoints.Points().begin() + i + 1);
        tab.ScanPoints.Store(previous, i, 20 + (i * 37) % 130);
        tab.ScanIndex = i;
        tab.MarkerX = tab.ScanPoints.At(i).x;
        big.Core.MeasuredY = tab.ScanPoints.At(i).y;
        tab.DrawRound(before, i, i, oldMarker, full);
        QElapsedTimer paint;
        paint.start();
        QCoreApplication::processEvents();
        paintUs += static_cast<double>(paint.nsecsElapsed()) / 1000.0;
    };
    QElapsedTimer total;
    total.start();
    double lastUs = 0;
    for (int i = 1; i <= points; ++i) {
        QElapsedTimer t;
        t.start();
        round(i, i == 1);
        if (i > points - 100)
            lastUs += static_cast<double>(t.nsecsElapsed()) / 1000.0;
    }
    const double drawUs = static_cast<double>(total.nsecsElapsed()) / 1000.0;
    const double allPaintUs = paintUs;
    lastUs /= 100;

    // The same last points with the whole trace erased and drawn each time.
    double fullUs = 0;
    tab.ScanIndex = points - 100;
    for (int i = points - 99; i <= points; ++i) {
        QElapsedTimer t;
        t.start();
        round(i, true);
        fullUs += static_cast<double>(t.nsecsElapsed()) / 1000.0;
    }
    fullUs /= 100;
    std::printf("drawing, 8099-point band: %.3f ms a point at the end (full redraw: %.3f ms); "
                "whole sweep %.0f ms = %.2f %% of its %.0f ms on the line\n",
                lastUs / 1000, fullUs / 1000, drawUs / 1000, 100.0 * drawUs / (points * lineUs),
                points * lineUs / 1000);
    std::printf("  of which the repaint of the window (event processing): %.0f ms, %.3f ms a point\n",
                allPaintUs / 1000, allPaintUs / points / 1000);
    std::printf("messages: %d\n", messages);
    return 0;
}
