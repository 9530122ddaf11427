#pragma once
#include <optional>
#include <string>

// Every message Kvt2Net sends, as the frame that goes on the line. `a` is a
// receiver's two address characters as it echoed them ("01".."64"). A frame
// that would carry anything unsafe comes back empty and must not be sent.
namespace msg {

std::string IdentityQuery(const std::string &a);          // %aaA
std::string VersionStatusQuery(const std::string &a);     // %aaB
std::string NameQuery(const std::string &a);              // %aaC
std::string GroupChannelQuery(const std::string &a);      // %aaD (both forms)
std::string FrequencyQuery(const std::string &a);         // %aaE
std::string SquelchQuery(const std::string &a, const std::string &levelText); // %aaF<level>
std::string EqPresetQuery(const std::string &a);          // %aaG
std::string GroupLimitsQuery(const std::string &a);       // %aaH (both forms)
std::string BandStartQuery(const std::string &a);         // %aaI
std::string BandStepsQuery(const std::string &a);         // %aaJ
std::string StatusPoll(const std::string &a);             // %aaN
std::string QorStartCommand(const std::string &a);        // %aaO

std::string ConnectCommand(const std::string &a);         // #aaA1
std::string ReleaseCommand();                             // #00A0
std::string MuteCommand(const std::string &a, bool mute); // #aaB1 / #aaB0
// Name padded with blanks to exactly six characters; nothing when it is
// longer than six or holds a character that may not stand in a frame.
std::string NameCommand(const std::string &a, const std::string &name);
// Old form: group character as read, channel 1..16 as one hex digit, 16 as "0".
std::string GroupChannelCommandOld(const std::string &a, char group, int channel);
// New form: group and channel as two hex digits each.
std::string GroupChannelCommandNew(const std::string &a, int group, int channel);
std::string SquelchCommand(const std::string &a, const std::string &levelText); // two hex digits
std::string EqPresetCommand(const std::string &a, int preset);                  // two decimal digits
std::string TuneCommand(const std::string &a, long kHz);                        // #aaK<code>
std::string EncryptionCommand(const std::string &a, bool on);                   // #aaQ1 / #aaQ0
enum class Antenna { Diversity = 0, B = 1, A = 2 };
std::string AntennaCommand(const std::string &a, Antenna mode);                 // #aaR0/1/2

// The 25 kHz frequency code: kHz = 25 x code; a frequency is first cut down
// to the grid (integer division).
std::string FrequencyCodeFromKHz(long kHz);
std::optional<long> KHzFromFrequencyCode(const std::string &code);
// "606.000": code x 25 x 0.001 with three decimals; empty for a bad code.
std::string MHzTextFromCode(const std::string &code);

// The firmware number a page compares with 1.2, 1.5, 1.6 and 2.0: the first
// three characters of the version text as a single-precision number.
std::optional<float> VersionNumber(const std::string &versionText);
// True when the version text's number is not below the given one. Both sides
// are single precision, so "1.2" itself qualifies for 1.2.
bool VersionAtLeast(const std::string &versionText, float threshold);

// Length of the shortest reply a receiver gives to a command, CR included
// (0 when none is awaited). Only a hint for gathering the bytes of a reply.
int ExpectedReplyLength(const std::string &command);

// Receivers answer with "$" + address + data + CR.
bool IsExactAck(const std::string &reply, const std::string &a); // exactly "$aa\r"

} // namespace msg
