#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The decisions of the detail page's settings controls, without a window and
// without the line: limits read from the receiver record, group and channel
// checks and wrap, the frequency buttons and entry, the name filter and the
// address entry. The form sends the commands and commits the record only
// when the receiver answered.
namespace kvtpage {

// Message texts of the page (shown with the program's title).
inline constexpr const char *kNoResponse = "No Response from receiver!";
inline constexpr const char *kWrongGroupLimit = "Wrong 'GROUP LIMIT' !";
inline constexpr const char *kWrongGroup = "Wrong 'GROUP' !";
inline constexpr const char *kWrongChannel = "Wrong 'CHANNEL' !";
inline constexpr const char *kNotNumeric = "Please input numeric data!";
inline constexpr const char *kOutOfRange = "Frequency out of range!";
inline constexpr const char *kNameKeys = "Please enter 0-9 or A-Z or +-*/";
inline constexpr const char *kValidAddress = "Valid Address is 1 to 64";
inline constexpr const char *kChangeAddress = "Change Address ?";
inline constexpr const char *kQorOffline =
    "This receiver will stay offline until QOR function is manually terminated !";

// --- group and channel limits -------------------------------------------------

constexpr int kMaxGroups = 11;

struct GroupLimits {
    int GroupLimit = kMaxGroups;
    // Element g: channels of group g (1..11); the others stay 0.
    std::array<int, 17> ChannelLimit {};
    bool wrongGroupLimit = false; // the first digit was 0, above B or no digit
};
// From the record's 12-character limits text.
GroupLimits ReadGroupLimits(std::string_view limitsText);

// The record's group and channel as the page corrects them at set-up.
struct GroupChannelCheck {
    int Group = 0;
    int Channel = 0;
    bool wrongGroup = false;
    bool wrongChannel = false;
};
GroupChannelCheck CheckGroupChannel(int group, int channel, const GroupLimits &limits);

// The channels of a group; 0 for a group outside 1..11.
int ChannelsOf(const GroupLimits &limits, int group);

// Down from 1 gives the last, up from the last gives 1.
int NextChannel(int channel, int channelLimit, bool up);
// The group after a group button, and the channel cut to the new group's
// channels.
struct GroupChannel {
    int Group = 0;
    int Channel = 0;
};
GroupChannel NextGroup(int group, int channel, const GroupLimits &limits, bool up);

// --- frequency ------------------------------------------------------------

// A frequency button: the box's frequency one step (stepCode x 25 kHz) down
// or up; past the band stop it lands on the band start, below the start on
// the stop (compared in whole kHz). Nothing when the box or a band box holds
// no number.
std::optional<double> StepFrequency(std::string_view freqBox, int stepCode, bool up, std::string_view bandStartBox,
                                    std::string_view bandStopBox);

// Enter in the frequency box.
struct FrequencyEntry {
    enum Kind { Empty, NotNumeric, OutOfRange, Tune } kind = Empty;
    double MHz = 0;   // Tune: the frequency put down onto the 25 kHz grid
    std::string Code; // Tune: its frequency code
};
FrequencyEntry EnterFrequency(std::string_view freqBox, std::string_view bandStartBox, std::string_view bandStopBox);

// --- name -----------------------------------------------------------------

// The name box refuses a key code below 42 (other than Backspace, Enter and
// Space), 58..64 and above 90.
bool NameKeyRefused(int keyCode);
// Enter in the name box: the text in upper case, blank-padded or cut to six
// characters. Nothing when it holds a character the key filter would refuse
// (text pasted into the box), which must not reach the line.
std::optional<std::string> NameFromBox(std::string_view boxText);

// --- address --------------------------------------------------------------

// A receiver of the table the page's receiver could collide with.
struct KnownReceiver {
    int Address = 0;
    bool Online = false;
};

struct AddressEntry {
    enum Kind {
        NotNumeric, // the key is simply typed
        OutOfRange, // "Valid Address is 1 to 64"
        Unchanged,  // the receiver's own address: nothing happens
        InUse,      // another receiver of the table has it: no command
        Ask         // ask the line whether the address is free, then the user
    } kind = NotNumeric;
    int Address = 0;
    std::string AddrHex;
};
// Enter in the address box. `others` are the table's other records.
AddressEntry EnterAddress(std::string_view boxText, std::string_view currentAddrHex,
                          const std::vector<KnownReceiver> &others);
// "Address  5 is already used by another receiver !"
std::string AddressInUseText(int address);

} // namespace kvtpage
