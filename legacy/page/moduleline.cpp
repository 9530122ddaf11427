/*
 * Passes the page's line interface straight through to the program's own exchange routine, its
 * busy wait and Qt's event processing.
 */
#include "legacy/page/moduleline.h"

#include "legacy/line/legacyline.h"
#include "legacy/line/module1.h"

#include <QCoreApplication>

namespace kvtpage {

bool ModuleLine::SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs)
{
    return kvt::SendAndReceive(command, replyLength, reply, timeoutMs);
}

void ModuleLine::Delay(int ms) { kvt::Delay(ms); }

void ModuleLine::ProcessEvents() { QCoreApplication::processEvents(); }

} // namespace kvtpage
