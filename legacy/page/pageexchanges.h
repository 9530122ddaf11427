#pragma once
#include "legacy/line/legacymessages.h"
#include "legacy/line/receiverrecord.h"
#include "legacy/page/meters.h"
#include "legacy/page/pageloops.h"

#include <optional>
#include <string>

// Every exchange of the detail page with its receiver, and what the page
// keeps of it. A change reaches the receiver record only when the receiver
// answered it; the form shows "No Response from receiver!" otherwise and puts
// its boxes back to what the record holds.
namespace kvtpage {

// The receiver record as the page reads and changes it: the page sets itself
// up from it and writes back what the receiver confirmed.
using PageRecord = kvt::ReceiverRecord;

class PageExchanges {
public:
    // record: the page's receiver; addrHex: the page's AddrHex, which an
    // address change moves on.
    PageExchanges(PageLine &line, PageRecord &record, std::string &addrHex)
        : m_line(line), m_record(record), m_addrHex(addrHex)
    {
    }

    // Group and channel (channel 16 goes out as "0"). Answered with a
    // frequency code: the record takes group, channel and the code and
    // leaves user-frequency mode. 50 ms pause after it either way.
    bool GroupChannel(int group, int channel);
    // Tunes to a code (buttons, entry, marker actions: timeoutMs 250 or
    // 300). Answered: the record takes the code and user-frequency mode.
    bool Tune(const std::string &code, int timeoutMs = 250);
    // Squelch 0..99 as two hexadecimal digits; answered: the record's.
    bool Squelch(int squelch);
    // Mute toggle; answered: the record's Muted flips.
    bool ToggleMute();
    // A six-character name checked by the name filter; answered: the
    // record's.
    bool Name(const std::string &name6);
    // Whether a receiver answers at an address (in use).
    bool AddressAnswers(const std::string &addrHex);
    // Moves the receiver to an address that the table and the line found
    // free, then asks for it there: only when it answers at its new address
    // do the record and AddrHex follow.
    bool ChangeAddress(int address, const std::string &newHex);
    // The page's close: the answer is not needed.
    void Close();
    // A status poll or a scan step; nothing when the receiver is silent.
    std::optional<StatusFields> Poll();
    // Answered: the receiver listens on that code in user-frequency mode.
    std::optional<StatusFields> ScanStep(const std::string &code);

private:
    bool exchange(const std::string &command, int length, int timeoutMs);
    // A command the line's builder refused (out of range) is not sent and
    // counts as no answer.
    bool exchange(const std::optional<std::string> &command, int length, int timeoutMs);
    int addr() const;
    static int addressOf(const std::string &addrHex);

    PageLine &m_line;
    PageRecord &m_record;
    std::string &m_addrHex;
    std::string m_reply;
};

} // namespace kvtpage
