#pragma once
#include <string>

// What the program knows about one legacy receiver; entry i of the receiver
// table belongs to panel i of the main screen.
namespace kvt {

struct ReceiverRecord {
    int Address = 0;            // 1..64
    std::string Name;           // six characters as received
    int Group = 0;
    int Channel = 0;            // 1..16 ("0" on the line is 16)
    std::string FreqCode;       // four hex digits, legacy code base
    std::string UserFreqCode;   // shown and sent in user-frequency mode
    int Squelch = 0;            // 0..99 scale (a reply may bring 0..255)
    int AuxSetting = 0;         // kept and written back, not interpreted
    std::string GroupChannelLimits; // 12 characters: groups, channels of groups 1..11
    std::string BandStartCode;  // four hex digits
    int BandSteps = 0;          // band width in 25 kHz steps
    bool Muted = false;
    bool Online = false;
    bool UserFreqMode = false;
    std::string Version;        // "M.mm", four blanks when unanswered
    std::string Identity;       // characters 4-9 of the identity reply
};

// Fills every settings field of `record` from a 41-character settings reply
// (Address, Online, Version and Identity untouched). False, with the record
// unchanged, when the reply is not a whole settings reply whose numeric
// fields all convert.
bool ParseSettingsReply(const std::string &reply, ReceiverRecord &record);

} // namespace kvt
