#pragma once
#include "legacyline.h"

#include <optional>
#include <string>

// The frames of the legacy line. Addresses are two upper-case hex digits
// ("1A" for 26); every frame ends with CR. Each message has the reply
// length the program awaits and the time-out of one try.
namespace kvt::msg {

// Reply lengths (CR included) and time-outs (ms, one try).
constexpr int IdentityReplyLength = 14, IdentityTimeout = 250;
constexpr int VersionReplyLength = 7, VersionTimeout = 250;
constexpr int StatusReplyLength = 12, StatusTimeout = 250;
constexpr int SettingsReplyLength = 41, SettingsQueryTimeout = 100;
constexpr int AckLength = 4;           // "$" aa CR
constexpr int BroadcastTimeout = 50;   // connect / release to all
constexpr int ReactivateTimeout = 50;  // connect to one, no reply awaited
constexpr int MainQorConnectTimeout = 100;
constexpr int DetailQorConnectTimeout = 200;
constexpr int MainQorStartTimeout = 200;
constexpr int DetailQorStartTimeout = 100;
constexpr int CommandTimeout = 250;    // mute, name, group/channel, squelch, tune, ...
constexpr int SpectrumTuneTimeout = 300;
constexpr int GroupChannelReplyLength = 8;
constexpr int BaudRateTimeout = 50;
constexpr int DisplayModeTimeout = 250;

// "%" aa "A" / "B" / "N" / "M"
std::string IdentityQuery(int address);
std::string VersionStatusQuery(int address);
std::string StatusPoll(int address);
std::string SettingsQuery(int address);
// "%" aa "L": is this address in use?
std::string AddressQuery(int address);
// "%" aa "O"
std::string QorStartCommand(int address);

// "#" aa "A1" (address 0: every receiver) and "#00A0".
std::string ConnectCommand(int address);
std::string ReleaseCommand();
// "#" aa "B1" (mute) / "B0" (sound on).
std::string MuteCommand(int address, bool mute);
// "#" aa "C" + exactly six name characters; nothing for a name that is not
// six safe characters.
std::optional<std::string> NameCommand(int address, const std::string &name);
// "#" aa "D" + group digit + channel digit (16 written "0"); nothing outside
// group 1..15 / channel 1..16.
std::optional<std::string> GroupChannelCommand(int address, int group, int channel);
// "#" aa "F" + squelch 0..99 as two hex digits; nothing outside 0..99.
std::optional<std::string> SquelchCommand(int address, int squelch);
// "#" aa "K" + four hex digits of a frequency code 0..0xFFFF.
std::optional<std::string> TuneCommand(int address, int code);
// "#" aa "E" + four hex digits: one spectrum point.
std::optional<std::string> ScanStepCommand(int address, int code);
// "#" old "L" new.
std::optional<std::string> AddressCommand(int oldAddress, int newAddress);
// "#" aa "NS"
std::string DetailCloseCommand(int address);
// "#00H" + rate code ("01" 115200, "03" 57600, "05" 38400, "17" 9600);
// nothing for another rate.
std::optional<std::string> BaudRateCommand(int baud);
// "#00O" + mode digit 0..9.
std::optional<std::string> DisplayModeCommand(int digit);

// Fields of the replies that must convert.
const HexFields &StatusReplyFields();   // 4-5, 6-7, 8-9, 10-11
const HexFields &SettingsReplyFields(); // everything but the name
const HexFields &GroupChannelReplyFields(); // 4-7

// The four fields of a status (or scan-step) reply: deviation, RF A, RF B,
// battery; every field 0..255.
struct StatusFields {
    int deviation = 0, rfA = 0, rfB = 0, battery = 0;
};
StatusFields ParseStatusReply(const std::string &reply);

} // namespace kvt::msg
