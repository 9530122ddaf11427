/*
 * Builds the text frames of the legacy line and lists which reply fields must convert. Every
 * builder goes through frameOf, so each frame is a prefix, a two-digit address, a body and a CR. A
 * builder that takes a value checks its range first and returns nothing, not a frame, when it is
 * out of range. The HexFields tables go to SendAndReceive, so only replies whose fields convert
 * reach ParseStatusReply.
 */
#include "legacymessages.h"

#include "common/framing.h"
#include "hexcodes.h"

namespace kvt::msg {
namespace {
std::string aa(int address)
{
    return DecToHex(address, 2);
}
// "%" opens a query and "#" a command; StatusPoll(26) gives "%1AN" followed by CR.
std::string frameOf(char prefix, int address, const std::string &body)
{
    return std::string(1, prefix) + aa(address) + body + "\r";
}
} // namespace

std::string IdentityQuery(int address) { return frameOf('%', address, "A"); }
std::string VersionStatusQuery(int address) { return frameOf('%', address, "B"); }
std::string StatusPoll(int address) { return frameOf('%', address, "N"); }
std::string SettingsQuery(int address) { return frameOf('%', address, "M"); }
std::string AddressQuery(int address) { return frameOf('%', address, "L"); }
std::string QorStartCommand(int address) { return frameOf('%', address, "O"); }
std::string ConnectCommand(int address) { return frameOf('#', address, "A1"); }
// Address 0 makes SendAndReceive treat the frame as a broadcast: it is written, then waited on,
// and no reply is read.
std::string ReleaseCommand() { return frameOf('#', 0, "A0"); }
std::string MuteCommand(int address, bool mute) { return frameOf('#', address, mute ? "B1" : "B0"); }
std::string DetailCloseCommand(int address) { return frameOf('#', address, "NS"); }

std::optional<std::string> NameCommand(int address, const std::string &name)
{
    if (name.size() != 6 || !frame::isSafeText(name))
        return std::nullopt;
    return frameOf('#', address, "C" + name);
}

std::optional<std::string> GroupChannelCommand(int address, int group, int channel)
{
    if (group < 1 || group > 15 || channel < 1 || channel > 16)
        return std::nullopt;
    return frameOf('#', address, "D" + DecToHex(group, 1) + DecToHex(channel, 1));
}

std::optional<std::string> SquelchCommand(int address, int squelch)
{
    if (squelch < 0 || squelch > 99)
        return std::nullopt;
    return frameOf('#', address, "F" + DecToHex(squelch, 2));
}

std::optional<std::string> TuneCommand(int address, int code)
{
    if (code < 0 || code > 0xFFFF)
        return std::nullopt;
    return frameOf('#', address, "K" + DecToHex(code, 4));
}

std::optional<std::string> ScanStepCommand(int address, int code)
{
    if (code < 0 || code > 0xFFFF)
        return std::nullopt;
    return frameOf('#', address, "E" + DecToHex(code, 4));
}

// The frame goes to the old address and carries the new one in its body; both must lie in 1..64.
std::optional<std::string> AddressCommand(int oldAddress, int newAddress)
{
    if (oldAddress < 1 || oldAddress > 64 || newAddress < 1 || newAddress > 64)
        return std::nullopt;
    return frameOf('#', oldAddress, "L" + aa(newAddress));
}

// Each listed speed has a fixed rate code, and the frame goes to address 0; any other speed gives
// no frame.
std::optional<std::string> BaudRateCommand(int baud)
{
    switch (baud) {
    case 115200: return frameOf('#', 0, "H01");
    case 57600: return frameOf('#', 0, "H03");
    case 38400: return frameOf('#', 0, "H05");
    case 9600: return frameOf('#', 0, "H17");
    default: return std::nullopt;
    }
}

std::optional<std::string> DisplayModeCommand(int digit)
{
    if (digit < 0 || digit > 9)
        return std::nullopt;
    return frameOf('#', 0, "O" + std::to_string(digit));
}

const HexFields &StatusReplyFields()
{
    // The fields are positions 4..11 in two-digit pairs; with StatusReplyLength 12 the CR sits at
    // 12, right after them.
    static const HexFields f = {{4, 2}, {6, 2}, {8, 2}, {10, 2}};
    return f;
}

const HexFields &SettingsReplyFields()
{
    // The fields run without a gap from position 10 to 40, so with SettingsReplyLength 41 only
    // positions 4..9 go unchecked.
    static const HexFields f = {{10, 1}, {11, 1}, {12, 4}, {16, 2}, {18, 2}, {20, 12}, {32, 4}, {36, 4}, {40, 1}};
    return f;
}

const HexFields &GroupChannelReplyFields()
{
    static const HexFields f = {{4, 4}};
    return f;
}

StatusFields ParseStatusReply(const std::string &reply)
{
    // Reads the same positions that StatusReplyFields checks, so a reply accepted with those
    // fields gives four values in 0..255.
    StatusFields s;
    s.deviation = HexToDec(frame::field(reply, 4, 2));
    s.rfA = HexToDec(frame::field(reply, 6, 2));
    s.rfB = HexToDec(frame::field(reply, 8, 2));
    s.battery = HexToDec(frame::field(reply, 10, 2));
    return s;
}

} // namespace kvt::msg
