#pragma once
#include "netcontrol/pages/settingscontrols.h"

#include <string>

// What lies between a panel's "..." button and a filled detail page: the
// page asks its receiver for everything it shows, one query after another,
// each up to three times. The windows show the page only on success.
namespace pageopening {

constexpr int QueryTries = 3;

struct Result {
    bool ok = false;
    // Why the opening ended: "COM PORT Offline" for a query that stayed
    // unanswered, the conversion text for a reply that did not convert.
    std::string message;
};

// K26 order: version/status, band steps, name, identity, group/channel,
// frequency, band start, group limits, squelch.
Result OpenK26(DetailPage &page, int slot);

// M4b order: band steps, name, identity, version/status, group/channel,
// frequency, band start, group limits, squelch, EQ preset.
Result OpenM4b(DetailPage &page, int slot);

// The antenna label that is lit for the letter of the receiver's main-screen
// panel: 'A', 'B', 'D' (diversity); nothing for any other text.
enum class AntennaLabel { None, A, B, Diversity };
AntennaLabel AntennaFromPanelLetter(const std::string &letter);

} // namespace pageopening
