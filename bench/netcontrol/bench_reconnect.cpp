// Kvt2Net's memory over many Receiver > Reconnect: the main screen against
// the demo bank in the simulator program (its own process, so its frame log
// is not counted), Reconnect after Reconnect with the main poll running for
// a moment between them, as a user would. Prints the resident memory, the
// heap in use and the objects the main window holds after each Reconnect,
// and the growth per Reconnect over the second half of the run, where the
// caches that fill once have filled. A flat line is the goal: what a
// Reconnect builds, the next one replaces.
//
//   bench_reconnect [reconnects=50] [skip-after=22] [poll-ms=300] [bank]
//
// skip-after: SKIP is clicked once the scan has passed that address (the
// demo bank's highest is 22), so a Reconnect costs a few seconds instead of
// the 64 x 0.3 s of a scan that asks every silent address; 0 asks all 64.
// Runs headless (offscreen); the simulator program is taken from beside it.
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/link/comlink.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
long StatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string k = key;
    while (std::getline(status, line))
        if (line.rfind(k, 0) == 0)
            return std::stol(line.substr(k.size()));
    return -1;
}

struct Sample {
    double rssMb;
    double heapMb;
    qsizetype objects;
    qsizetype widgets;
};

Sample Measure()
{
    // Freed memory goes back to the system where it can, so the resident
    // figure shows what is still held rather than what the allocator kept.
    malloc_trim(0);
    const struct mallinfo2 mi = mallinfo2();
    return {StatusKb("VmRSS:") / 1024.0, mi.uordblks / (1024.0 * 1024.0),
            Form1->findChildren<QObject *>().size(), QApplication::allWidgets().size()};
}

void RunFor(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Growth per Reconnect by least squares over the samples given.
double Slope(const std::vector<double> &y, size_t from)
{
    const size_t n = y.size() - from;
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = from; i < y.size(); ++i) {
        const double x = double(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so every time the scan's progress form is
    // shown; nothing else is dropped.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("does not support raise()")))
            previous(type, context, text);
    });
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int reconnects = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50;
    const int skipAfter = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 64) : 22;
    const int pollMs = argc > 3 ? std::max(0, std::atoi(argv[3])) : 300;
    const QString bankPath = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral(KESTA_DEMO_BANK);

    QTemporaryDir dir;
    qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());

    const QString simProgram = QDir(QCoreApplication::applicationDirPath()).filePath("kesta-sim");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // The frame log goes nowhere: a run of many scans would only fill a disk.
    sim.start(simProgram, {"--bank", bankPath, "--com-dir", dir.path(), "--port", "COM3"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(20000)) {
        std::fprintf(stderr, "simulator did not start: %s\n%s", qPrintable(simProgram), sim.readAll().constData());
        return 1;
    }
    std::printf("%s", sim.readAll().constData());

    Dialogs().message = [](const QString &t) { std::fprintf(stderr, "message: %s\n", qPrintable(t)); };
    Form4 = new TForm4();
    Form1 = new TForm1();

    // SKIP, clicked as a user would once the scan has passed the bank.
    QTimer skip;
    QObject::connect(&skip, &QTimer::timeout, [&] {
        if (skipAfter > 0 && ScanRunning && Form4->ProgressBar1->value() >= skipAfter
            && Form4->ProgressBar1->value() < 64)
            Form1->SkipScan();
    });
    skip.start(2);

    QElapsedTimer clock;
    clock.start();
    Form1->FormCreate();
    Form1->show();
    const int found = Table().ReceiverCount;
    std::printf("start-up scan: %d receivers in %.1f s\n", found, clock.elapsed() / 1000.0);
    if (found == 0)
        return 1;
    RunFor(pollMs);

    std::vector<double> rss, heap, objects, widgets;
    const Sample first = Measure();
    std::printf("%4s %9s %9s %8s %8s %7s\n", "n", "RSS MB", "heap MB", "objects", "widgets", "s");
    std::printf("%4d %9.2f %9.2f %8lld %8lld\n", 0, first.rssMb, first.heapMb, (long long)first.objects,
                (long long)first.widgets);
    for (int n = 1; n <= reconnects; ++n) {
        clock.restart();
        Form1->Reconnect1Click();
        const double seconds = clock.elapsed() / 1000.0;
        if (Table().ReceiverCount != found) {
            std::fprintf(stderr, "Reconnect %d found %d receivers, not %d\n", n, Table().ReceiverCount, found);
            return 1;
        }
        RunFor(pollMs);
        // Widgets deleted later are gone once the loop has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Sample s = Measure();
        rss.push_back(s.rssMb);
        heap.push_back(s.heapMb);
        objects.push_back(double(s.objects));
        widgets.push_back(double(s.widgets));
        std::printf("%4d %9.2f %9.2f %8lld %8lld %7.1f\n", n, s.rssMb, s.heapMb, (long long)s.objects,
                    (long long)s.widgets, seconds);
        std::fflush(stdout);
    }
    const size_t half = rss.size() / 2;
    std::printf("after %d Reconnects: RSS %.2f -> %.2f MB, heap %.2f -> %.2f MB, objects %lld -> %lld\n",
                reconnects, first.rssMb, rss.back(), first.heapMb, heap.back(), (long long)first.objects,
                (long long)objects.back());
    std::printf("growth per Reconnect over the last %zu: RSS %.1f kB, heap %.1f kB, %.2f objects, %.2f widgets\n",
                rss.size() - half, Slope(rss, half) * 1024, Slope(heap, half) * 1024, Slope(objects, half),
                Slope(widgets, half));

    Form1->Timer1->stop();
    Link().CloseComPort();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
