// Kvt2Net's main screen polling a full bank: 64 receivers (32 K26, 32 M4b)
// in the simulator program, paced at the line rate, on a pseudo-terminal.
// Measures the time of one polling round (from one status poll of slot 1 to
// the next), the program's CPU time per round and its peak resident memory.
// The simulator runs as its own process, so the CPU time is the program's.
//
//   bench_kvt2net_poll [rounds=20]
//
// Runs headless (offscreen); the simulator program is taken from beside it.
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/link/comlink.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {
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
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;

    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());

    // 64 receivers, the families alternating.
    const QString bankPath = dir.filePath("bank64.bank");
    {
        QFile f(bankPath);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(bankPath));
            return 1;
        }
        QTextStream out(&f);
        for (int a = 1; a <= 64; ++a) {
            const bool k26 = a % 2 == 1;
            out << QString("[receiver %1]\n").arg(a, 2, 10, QChar('0'));
            out << "family = " << (k26 ? "K26" : "M4b") << "\n";
            out << "firmware = " << (k26 ? "1.20" : "2.03") << "\n";
            out << QString("name = RX%1\n\n").arg(a, 3, 10, QChar('0'));
        }
    }

    const QString simProgram = QDir(QCoreApplication::applicationDirPath()).filePath("kesta-sim");
    const QString logPath = dir.filePath("sim.log");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(simProgram, {"--bank", bankPath, "--com-dir", dir.path(), "--port", "COM3", "--log", logPath});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "simulator did not start: %s\n", qPrintable(simProgram));
        return 1;
    }
    std::printf("%s", sim.readAll().constData());

    Dialogs().message = [](const QString &t) { std::fprintf(stderr, "message: %s\n", qPrintable(t)); };
    Form4 = new TForm4();
    Form1 = new TForm1();
    QElapsedTimer clock;
    clock.start();
    Form1->FormCreate();
    Form1->show();
    std::printf("discovery: %d receivers in %.2f s\n", Table().ReceiverCount, clock.elapsed() / 1000.0);
    if (Table().ReceiverCount != 64)
        return 1;

    // Warm up for two rounds, then measure.
    const double cadence = 22 * 0.070;
    auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(int(2 * cadence * 1000));

    QFile::resize(logPath, 0);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(int((rounds + 1.5) * cadence * 1000));
    const double cpu = CpuSeconds() - cpu0;
    const double seconds = wall.elapsed() / 1000.0;
    Form1->Timer1->stop();

    // Round times from the simulator's log: the status polls of slot 1.
    std::vector<double> starts;
    {
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly)) {
            while (!log.atEnd()) {
                const QString l = QString::fromLatin1(log.readLine());
                if (l.contains("<- %01N"))
                    starts.push_back(l.trimmed().section(' ', 0, 0).toDouble());
            }
        }
    }
    std::vector<double> periods;
    for (size_t i = 1; i < starts.size(); ++i)
        periods.push_back(starts[i] - starts[i - 1]);
    if (periods.empty()) {
        std::fprintf(stderr, "no rounds seen in the simulator log\n");
        return 1;
    }
    std::sort(periods.begin(), periods.end());
    double sum = 0;
    for (double p : periods)
        sum += p;
    const double mean = sum / periods.size();
    const double perRoundCpu = cpu / (seconds / mean);

    std::printf("rounds measured: %zu\n", periods.size());
    std::printf("round time: mean %.3f s, min %.3f s, max %.3f s (cadence %.3f s, %+.1f %%)\n", mean,
                periods.front(), periods.back(), cadence, (mean / cadence - 1) * 100);
    std::printf("CPU: %.1f ms per round, %.2f %% of one core while polling\n", perRoundCpu * 1000,
                cpu / seconds * 100);
    std::printf("peak resident memory: %.1f MB\n", PeakResidentKb() / 1024.0);

    Link().CloseComPort();
    delete Form1;
    delete Form4;
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
