#pragma once
// Scanning a simulated bank into the main screen's table until it is whole.
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/program.h"

#include <QDeadlineTimer>

#include <functional>

// A scan gives every address, and every query of a receiver it found, one
// try within the reply limit. On a busy machine the simulator's thread may
// answer one of them later than that, and the scan leaves the receiver out.
// A test that needs the whole bank found scans again, as Reconnect does,
// until the table holds it; `armSkip` sets up the SKIP press that ends each
// scan once the bank is passed. True once the table holds `count`
// receivers; false only when two minutes of scans did not get there.
inline bool RescanUntilTheTableHolds(int count, const std::function<void()> &armSkip)
{
    QDeadlineTimer giveUp(120000);
    while (Table().ReceiverCount != count && !giveUp.hasExpired()) {
        armSkip();
        Form1->Reconnect1Click();
    }
    return Table().ReceiverCount == count;
}
