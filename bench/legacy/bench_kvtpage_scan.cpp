// KVT's spectrum sweep over the largest band the page accepts (32 767 steps),
// against a simulated receiver paced at the line rate on a pseudo-terminal.
// Each point is what the page's step does: one scan step exchange, the
// meters' numbers, the whole trace redrawn into the chart's back buffer.
//
// Reports the time per point against the line-limited time (the bytes of
// command and reply at the line rate plus the receiver's turnaround), and
// the cost of the redraw at the last point, when every point of the band is
// on the chart.
//
//   bench_kvtpage_scan [points=400]
#include "legacy/line/hexcodes.h"
#include "legacy/line/legacymessages.h"
#include "legacy/line/leveltable.h"
#include "legacy/line/module1.h"
#include "legacy/page/moduleline.h"
#include "legacy/page/pagenumbers.h"
#include "legacy/page/pagesteps.h"
#include "legacy/page/tracedraw.h"
#include "sim/bank.h"
#include "sim/simulator.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace kvtpage;
using Clock = std::chrono::steady_clock;

namespace {
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The chart's inner size in pixels.
constexpr int kChartWidth = 392, kChartHeight = 164;
} // namespace

int main(int argc, char **argv)
{
    const long points = argc > 1 ? std::max(1L, std::atol(argv[1])) : 400;
    const long steps = kMaxBandSteps;
    const double start = 470.0;
    char bank[512];
    std::snprintf(bank, sizeof bank,
                  "[air]\ncarrier = 1200.000 0x70 0x68\n[receiver 07]\nfamily = legacy\nfirmware = 2.10\n"
                  "name = BENCH\nband = %.3f %.3f\nplan = 8 12 470.125 1875 250\n",
                  start, start + steps * 0.025);
    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    sim::Simulator simulator(sim::Bank::fromText(bank));
    if (!simulator.start(dir.path().toStdString(), "COM3")) {
        std::fprintf(stderr, "simulator: %s\n", simulator.error().c_str());
        return 1;
    }
    kvt::ResetModule1();
    kvt::Module1 &m = kvt::module1();
    m.LevelTable = kvt::BuildLevelTable();
    m.MSComm1->setCommPort(3);
    if (!m.MSComm1->open()) {
        std::fprintf(stderr, "cannot open the line\n");
        return 1;
    }

    kvt::ReceiverRecord record;
    record.Address = 7;
    record.Name = "BENCH ";
    record.BandSteps = static_cast<int>(steps);
    std::string addrHex = "07";
    ModuleLine line;
    PageExchanges exchanges(line, record, addrHex);
    int runMode = kSpectrum;
    PageSteps page(exchanges, record, [&m](int i) { return m.LevelTable[static_cast<size_t>(std::clamp(i, 0, 255))]; },
                   runMode);
    SpectrumSweep sweep(steps, kChartWidth);
    // A band already swept once: every point holds a level, as at the end
    // of the first pass.
    std::mt19937 rng(3);
    for (auto &t : sweep.Trace)
        t = static_cast<std::int16_t>(1 + rng() % 60);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kChartWidth) * kChartHeight);
    PixelBuffer chart {pixels.data(), kChartWidth, kChartHeight, kChartWidth};
    const int bottom = kChartHeight - 1, height = kChartHeight - 7;

    // The last `points` points of the band, the last one included.
    sweep.ScanIndex = steps - points + 1;
    std::optional<PageSteps::Silent> silent;
    double drawMs = 0;
    const auto t0 = Clock::now();
    for (long i = 0; i < points; ++i) {
        if (!page.ScanFreq(sweep, start, SweepMode::Continuous, 0, silent)) {
            std::fprintf(stderr, "no answer at point %ld\n", sweep.ScanIndex);
            return 1;
        }
        const auto d0 = Clock::now();
        std::fill(pixels.begin(), pixels.end(), 0u);
        DrawTrace(chart, sweep, bottom, height, 0xFF00FF00u);
        drawMs += msSince(d0);
    }
    const double perPoint = msSince(t0) / static_cast<double>(points);

    // The exchange alone, without the page: what the line itself costs.
    const auto e0 = Clock::now();
    for (long i = 0; i < points; ++i) {
        std::string reply;
        const int code = kvt::HexToDec(ComputeNA(start + static_cast<double>(i) * 0.025));
        kvt::SendAndReceive(*kvt::msg::ScanStepCommand(kvt::HexToDec(addrHex), code), 12, reply, 250);
    }
    const double exchangeMs = msSince(e0) / static_cast<double>(points);

    // The redraw at the last point, alone and many times.
    const int reps = 200;
    const auto r0 = Clock::now();
    for (int k = 0; k < reps; ++k) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        DrawTrace(chart, sweep, bottom, height, 0xFF00FF00u);
    }
    const double lastDraw = msSince(r0) / reps;

    // "#07Ecccc" CR out, "$07" + 8 digits + CR back, 10 bits a byte.
    const double byteMs = 10.0 * 1000.0 / simulator.baudRate();
    const double lineMs = (9 + 12) * byteMs + static_cast<double>(simulator.turnaroundUs()) / 1000.0;
    std::printf("band: %ld steps (%ld points), chart %dx%d px, %ld points swept\n", steps, steps + 1, kChartWidth,
                kChartHeight, points);
    std::printf("time per point:        %.3f ms\n", perPoint);
    std::printf("line-limited time:     %.3f ms (21 bytes at %d baud + %.1f ms turnaround)\n", lineMs,
                simulator.baudRate(), static_cast<double>(simulator.turnaroundUs()) / 1000.0);
    std::printf("over the line limit:   %+.1f %% (goal: within 10 %%)\n", (perPoint / lineMs - 1.0) * 100.0);
    std::printf("exchange alone:        %.3f ms per point (the page adds %.3f ms)\n", exchangeMs,
                perPoint - exchangeMs);
    std::printf("redraw during sweep:   %.3f ms per point\n", drawMs / static_cast<double>(points));
    std::printf("redraw at last point:  %.3f ms (goal: under 0.5 ms)\n", lastDraw);
    return 0;
}
