// A settings-file load of a full line: 64 receivers (K26 and M4b in turn),
// 8 of them switched off, against the simulator paced at 115200 baud with a
// 3 ms turnaround. Measures the whole load (the check against the receivers
// and the lines sent) and the same load with every receiver answering, and
// counts the frames sent to the silent receivers: one each, the first query
// of the check, is all they should cost.
//
//   bench_load [silent=8]
#include "netcontrol/files/settingsfile.h"
#include "netcontrol/link/comlink.h"
#include "netcontrol/link/receivertable.h"
#include "sim/simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kReceivers = 64;

std::string AddressText(int a)
{
    return {static_cast<char>('0' + a / 10), static_cast<char>('0' + a % 10)};
}

struct Run {
    double seconds = 0;
    settingsfile::LoadResult result;
    bool refused = false;
};

Run Load(ComLink &link, ReceiverTable &table, const std::vector<settingsfile::Line> &lines)
{
    Run out;
    QElapsedTimer clock;
    clock.start();
    const settingsfile::LoadCheck check = settingsfile::CheckAgainstReceivers(link, table, lines);
    out.refused = !check.ok();
    if (!out.refused)
        out.result = settingsfile::ApplySettings(link, table, lines, nullptr, check.unanswered);
    out.seconds = clock.elapsed() / 1000.0;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int silent = argc > 1 ? std::clamp(std::atoi(argv[1]), 0, kReceivers) : 8;

    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    sim::Bank bank;
    for (int a = 1; a <= kReceivers; ++a) {
        const bool k26 = a % 2 == 1;
        bank.add(sim::makeReceiver(k26 ? sim::Family::K26 : sim::Family::M4b, a, k26 ? "1.20" : "2.03",
                                   "RX" + AddressText(a) + "  "));
    }
    sim::Simulator simulator(std::move(bank));
    simulator.setTurnaroundMs(3);
    if (!simulator.start(dir.path().toStdString(), "COM3")) {
        std::fprintf(stderr, "simulator: %s\n", simulator.error().c_str());
        return 1;
    }
    ComLink link;
    ReceiverTable table(link);
    if (!link.OpenPort("COM3", ComLink::ScanTimeoutMs)) {
        std::fprintf(stderr, "cannot open the simulated port\n");
        return 1;
    }
    // The table as discovery leaves it.
    for (int a = 1; a <= kReceivers; ++a) {
        const auto s = static_cast<size_t>(a);
        table.RxAddress[s] = AddressText(a);
        table.RxModel[s] = a % 2 == 1 ? "K26" : "M4b";
        table.ReceiverCount = a;
        table.ReadName(a);
        table.ReadVersionStatus(a);
        table.ReadFrequency(a);
        table.ReadGroupChannel(a);
    }
    const settingsfile::SaveResult saved = settingsfile::CollectSettings(link, table);
    if (!saved.complete()) {
        std::fprintf(stderr, "save: %s", settingsfile::ProblemText(saved.problems).c_str());
        return 1;
    }

    const Run all = Load(link, table, saved.lines);
    std::printf("all %d answering: %.2f s (%.1f ms a receiver)\n", kReceivers, all.seconds,
                all.seconds * 1000 / kReceivers);

    // Every eighth receiver switched off, starting with the fourth.
    std::vector<std::string> off;
    for (int i = 0, a = 4; i < silent; ++i, a = (a + 8 - 1) % kReceivers + 1) {
        simulator.addFault(sim::Fault::silent(a));
        off.push_back(AddressText(a));
    }
    simulator.clearLog();
    const Run some = Load(link, table, saved.lines);
    int framesToSilent = 0;
    for (const sim::LogEntry &e : simulator.log())
        if (e.direction == sim::LogEntry::Direction::In && e.bytes.size() >= 3
            && std::find(off.begin(), off.end(), e.bytes.substr(1, 2)) != off.end())
            ++framesToSilent;
    std::printf("%d switched off: %.2f s (%.2f s more, %.0f ms a silent receiver); %zu named, %d frames sent to them\n",
                silent, some.seconds, some.seconds - all.seconds,
                silent ? (some.seconds - all.seconds) * 1000 / silent : 0.0, some.result.unanswered.size(),
                framesToSilent);
    link.CloseComPort();
    simulator.stop();
    return all.refused || some.refused ? 1 : 0;
}
