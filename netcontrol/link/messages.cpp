/*
 * Builds the frames sent to receivers and converts between kHz, the four-digit 25 kHz code and MHz
 * text. Each builder checks its arguments and returns an empty string when they are out of range
 * or would put unsafe characters into the frame. Query and set frames both go through frame::build
 * and differ only in the prefix. The version parser and ExpectedReplyLength feed version checks
 * and reply gathering elsewhere, and IsExactAck judges plain acknowledgements.
 */
#include "netcontrol/link/messages.h"

#include "common/framing.h"
#include "common/numbertext.h"

#include <cstdio>
#include <cstdlib>

namespace msg {
namespace {
// frame::build yields no value when it refuses the parts; value_or turns that into the empty frame
// that callers must not send.
std::string q(const std::string &a, const std::string &code, const std::string &args = {})
{
    return frame::build(frame::QueryPrefix, a, code, args).value_or(std::string());
}
std::string s(const std::string &a, const std::string &code, const std::string &args = {})
{
    return frame::build(frame::SetPrefix, a, code, args).value_or(std::string());
}
bool isHexText(const std::string &t, size_t width)
{
    return t.size() == width && frame::parseHex(t).has_value();
}
} // namespace

std::string IdentityQuery(const std::string &a) { return q(a, "A"); }
std::string VersionStatusQuery(const std::string &a) { return q(a, "B"); }
std::string NameQuery(const std::string &a) { return q(a, "C"); }
std::string GroupChannelQuery(const std::string &a) { return q(a, "D"); }
std::string FrequencyQuery(const std::string &a) { return q(a, "E"); }

std::string SquelchQuery(const std::string &a, const std::string &levelText)
{
    // The level echoes the last reply; anything but at most two hex digits
    // would put foreign bytes into the frame.
    if (levelText.size() > 2 || (!levelText.empty() && !frame::parseHex(levelText)))
        return {};
    // An empty level gives the plain F query with no argument.
    return q(a, "F", levelText);
}

std::string EqPresetQuery(const std::string &a) { return q(a, "G"); }
std::string GroupLimitsQuery(const std::string &a) { return q(a, "H"); }
std::string BandStartQuery(const std::string &a) { return q(a, "I"); }
std::string BandStepsQuery(const std::string &a) { return q(a, "J"); }
std::string StatusPoll(const std::string &a) { return q(a, "N"); }
std::string QorStartCommand(const std::string &a) { return q(a, "O"); }

std::string ConnectCommand(const std::string &a) { return s(a, "A1"); }
std::string ReleaseCommand() { return s("00", "A0"); }
std::string MuteCommand(const std::string &a, bool mute) { return s(a, mute ? "B1" : "B0"); }

std::string NameCommand(const std::string &a, const std::string &name)
{
    if (name.size() > 6 || !frame::isSafeText(name))
        return {};
    // Example: "MIC1" goes out as "MIC1" plus two blanks; a seven-character name is refused, not
    // cut short.
    std::string padded = name;
    padded.resize(6, ' ');
    return s(a, "C", padded);
}

std::string GroupChannelCommandOld(const std::string &a, char group, int channel)
{
    if (channel < 1 || channel > 16)
        return {};
    const std::string g(1, group);
    if (!frame::isSafeText(g))
        return {};
    // Channels 1..15 take their own hex digit; 16 wraps to 0 so it still fits in one digit.
    return s(a, "D", g + frame::hex(channel == 16 ? 0 : channel, 1));
}

std::string GroupChannelCommandNew(const std::string &a, int group, int channel)
{
    if (group < 0 || group > 255 || channel < 0 || channel > 255)
        return {};
    return s(a, "D", frame::hex(group, 2) + frame::hex(channel, 2));
}

std::string SquelchCommand(const std::string &a, const std::string &levelText)
{
    if (!isHexText(levelText, 2))
        return {};
    return s(a, "F", levelText);
}

std::string EqPresetCommand(const std::string &a, int preset)
{
    if (preset < 0 || preset > 99)
        return {};
    char buf[4];
    // %02d writes 7 as "07"; the 0..99 check keeps the text at two digits, which buf holds with
    // its terminator.
    std::snprintf(buf, sizeof buf, "%02d", preset);
    return s(a, "G", buf);
}

std::string TuneCommand(const std::string &a, long kHz)
{
    const std::string code = FrequencyCodeFromKHz(kHz);
    // A frequency that has no code yields no frame.
    return code.empty() ? std::string() : s(a, "K", code);
}

std::string EncryptionCommand(const std::string &a, bool on) { return s(a, on ? "Q1" : "Q0"); }

std::string AntennaCommand(const std::string &a, Antenna mode)
{
    return s(a, "R", std::to_string(static_cast<int>(mode)));
}

std::string FrequencyCodeFromKHz(long kHz)
{
    // The code has four hex digits, so kHz / 25 must not pass 0xFFFF. 606010 kHz gives 24240, the
    // same as 606000, because the remainder is dropped.
    if (kHz < 0 || kHz / 25 > 0xFFFF)
        return {};
    return frame::hex(kHz / 25, 4);
}

std::optional<long> KHzFromFrequencyCode(const std::string &code)
{
    if (code.size() != 4)
        return std::nullopt;
    const auto v = frame::parseHex(code);
    if (!v)
        return std::nullopt;
    // No range check is needed here: four hex digits give at most 65535 x 25 = 1638375 kHz.
    return *v * 25;
}

std::string MHzTextFromCode(const std::string &code)
{
    const auto khz = KHzFromFrequencyCode(code);
    if (!khz)
        return {};
    // Whole kHz inside: no binary round-off on the way to three decimals.
    char buf[24];
    // 606000 kHz prints as "606.000"; %03ld keeps the leading zeros of the kHz part, so 600025
    // gives "600.025".
    std::snprintf(buf, sizeof buf, "%ld.%03ld", *khz / 1000, *khz % 1000);
    return buf;
}

std::optional<float> VersionNumber(const std::string &versionText)
{
    // Only the first three characters count: "1.20" reads as 1.2 and "2.05" as 2.0.
    const std::string head = versionText.substr(0, 3);
    if (head.empty())
        return std::nullopt;
    // Strict: digits with at most one point, nothing else.
    bool point = false, digit = false;
    for (const char c : head) {
        if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    // The point is a point in every locale.
    const auto v = numbertext::ParseDecimal(head);
    if (!v)
        return std::nullopt;
    return static_cast<float>(*v);
}

bool VersionAtLeast(const std::string &versionText, float threshold)
{
    const auto v = VersionNumber(versionText);
    return v && !(*v < threshold);
}

int ExpectedReplyLength(const std::string &command)
{
    // A command too short to hold a code, or one sent to address 00, awaits no reply.
    if (command.size() < 5 || command.compare(1, 2, "00") == 0)
        return 0;
    const char code = command[3];
    if (command[0] == frame::QueryPrefix) {
        switch (code) {
        case 'A': return 15; // model + four calibration values
        case 'B': return 10;
        case 'C': return 10;
        case 'D': return 6;  // old form; the new one is two longer
        case 'E': case 'G': case 'I': case 'J': return 8;
        case 'F': return 10;
        case 'H': return 6;
        case 'N': return 12;
        default: return 0;   // QOR start and anything unknown
        }
    }
    // 4 is the length of the plain acknowledgement "$aa\r" that IsExactAck checks for.
    if (command[0] == frame::SetPrefix)
        return code == 'D' ? 8 : 4; // group/channel answers with the new frequency
    return 0;
}

bool IsExactAck(const std::string &reply, const std::string &a)
{
    // Any data before the CR means the reply is not an exact acknowledgement.
    return reply.size() == 4 && reply[0] == '$' && frame::echoMatches(reply, a) && reply[3] == '\r';
}

} // namespace msg
