#pragma once
#include "legacy/line/module1.h"
#include "legacy/line/scan.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace kvt {

// Starts from a fresh program state on COM3 and scans it the way Auto
// Detect does, stopping after the highest address the test put on the line.
// True when a receiver was found.
inline bool ScanTestBank(std::initializer_list<int> addresses)
{
    ResetModule1();
    Module1 &m = module1();
    m.PanelCount = MaxPanels;
    m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
    m.CommPort = 3;
    m.PortAvailable[3] = true;
    m.Retry = 0;
    int highest = 0;
    for (int a : addresses)
        highest = std::max(highest, a);
    ScanHooks hooks;
    auto last = std::make_shared<int>(0);
    hooks.progress = [last](int a) { *last = a; };
    hooks.skipRequested = [last, highest] { return *last >= highest; };
    return AutoDetectReceivers(hooks);
}

} // namespace kvt
