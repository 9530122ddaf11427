// A whole Tool > Upload from Lumorin's window into the simulator at 115200
// baud with line-rate pacing: the time against the floor the exchange
// cannot beat (the two fixed pauses, the line time of every byte and the
// receiver's turnaround per exchange), and the longest stretch in which the
// window processed no events while the download ran.
#include "eqtool/mainwindow.h"

#include "platform/clock.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Run {
    double totalMs = 0;
    double longestGapMs = 0;     // whole download
    double longestRecordGapMs = 0; // between the first record and the release
    bool complete = false;
};

Run uploadOnce(sim::Simulator &s)
{
    TForm1 form;
    form.show();
    form.OnReceiverAddress(12);
    form.model.bank[2].filterFc = 1000;
    form.model.bank[2].filterBw = 500;
    form.model.bank[2].filterGain = 6;

    bool finished = false;
    form.onDownloadFinished = [&] { finished = true; };
    s.clearLog();

    // A 1 ms timer: the gaps between its ticks are the window's
    // unresponsive stretches.
    std::vector<std::int64_t> ticks;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { ticks.push_back(platform::monotonicUs()); });
    probe.start();

    const std::int64_t t0 = platform::monotonicUs();
    form.uploadItems[11]->trigger();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const std::int64_t t1 = platform::monotonicUs();
    probe.stop();

    Run r;
    r.totalMs = (t1 - t0) / 1000.0;
    r.complete = form.statusText() == QStringLiteral("End of EQ Download.\n");
    std::int64_t connect = 0, firstRecord = 0, lastEcho = 0, release = 0;
    for (const auto &e : s.log()) {
        if (e.direction == sim::LogEntry::Direction::Out) {
            if (e.bytes.size() == 16)
                lastEcho = e.timeUs;
            continue;
        }
        if (e.bytes == "#12A1\r")
            connect = e.timeUs;
        if (e.bytes.size() == 16 && !firstRecord)
            firstRecord = e.timeUs;
        if (e.bytes == "#12A0\r")
            release = e.timeUs;
    }
    std::printf("  phases: to connect %.1f ms, connect to first record %.1f ms, records %.1f ms, last echo to "
                "release %.1f ms, release to the window's end %.1f ms\n",
                (connect - t0) / 1000.0, (firstRecord - connect) / 1000.0, (lastEcho - firstRecord) / 1000.0,
                (release - lastEcho) / 1000.0, (t1 - release) / 1000.0);
    // Where the time goes per record: the receiver's side (record in to echo
    // out) and the program's side (echo's last byte to the next record).
    {
        std::vector<double> rxSide, pcSide;
        const auto log = s.log();
        for (std::size_t i = 0; i + 1 < log.size(); ++i) {
            const auto &a = log[i];
            const auto &b = log[i + 1];
            if (a.bytes.size() != 16 || b.bytes.size() != 16)
                continue;
            if (a.direction == sim::LogEntry::Direction::In && b.direction == sim::LogEntry::Direction::Out)
                rxSide.push_back((b.timeUs - a.timeUs) / 1000.0);
            if (a.direction == sim::LogEntry::Direction::Out && b.direction == sim::LogEntry::Direction::In)
                pcSide.push_back((b.timeUs - a.timeUs) / 1000.0 - 32 * 10.0 * 1000.0 / 115200.0);
        }
        std::sort(rxSide.begin(), rxSide.end());
        std::sort(pcSide.begin(), pcSide.end());
        if (!rxSide.empty() && !pcSide.empty())
            std::printf("  per record: record CR to echo start median %.2f ms; echo start to next record CR, beyond "
                        "the line time of 32 bytes, median %.2f ms, 90th %.2f ms\n",
                        rxSide[rxSide.size() / 2], pcSide[pcSide.size() / 2], pcSide[pcSide.size() * 9 / 10]);
    }
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double gap = (ticks[i] - ticks[i - 1]) / 1000.0;
        r.longestGapMs = std::max(r.longestGapMs, gap);
        if (ticks[i - 1] >= firstRecord && ticks[i] <= release)
            r.longestRecordGapMs = std::max(r.longestRecordGapMs, gap);
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    ::setenv("KESTA_COM_DIR", dir.path().toLocal8Bit().constData(), 1);
    ::setenv("TMPDIR", dir.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    sim::Bank bank;
    bank.add(sim::makeReceiver(sim::Family::M4b, 12, "2.03", "BENCH1"));
    sim::Simulator s(std::move(bank));
    s.setPacing(true);
    s.setBaudRate(115200);
    const double turnaroundMs = s.turnaroundUs() / 1000.0;
    if (!s.start(dir.path().toStdString(), "COM3")) {
        std::fprintf(stderr, "simulator did not start: %s\n", s.error().c_str());
        return 1;
    }

    // The floor: 3 s + 1 s of pauses, 160 records of 16 bytes out and 16
    // back, connect and release of 6 bytes out and 4 back, each exchange
    // with one turnaround.
    const double byteMs = 10.0 * 1000.0 / 115200.0;
    const double floorMs = 3000 + 1000 + 160 * (32 * byteMs + turnaroundMs) + 2 * (10 * byteMs + turnaroundMs);
    std::printf("floor %.1f ms (turnaround %.1f ms, %.1f us a byte)\n", floorMs, turnaroundMs, byteMs * 1000);

    std::vector<double> totals;
    double worstGap = 0, worstRecordGap = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = uploadOnce(s);
        if (!r.complete) {
            std::fprintf(stderr, "run %d did not complete\n", i + 1);
            return 1;
        }
        totals.push_back(r.totalMs);
        worstGap = std::max(worstGap, r.longestGapMs);
        worstRecordGap = std::max(worstRecordGap, r.longestRecordGapMs);
        std::printf("run %d: %.1f ms (%+.2f %% of the floor), window: longest gap %.1f ms, during records %.1f ms\n",
                    i + 1, r.totalMs, 100.0 * (r.totalMs - floorMs) / floorMs, r.longestGapMs, r.longestRecordGapMs);
    }
    std::sort(totals.begin(), totals.end());
    const double median = totals[totals.size() / 2];
    std::printf("median %.1f ms: %+.2f %% of the floor (goal within 3 %%); window longest gap during records "
                "%.1f ms (goal under 50 ms), whole download %.1f ms\n",
                median, 100.0 * (median - floorMs) / floorMs, worstRecordGap, worstGap);
    s.stop();
    return 0;
}
