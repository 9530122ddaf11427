// kesta-sim: a bank of receivers on a pseudo-terminal that a program opens
// as a COM port.
//
//   kesta-sim --bank FILE --com-dir DIR --port COM3
//             [--no-pacing] [--turnaround MS] [--log FILE|-]
//             [--dribble A:MS:EVERY[:CMD]]... [--burst A:MS:EVERY[:CMD]]...
//
// --dribble: after each reply of receiver A (decimal), one junk byte every
// EVERY ms for MS ms, between replies (right behind one that is going out).
// --burst: the same bytes as interference on the line, landing where they
// fall, inside replies too. CMD limits it to the replies of one command code
// ("N", or with its prefix, "%N").
//
// Prints "kesta-sim: listening on DIR/COM3 -> /dev/pts/N" once ready and runs
// until SIGINT or SIGTERM; the COM entry is removed at exit. --help says what
// each option does.
#include "bank.h"
#include "simulator.h"

#include "platform/clock.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_quit = 0;

extern "C" void onSignal(int)
{
    g_quit = 1;
}

const char *const Usage = "usage: kesta-sim --bank FILE --com-dir DIR --port COMn [--no-pacing] "
                         "[--turnaround MS] [--log FILE|-]\n"
                         "                 [--dribble A:MS:EVERY[:CMD]]... [--burst A:MS:EVERY[:CMD]]...\n";

// One line per option, in the order of the usage line; an option added to
// the parser below gets its line here.
const char *const Help =
    "Answers as a bank of receivers on a pseudo-terminal, linked as DIR/COMn so that\n"
    "the programs, with KESTA_COM_DIR=DIR, open it as the port COMn. Runs until\n"
    "Ctrl+C (SIGINT) or SIGTERM, then removes the link.\n"
    "\n"
    "options:\n"
    "  --bank FILE      the receivers to answer as (required); the bank file format is described in the comment at the top of sim/bank.h, resources/*.bank are examples\n"
    "  --com-dir DIR    the device folder to link the port in (required)\n"
    "  --port COMn      the name of the link, COM1..COM255 (required)\n"
    "  --no-pacing      sends replies at once instead of at the line rate (115200 baud, about 87 us a byte)\n"
    "  --turnaround MS  waits MS milliseconds (0..10000, default 3) before each reply\n"
    "  --log FILE|-     appends every frame both ways, time-stamped, to FILE (\"-\": standard error)\n"
    "  --dribble A:MS:EVERY[:CMD]  after each reply of receiver A (decimal), one junk byte every EVERY ms\n"
    "                   for MS ms, right behind a reply, never inside one; may be given more than once\n"
    "  --burst A:MS:EVERY[:CMD]    the same bytes as interference landing where they fall, inside\n"
    "                   replies too; CMD limits either to the replies of one command code (N or %N)\n"
    "  --help, -h       prints this text\n"
    "\n"
    "faults:\n"
    "  A receiver is busy after QOR for the bank's qor_ms and confirms a tune after its retune_ms.\n"
    "  Other faults (a silent address, a late, cut, doubled or wrongly addressed reply, a non-hex\n"
    "  field, stray bytes, a hung-up line) are set by tests through the simulator\n"
    "  library (sim/engine.h, sim/simulator.h).\n";

int usage(const char *why)
{
    std::fprintf(stderr, "kesta-sim: %s\n%s", why, Usage);
    return 2;
}

bool validPortName(const std::string &p)
{
    if (p.size() < 4 || p.size() > 6 || p.compare(0, 3, "COM") != 0)
        return false;
    int n = 0;
    for (size_t i = 3; i < p.size(); ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        n = n * 10 + (p[i] - '0');
    }
    return n >= 1 && n <= 255;
}

// "A:MS:EVERY[:CMD]" of --dribble and --burst: receiver address 1..64
// (decimal), 1..600000 ms, a byte every 1..10000 ms, a command code ("N",
// "%N"); false when it is not of that form.
bool parseJunkFault(const std::string &text, bool burst, sim::Fault &out)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    if (parts.size() < 3 || parts.size() > 4)
        return false;
    long v[3];
    const long limits[3][2] = {{1, 64}, {1, 600000}, {1, 10000}};
    for (int k = 0; k < 3; ++k) {
        char *end = nullptr;
        v[k] = std::strtol(parts[static_cast<size_t>(k)].c_str(), &end, 10);
        if (parts[static_cast<size_t>(k)].empty() || *end != '\0' || v[k] < limits[k][0] || v[k] > limits[k][1])
            return false;
    }
    std::string command;
    if (parts.size() == 4) {
        command = parts[3];
        const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
        const bool ok = (command.size() == 1 && letter(command[0]))
            || (command.size() == 2 && (command[0] == '%' || command[0] == '#') && letter(command[1]));
        if (!ok)
            return false;
    }
    const int a = static_cast<int>(v[0]), ms = static_cast<int>(v[1]), every = static_cast<int>(v[2]);
    out = burst ? sim::Fault::burst(a, ms, every, command) : sim::Fault::dribble(a, ms, every, command);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string bankPath, comDir, port, logPath;
    std::vector<sim::Fault> faults;
    bool pacing = true;
    int turnaroundMs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        if (a == "--bank") {
            if (!value(bankPath))
                return usage("--bank needs a file");
        } else if (a == "--com-dir") {
            if (!value(comDir))
                return usage("--com-dir needs a folder");
        } else if (a == "--port") {
            if (!value(port))
                return usage("--port needs a name such as COM3");
        } else if (a == "--log") {
            if (!value(logPath))
                return usage("--log needs a file or -");
        } else if (a == "--no-pacing") {
            pacing = false;
        } else if (a == "--turnaround") {
            std::string v;
            if (!value(v))
                return usage("--turnaround needs milliseconds");
            char *end = nullptr;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || ms < 0 || ms > 10000)
                return usage("--turnaround takes 0..10000 milliseconds");
            turnaroundMs = static_cast<int>(ms);
        } else if (a == "--dribble" || a == "--burst") {
            std::string v;
            sim::Fault f;
            if (!value(v) || !parseJunkFault(v, a == "--burst", f))
                return usage((a + " takes ADDRESS:MS:EVERY[:CMD], e.g. 3:30:1 (address 1..64, 1..600000 ms, "
                                  "a byte every 1..10000 ms, CMD a code such as N or %N)")
                                 .c_str());
            faults.push_back(f);
        } else if (a == "--help" || a == "-h") {
            std::printf("%s\n%s", Usage, Help);
            return 0;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (bankPath.empty() || comDir.empty() || port.empty())
        return usage("--bank, --com-dir and --port are required");
    if (!validPortName(port))
        return usage("--port must be COM followed by a number, such as COM3");

    sim::Bank bank;
    try {
        bank = sim::Bank::fromFile(bankPath);
    } catch (const sim::BankError &e) {
        std::fprintf(stderr, "kesta-sim: %s\n", e.what());
        return 1;
    }

    sim::Simulator simulator(std::move(bank));
    simulator.setPacing(pacing);
    simulator.setTurnaroundMs(turnaroundMs);
    for (const auto &f : faults)
        simulator.addFault(f);

    std::unique_ptr<std::ofstream> logFile;
    std::ostream *logOut = nullptr;
    if (logPath == "-") {
        logOut = &std::cerr;
    } else if (!logPath.empty()) {
        logFile = std::make_unique<std::ofstream>(logPath, std::ios::app);
        if (!*logFile) {
            std::fprintf(stderr, "kesta-sim: cannot write the log file %s\n", logPath.c_str());
            return 1;
        }
        logOut = logFile.get();
    }
    if (logOut) {
        simulator.setLogSink([logOut](const sim::LogEntry &e) {
            *logOut << sim::formatLogEntry(e) << '\n';
            logOut->flush();
        });
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    if (!simulator.start(comDir, port)) {
        std::fprintf(stderr, "kesta-sim: %s\n", simulator.error().c_str());
        return 1;
    }
    std::printf("kesta-sim: listening on %s -> %s\n", simulator.linkPath().c_str(),
                simulator.slavePath().c_str());
    std::fflush(stdout);

    while (!g_quit)
        platform::sleepMs(50);

    simulator.stop();
    return 0;
}
