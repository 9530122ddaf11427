// How long a poll pass takes to find every receiver silent when the line is
// noisy throughout, and when one receiver keeps the line busy after each
// reply: 16 simulated legacy receivers (115200 baud, paced) in-process. A
// try lasts one status time-out at most, so a receiver goes offline after
// (Retry + 1) x 250 ms of noise; the pass is compared with that bound.
//
//   bench_kvt_noisyline [retry=2]
#include "legacy/line/legacymessages.h"
#include "legacy/line/module1.h"
#include "legacy/line/polling.h"
#include "legacy/line/scan.h"
#include "sim/bank.h"
#include "sim/simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int retry = argc > 1 ? std::max(0, std::atoi(argv[1])) : 2;
    constexpr int Receivers = 16;
    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    sim::Bank bank;
    for (int a = 1; a <= Receivers; ++a)
        bank.add(sim::makeReceiver(sim::Family::Legacy, a, "2.10", "RX" + std::to_string(a)));
    sim::Simulator line(std::move(bank));
    if (!line.start(dir.path().toStdString(), "COM3")) {
        std::fprintf(stderr, "simulator: %s\n", line.error().c_str());
        return 1;
    }
    kvt::ResetModule1();
    kvt::Module1 &m = kvt::module1();
    m.PanelCount = kvt::MaxPanels;
    m.ReceiverTable.assign(kvt::MaxPanels, kvt::ReceiverRecord {});
    m.CommPort = 3;
    m.PortAvailable[3] = true;
    m.Retry = 0;
    kvt::ScanHooks scan;
    int last = 0;
    scan.progress = [&](int a) { last = a; };
    scan.skipRequested = [&] { return last >= Receivers; };
    if (!kvt::AutoDetectReceivers(scan) || m.ReceiverCount != Receivers) {
        std::fprintf(stderr, "the scan found %d receivers\n", m.ReceiverCount);
        return 1;
    }
    m.Retry = retry;
    const double bound = (retry + 1) * kvt::msg::StatusTimeout / 1000.0;

    line.setNoise(true);
    kvt::PollHooks poll;
    int offline = 0;
    poll.wentOffline = [&](int) { ++offline; };
    QElapsedTimer t;
    t.start();
    kvt::PollAllReceivers(poll);
    const double noisy = t.elapsed() / 1000.0;
    std::printf("noisy line: %d of %d receivers offline after one pass of %.2f s; %.3f s each (bound %.3f s, "
                "Retry %d)\n",
                offline, Receivers, noisy, noisy / Receivers, bound, retry);

    // One receiver chatters for 600 ms after each reply; the others must
    // stay online, each pass costing the chatter.
    line.setNoise(false);
    for (int i = 0; i < Receivers; ++i)
        m.ReceiverTable[static_cast<std::size_t>(i)].Online = true;
    line.addFault(sim::Fault::chatter(1, 600, "N"));
    offline = 0;
    t.restart();
    constexpr int Passes = 5;
    for (int pass = 0; pass < Passes; ++pass)
        kvt::PollAllReceivers(poll);
    std::printf("chattering receiver at 01: %d of %d receivers went offline in %d passes of %.2f s each\n", offline,
                Receivers, Passes, t.elapsed() / 1000.0 / Passes);
    line.stop();
    return offline > 0 ? 2 : 0;
}
