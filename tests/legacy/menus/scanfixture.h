#pragma once
#include "legacy/line/module1.h"
#include "legacy/line/scan.h"
#include "sim/simulator.h"
#include "tests/legacy/simclock.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kvt {

// Starts from a fresh program state on COM3 and scans it the way Auto
// Detect does, stopping after the highest address the test put on the line.
//
// The scan gives each address one short try, so on a busy machine a reply
// the simulator's thread sends late leaves that receiver out of the table:
// the scan is made again until the table holds exactly `addresses`. And the
// program is done with a scan before the simulator may have read all of it
// (broadcasts want no reply, and a late reply to an earlier scan may answer
// this one's query): the simulator is waited for until it has read every
// frame, and then its log is cleared, so that it holds only what the test
// sends next.
//
// With `paced`, the line made afresh for each scan is put on the clock that
// runs only while the simulator keeps up, so one scan is enough.
//
// True when the table holds the bank and the simulator has caught up; false
// only when a minute of scans, or half a minute of waiting, did not
// get there.
inline bool ScanTestBank(sim::Simulator &sim, std::initializer_list<int> addresses,
                         LinePacedBySimulator *paced = nullptr)
{
    std::vector<int> wanted(addresses);
    std::sort(wanted.begin(), wanted.end());
    const int highest = wanted.empty() ? 0 : wanted.back();
    const auto found = [&wanted] {
        const Module1 &m = module1();
        if (m.ReceiverCount != static_cast<int>(wanted.size()))
            return false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (m.ReceiverTable[i].Address != wanted[i])
                return false;
        return true;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    sim.clearLog();
    auto written = std::make_shared<std::size_t>(0);
    bool all = false;
    do {
        ResetModule1();
        Module1 &m = module1();
        m.PanelCount = MaxPanels;
        m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
        m.CommPort = 3;
        m.PortAvailable[3] = true;
        m.Retry = 0;
        const auto count = [written](const std::string &) { ++*written; };
        if (paced) {
            paced->pace();
            paced->onWrite(count);
        } else {
            m.MSComm1->setWriteObserver(count);
        }
        ScanHooks hooks;
        auto last = std::make_shared<int>(0);
        hooks.progress = [last](int a) { *last = a; };
        hooks.skipRequested = [last, highest] { return *last >= highest; };
        AutoDetectReceivers(hooks);
        all = found();
    } while (!all && std::chrono::steady_clock::now() < giveUp);
    if (paced)
        paced->onWrite({});
    else
        module1().MSComm1->setWriteObserver({});

    const auto catchUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto readAll = [&sim, written] {
        std::size_t heard = 0;
        for (const sim::LogEntry &e : sim.log())
            heard += e.direction == sim::LogEntry::Direction::In ? 1 : 0;
        return heard >= *written;
    };
    while (!readAll() && std::chrono::steady_clock::now() < catchUp)
        sim.waitForLog(sim.log().size() + 1, 100);
    const bool caughtUp = readAll();
    sim.clearLog();
    return all && caughtUp;
}

} // namespace kvt
