// A bank of simulated receivers on a pseudo-terminal, a link opened on it and
// a receiver table, for the detail pages' exchanges.
#pragma once
#include "netcontrol/link/comlink.h"
#include "netcontrol/link/receivertable.h"
#include "sim/simulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace pagetest {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "page_test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A receiver of the given family on the 798.000 .. 822.000 MHz band, with a
// 16 x 16 plan (12 groups when its firmware only has the old reply forms).
inline sim::Receiver BandReceiver(sim::Family family, int address, const std::string &firmware)
{
    sim::Receiver rx = sim::makeReceiver(family, address, firmware, "VOCAL1");
    rx.bandStart = sim::codeOfMHz(798.000);
    rx.bandSteps = 960;
    const bool old = family == sim::Family::M4b ? rx.firmwareTenths() < 20 : rx.firmwareTenths() < 12;
    sim::makePlan(rx, old ? 12 : 16, 16, sim::codeOfMHz(798.500), 1, 40);
    rx.group = 1;
    rx.channel = 1;
    rx.frequency = rx.channelCode(1, 1);
    rx.txFrequency = rx.frequency;
    return rx;
}

// The lines the program sent, in order (CR stripped).
class SimLine {
public:
    bool Start(sim::Bank bank)
    {
        EnsureApplication();
        if (!dir.isValid())
            return false;
        qputenv("KESTA_COM_DIR", dir.path().toUtf8());
        simulator = std::make_unique<sim::Simulator>(std::move(bank));
        // A few milliseconds, as a receiver takes.
        simulator->setTurnaroundMs(3);
        if (!simulator->start(dir.path().toStdString(), "COM3"))
            return false;
        return link.OpenPort("COM3", ComLink::ScanTimeoutMs);
    }

    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const sim::LogEntry &e : simulator->log()) {
            if (e.direction != sim::LogEntry::Direction::In)
                continue;
            std::string s = e.bytes;
            if (!s.empty() && s.back() == '\r')
                s.pop_back();
            out.push_back(s);
        }
        return out;
    }
    // The command letters of the lines sent ("%03B" -> "B", "#03K7E90" -> "#K").
    std::vector<std::string> Codes() const
    {
        std::vector<std::string> out;
        for (const std::string &s : Sent()) {
            if (s.size() < 4)
                continue;
            out.push_back(s[0] == '%' ? s.substr(3, 1) : "#" + s.substr(3, 1));
        }
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<sim::Simulator> simulator;
    ComLink link;
    ReceiverTable table {link};
};

// Puts the receiver at `address` into slot `slot` of the table, as discovery
// would have.
inline void Discovered(ReceiverTable &table, int slot, int address, const std::string &model)
{
    char a[3];
    a[0] = static_cast<char>('0' + address / 10);
    a[1] = static_cast<char>('0' + address % 10);
    a[2] = 0;
    table.RxAddress[static_cast<size_t>(slot)] = a;
    table.RxModel[static_cast<size_t>(slot)] = model;
    table.ReceiverCount = std::max(table.ReceiverCount, slot);
    table.SelectedIndex = slot;
    table.SelectedAddress = a;
}

} // namespace pagetest
