// KVT's run-mode loop polling 32 legacy receivers of the simulator program
// (115200 baud, paced, 3 ms turnaround) on a pseudo-terminal. Reports the
// status polls per second against the line-limited rate, the program's CPU
// while polling and while idle (RunMode 0), and its peak resident memory.
// The simulator is its own process, so the CPU figures are the program's.
//
//   bench_kvt_poll [seconds=10]
#include "legacy/line/legacymessages.h"
#include "legacy/line/module1.h"
#include "legacy/line/preferences.h"
#include "legacy/mainscreen/frmmain.h"
#include "legacy/mainscreen/runloop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {
// Parses the VmHWM line of /proc/self/status (the peak resident size in kB); std::stol skips the
// leading spaces and stops at " kB". Returns -1 when the line is absent.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double CpuSeconds()
{
    // std::clock counts this process's CPU time over all its threads, so the separate simulator
    // process is not included.
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Run {
    double seconds, cpu;
    long long exchanges;
};

Run RunLoopFor(int ms)
{
    // Clears any earlier EndProgram request first; otherwise RunLoop would return at once after
    // the previous run.
    kvt::ClearEndRequest();
    // The single-shot timer fires from inside RunLoop's event processing and ends it after ms
    // milliseconds.
    QTimer::singleShot(ms, [] { kvt::EndProgram(0); });
    // Exchanges are counted as the difference of the port's running counter across the loop.
    const long long before = kvt::module1().MSComm1->exchangeCount();
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    kvt::RunLoop();
    return {wall.elapsed() / 1000.0, CpuSeconds() - cpu0, kvt::module1().MSComm1->exchangeCount() - before};
}
} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, because the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    QApplication app(argc, argv);
    // At least 2 seconds of polling, whatever is asked for.
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

    const QString bankPath = dir.filePath("legacy32.bank");
    {
        QFile f(bankPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&f);
        for (int a = 1; a <= 32; ++a)
            out << QString("[receiver %1]\nfamily = legacy\nfirmware = 2.10\nname = RX%2\n\n")
                       .arg(a)
                       .arg(a, 3, 10, QChar('0'));
    }
    QProcess sim;
    // Merged channels let waitForReadyRead treat the simulator's first output on either stream as
    // its sign that it has started.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // The 3 ms turnaround given here is the 0.003 s in the line-limited formula below.
    sim.start(QDir(QCoreApplication::applicationDirPath()).filePath("kesta-sim"),
              {"--bank", bankPath, "--com-dir", dir.path(), "--port", "COM2", "--turnaround", "3", "--log", qEnvironmentVariable("KVT_BENCH_SIM_LOG", "/dev/null")});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }

    // Written before ReadPreferences, which loads them into the freshly reset module state.
    kvt::preferences().write("MSComm", "Retry", "0");
    kvt::preferences().write("MSComm", "Baudrate", "115200");
    kvt::ResetModule1();
    kvt::ReadPreferences();
    if (!kvt::ProbePorts())
        return 1;
    kvt::frmMain form;
    QElapsedTimer scan;
    scan.start();
    // Form_Load runs the start-up scan, so this timer measures discovery.
    form.Form_Load();
    form.show();
    std::printf("start-up scan: %d receivers in %.2f s\n", kvt::module1().ReceiverCount, scan.elapsed() / 1000.0);
    if (kvt::module1().ReceiverCount != 32)
        return 1;

    {
        // The exchange alone, no window: what the line and simulator allow.
        QElapsedTimer t;
        t.start();
        const double cpu0 = CpuSeconds();
        std::string reply;
        int n = 0;
        // 500 polls cycling over addresses 1 to 32 (n % 32 + 1).
        for (; n < 500; ++n)
            kvt::SendAndReceive(kvt::msg::StatusPoll(n % 32 + 1), kvt::msg::StatusReplyLength, reply,
                                kvt::msg::StatusTimeout, kvt::msg::StatusReplyFields());
        const double secs = t.elapsed() / 1000.0;
        std::printf("exchange alone (no window): %.1f polls/s, CPU %.1f %% of one core\n", n / secs,
                    100.0 * (CpuSeconds() - cpu0) / secs);
    }
    // Its result is discarded.
    RunLoopFor(1000); // warm up
    const Run poll = RunLoopFor(seconds * 1000);
    const double bytes = kvt::msg::StatusPoll(1).size() + kvt::msg::StatusReplyLength;
    // Line time per poll plus turnaround; were the poll and reply 20 bytes together, that would be
    // 20 x 10 / 115200 = 1.736 ms + 3 ms = 4.736 ms, about 211 polls/s.
    const double lineLimited = 1.0 / (bytes * 10.0 / 115200.0 + 0.003);
    const double rate = poll.exchanges / poll.seconds;
    std::printf("polling: %lld status polls in %.2f s = %.1f polls/s\n", poll.exchanges, poll.seconds, rate);
    std::printf("line-limited rate: %.0f bytes x 10 bits / 115200 + 3 ms = %.1f polls/s; reached %.1f %%\n", bytes,
                lineLimited, 100.0 * rate / lineLimited);
    std::printf("CPU while polling: %.1f %% of one core\n", 100.0 * poll.cpu / poll.seconds);

    // The same loop in idle mode measures the program's background CPU, and reports any exchanges
    // that still happen.
    kvt::module1().RunMode = kvt::RunIdle;
    const Run idle = RunLoopFor(seconds * 1000);
    std::printf("CPU with RunMode 0: %.2f %% of one core (%lld exchanges)\n", 100.0 * idle.cpu / idle.seconds,
                idle.exchanges);
    std::printf("peak resident memory: %.1f MB\n", PeakResidentKb() / 1024.0);

    sim.terminate();
    // Waits up to 3 s for the terminated simulator to exit.
    sim.waitForFinished(3000);
    return 0;
}
