#pragma once
// A simulated bank of receivers on a pseudo-terminal, linked as a COM entry
// in a temporary device folder that the program's ports resolve through.
#include "sim/simulator.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct SimLine {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<sim::Simulator>> sims;

    SimLine()
    {
        qputenv("KESTA_COM_DIR", dir.path().toLocal8Bit());
    }

    sim::Simulator &add(sim::Bank bank, const std::string &comName = "COM3")
    {
        auto s = std::make_unique<sim::Simulator>(std::move(bank));
        if (!s->start(dir.path().toStdString(), comName))
            throw std::runtime_error("simulator: " + s->error());
        sims.push_back(std::move(s));
        return *sims.back();
    }

    sim::Simulator &operator*() { return *sims.front(); }
    sim::Simulator *operator->() { return sims.front().get(); }

    // The lines the program sent to a simulator, in order.
    static std::vector<std::string> sent(const sim::Simulator &s)
    {
        std::vector<std::string> out;
        for (const auto &e : s.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }
    static std::vector<sim::LogEntry> sentEntries(const sim::Simulator &s)
    {
        std::vector<sim::LogEntry> out;
        for (const auto &e : s.log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e);
        return out;
    }
};

// K26 at 03 and M4b at 17, both with known calibration and levels.
inline sim::Bank TwoFamilyBank()
{
    sim::Bank bank;
    auto k = sim::makeReceiver(sim::Family::K26, 3, "1.15", "VOCAL1");
    bank.add(k);
    auto m = sim::makeReceiver(sim::Family::M4b, 17, "2.03", "PASTOR");
    bank.add(m);
    return bank;
}
