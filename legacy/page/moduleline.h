#pragma once
#include "legacy/page/pageloops.h"

// The page's line on the program's own: the exchange routine with the
// program's Retry, its busy wait, and the window events of the application.
namespace kvtpage {

class ModuleLine : public PageLine {
public:
    bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs) override;
    void Delay(int ms) override;
    void ProcessEvents() override;
};

} // namespace kvtpage
