// One whole status-poll exchange (SendCommand + ReadReply) against the
// simulator on a pseudo-terminal, with line-rate pacing on and off.
// Prints the median and spread per exchange and the overhead beyond the line
// time of the bytes and the simulator's turnaround.
#include "netcontrol/link/comlink.h"
#include "netcontrol/link/messages.h"

#include "platform/clock.h"
#include "sim/simulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Exchange times in microseconds at the median and the 10th and 90th percentiles, plus the count
// of replies that were not 12 bytes long.
struct Result {
    double medianUs, p10Us, p90Us;
    int failures;
};

Result run(bool pacing, int turnaroundUs, int repetitions)
{
    QTemporaryDir dir;
    ::setenv("KESTA_COM_DIR", dir.path().toLocal8Bit().constData(), 1);
    sim::Bank bank;
    bank.add(sim::makeReceiver(sim::Family::K26, 7, "1.20", "BENCH1"));
    sim::Simulator s(std::move(bank));
    s.setPacing(pacing);
    s.setTurnaroundUs(turnaroundUs);
    if (!s.start(dir.path().toStdString(), "COM5")) {
        std::fprintf(stderr, "simulator did not start\n");
        std::exit(1);
    }
    ComLink link;
    if (!link.OpenPort("COM5", ComLink::ScanTimeoutMs)) {
        std::fprintf(stderr, "port did not open\n");
        std::exit(1);
    }
    const std::string poll = msg::StatusPoll("07");
    std::vector<double> us;
    int failures = 0;
    // Twenty extra exchanges run first as warm-up and are timed but not kept.
    for (int i = 0; i < repetitions + 20; ++i) {
        const auto t0 = platform::monotonicUs();
        const std::string r = link.Exchange(poll);
        const auto t1 = platform::monotonicUs();
        // Warm-up exchanges count here too, so failures can exceed the number of kept samples.
        if (r.size() != 12)
            ++failures;
        if (i >= 20) // warm-up
            us.push_back(static_cast<double>(t1 - t0));
    }
    link.CloseComPort();
    s.stop();
    std::sort(us.begin(), us.end());
    // Takes the sample at or below the rank, for example q = 0.9 over 500 samples gives index
    // floor(0.9 × 499) = 449.
    auto at = [&](double q) { return us[static_cast<size_t>(q * (us.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9), failures};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument reads as 0 and is raised to 10.
    const int reps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    const int turnaroundUs = 3000;
    // Each byte costs 10 bits (start, 8 data, stop): 170 bits at 115200 baud come to about 1.476
    // ms.
    const double lineUs = 17 * 10 * 1e6 / 115200.0; // 5-byte poll + 12-byte reply
    std::printf("status-poll exchange, %d repetitions, simulator turnaround %.1f ms\n", reps, turnaroundUs / 1000.0);
    std::printf("line time of 17 bytes at 115200 baud: %.3f ms\n\n", lineUs / 1000.0);
    std::printf("%-12s %10s %10s %10s %14s %9s\n", "pacing", "median ms", "p10 ms", "p90 ms", "overhead ms", "failures");
    for (const bool pacing : {true, false}) {
        const Result r = run(pacing, turnaroundUs, reps);
        // Unpaced bytes cost no line time, so then only the turnaround is subtracted from the
        // median.
        const double floorUs = (pacing ? lineUs : 0.0) + turnaroundUs;
        std::printf("%-12s %10.3f %10.3f %10.3f %14.3f %9d\n", pacing ? "on" : "off", r.medianUs / 1000.0,
                    r.p10Us / 1000.0, r.p90Us / 1000.0, (r.medianUs - floorUs) / 1000.0, r.failures);
    }
    std::printf("\noverhead = median - (line time when paced) - turnaround\n");
    return 0;
}
