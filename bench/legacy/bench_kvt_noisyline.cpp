// How long a poll pass takes to find every receiver silent when the line is
// noisy throughout, and when one receiver keeps the line busy after each
// reply: 16 simulated legacy receivers (115200 baud, paced) in-process. A
// try lasts one status time-out at most, so a receiver goes offline after
// (Retry + 1) x 250 ms of noise; the pass is compared with that bound.
// Then two soaks: the receiver at 03 lets out one junk byte every 10 ms for
// 1.5 s after each reply, bytes that land right behind its neighbours'
// replies; then each reply of 03 is followed by a dense burst of
// interference (a byte every 1 ms for 30 ms) that lands inside the replies
// of the receivers polled next. Every neighbour must stay online for the
// whole of each soak.
//
//   bench_kvt_noisyline [retry=2] [soak seconds=180] [burst ms=30]
#include "legacy/line/legacymessages.h"
#include "legacy/line/module1.h"
#include "legacy/line/polling.h"
#include "legacy/line/scan.h"
#include "sim/bank.h"
#include "sim/simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const int retry = argc > 1 ? std::max(0, std::atoi(argv[1])) : 2;
    const int soakSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 180;
    const int burstMs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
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
    const int chatterOffline = offline;

    // The soaks, for minutes: single junk bytes behind the replies, then
    // bursts that land inside them.
    std::atomic<long long> frames {0}, hitInside {0};
    line.setLogCapacity(4 * Receivers);
    line.setLogSink([&frames, &hitInside](const sim::LogEntry &e) {
        if (e.direction == sim::LogEntry::Direction::In)
            ++frames;
        else if (e.note.find("burst byte inside") != std::string::npos)
            ++hitInside;
    });
    const auto soak = [&](const sim::Fault &fault, const char *what) {
        line.clearFaults();
        for (int i = 0; i < Receivers; ++i)
            m.ReceiverTable[static_cast<std::size_t>(i)].Online = true;
        line.addFault(fault);
        frames = 0;
        hitInside = 0;
        long long passes = 0, polls = 0;
        int soakOffline = 0;
        kvt::PollHooks hooks;
        hooks.wentOffline = [&](int i) {
            ++soakOffline;
            std::printf("  receiver %02d went offline after %.1f s\n",
                        m.ReceiverTable[static_cast<std::size_t>(i)].Address, t.elapsed() / 1000.0);
        };
        t.restart();
        while (t.elapsed() < soakSeconds * 1000LL) {
            for (int i = 0; i < Receivers; ++i)
                polls += m.ReceiverTable[static_cast<std::size_t>(i)].Online;
            kvt::PollAllReceivers(hooks);
            ++passes;
        }
        // Every frame beyond one a poll is a try the junk cost.
        std::printf("%s: %lld passes in %.0f s, %lld polls, %lld replies hit inside, %lld tries more, %d went "
                    "offline\n",
                    what, passes, t.elapsed() / 1000.0, polls, hitInside.load(), frames.load() - polls,
                    soakOffline);
        std::fflush(stdout);
        return soakOffline;
    };
    const int dribbleOffline =
        soak(sim::Fault::dribble(3, 1500, 10, "N"), "dribbling receiver at 03 (a byte every 10 ms for 1.5 s after each reply)");
    const std::string burstWhat =
        "bursts after each reply of 03 (a byte every 1 ms for " + std::to_string(burstMs) + " ms)";
    const int burstOffline = soak(sim::Fault::burst(3, burstMs, 1, "N"), burstWhat.c_str());
    line.setLogSink({});
    line.stop();
    return chatterOffline > 0 || dribbleOffline > 0 || burstOffline > 0 ? 2 : 0;
}
