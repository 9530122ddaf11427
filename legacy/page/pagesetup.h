#pragma once
#include "legacy/page/pageexchanges.h"
#include "legacy/page/pagesettings.h"

#include <string>
#include <vector>

// What the detail page shows when it opens, computed from the receiver
// record alone (opening sends nothing): the settings boxes, the limits, the
// corrections of group and channel (which the record takes) and the messages
// that report them, in the order the page shows them.
namespace kvtpage {

struct PageSetup {
    std::string AddrHex;
    GroupLimits limits;
    std::vector<std::string> messages;

    std::string txtAddr, txtRName, txtGroup, txtChannel, txtFreq, TV;
    std::string txtBandStart, txtBandStop, txtVer;
    // The spectrum can be drawn (a band of 1..kMaxBandSteps steps); when
    // not, messages end with the band steps message and the spectrum stays
    // off.
    bool spectrumUsable = false;
};

// Sets up from the record, correcting its group and channel in place.
PageSetup SetUpPage(PageRecord &record, int tvType);

} // namespace kvtpage
