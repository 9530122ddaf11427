/*
 * Implements the legacy receiver family. A stateless handler, shared through one static instance,
 * answers query and set lines by reading and changing the Receiver. Replies start with "$" plus
 * the address as received; most settings answer with just that and a CR, and a malformed or
 * out-of-range argument gets no reply. Helpers convert absolute codes to and from legacy codes
 * counted from 65.750 MHz, map baud codes, apply configuration keys, set defaults and check a
 * receiver's values.
 */
#include "legacyreceiver.h"

#include "common/framing.h"

#include <algorithm>
#include <cstdlib>

namespace sim {

namespace {

// 65750 / 25 = 2630, so absolute code 2646 is legacy code 0x0010.
constexpr int LegacyBase = 65750 / 25; // code 0 on the legacy line

char digit(int v)
{
    // Keeps only the low four bits: 16 reads "0" and 17 reads "1".
    return "0123456789ABCDEF"[v & 15];
}

std::string statusReply(const std::string &head, int deviation, int a, int b, int battery)
{
    return head + frame::hex(std::clamp(deviation, 0, 255), 2) + frame::hex(std::clamp(a, 0, 255), 2)
        + frame::hex(std::clamp(b, 0, 255), 2) + frame::hex(std::clamp(battery, 0, 255), 2) + frame::CR;
}

std::string settingsReply(const Receiver &rx, const std::string &head)
{
    // One digit for the group count, capped at 15, then one per group 1..11.
    std::string limits(1, digit(std::min(rx.groupCount(), 15)));
    for (int g = 1; g <= 11; ++g)
        limits += digit(rx.channelCount(g) % 16); // 16 channels (and none) read "0"
    // Bit 0 is a user frequency and bit 1 is mute, the same bits the settings command reads.
    const int flags = (rx.userFrequency ? 1 : 0) + (rx.muted ? 2 : 0);
    return head + rx.name + digit(rx.group) + digit(rx.channel % 16) + frame::hex(legacyCode(rx.frequency), 4)
        + frame::hex(std::clamp(rx.squelchLevel, 0, 255), 2) + frame::hex(std::clamp(rx.aux, 0, 255), 2) + limits
        + frame::hex(legacyCode(rx.bandStart), 4) + frame::hex(rx.bandSteps, 4) + digit(flags) + frame::CR;
}

class LegacyHandler : public FamilyHandler {
public:
    std::string addressText(const Receiver &rx) const override { return frame::hexAddress(rx.address); }

    std::optional<std::string> handle(Receiver &rx, const Command &cmd, const Air &air,
                                      std::int64_t nowMs) const override
    {
        if (cmd.body.empty())
            return std::nullopt;
        const char code = cmd.body[0];
        const std::string args = cmd.body.substr(1);
        const std::string head = std::string("$") + cmd.address;
        const std::string ok = head + frame::CR;
        if (cmd.prefix == frame::QueryPrefix) {
            if (!args.empty())
                return std::nullopt;
            switch (code) {
            case 'A':
                return head + rx.identity + frame::hex(rx.calLowA, 2) + frame::hex(rx.calHighA, 2) + frame::CR;
            case 'B':
                // Sends the first character and the third and fourth: a firmware text "1.23" goes
                // out as "123".
                return head + rx.firmware.substr(0, 1) + rx.firmware.substr(2, 2) + frame::CR;
            case 'N': {
                const auto f = statusFields(rx, air);
                rx.polls += 1;
                return statusReply(head, f[0], f[1], f[2], f[3]);
            }
            case 'M':
                return settingsReply(rx, head);
            case 'L':
                return ok; // this address is in use
            case 'O':
                // No reply. The receiver goes quiet for qorMs, and qorPending marks the QOR as
                // still to finish.
                rx.busyUntilMs = nowMs + rx.qorMs;
                rx.qorPending = true;
                return std::nullopt;
            default:
                return std::nullopt;
            }
        }
        switch (code) {
        case 'A':
        case 'B':
        case 'C':
            return applyCommonSetting(rx, code, args, ok);
        case 'D': {
            if (args.size() != 2)
                return std::nullopt;
            const auto g = upperHex(args.substr(0, 1));
            auto c = upperHex(args.substr(1, 1));
            if (!g || !c)
                return std::nullopt;
            // Channel digit 0 stands for 16, mirroring `channel % 16` in the settings reply.
            const int channel = *c == 0 ? 16 : *c;
            const int f = rx.channelCode(*g, channel);
            if (f < 0)
                return std::nullopt;
            rx.group = *g;
            rx.channel = channel;
            rx.frequency = f;
            rx.userFrequency = false;
            return head + frame::hex(legacyCode(f), 4) + frame::CR;
        }
        case 'F': {
            const auto v = args.size() == 2 ? upperHex(args) : std::nullopt;
            // The two digits are hexadecimal, so "63" (99) is the largest accepted and "99" (153)
            // is refused.
            if (!v || *v > 99)
                return std::nullopt;
            rx.squelchLevel = *v;
            return ok;
        }
        case 'K': {
            const auto v = args.size() == 4 ? upperHex(args) : std::nullopt;
            // The argument is a legacy code; it is turned absolute before the band check. The
            // frequency counts as the user's only when it differs from the current channel's.
            if (!v || !rx.inBand(absoluteCode(*v)))
                return std::nullopt;
            rx.frequency = absoluteCode(*v);
            rx.userFrequency = rx.frequency != rx.channelCode(rx.group, rx.channel);
            return ok;
        }
        case 'E': {
            // A scan step tunes the receiver there (like a frequency
            // command) and reports what it hears, as the status poll does.
            const auto v = args.size() == 4 ? upperHex(args) : std::nullopt;
            if (!v || !rx.inBand(absoluteCode(*v)))
                return std::nullopt;
            rx.frequency = absoluteCode(*v);
            rx.userFrequency = rx.frequency != rx.channelCode(rx.group, rx.channel);
            const auto f = statusFields(rx, air);
            rx.polls += 1;
            return statusReply(head, f[0], f[1], f[2], f[3]);
        }
        case 'M':
            return applySettings(rx, args) ? std::optional<std::string>(ok) : std::nullopt;
        case 'L': {
            const auto v = args.size() == 2 ? upperHex(args) : std::nullopt;
            if (!v || *v < 1 || *v > 64)
                return std::nullopt;
            rx.address = *v; // the acknowledgement still names the old address
            return ok;
        }
        case 'N':
            return args == "S" ? std::optional<std::string>(ok) : std::nullopt;
        case 'H': {
            // Only the four listed codes are accepted. The engine reports the rate and clears it.
            const int baud = legacyBaudOfCode(args);
            if (baud == 0)
                return std::nullopt;
            rx.requestedBaud = baud;
            return ok;
        }
        case 'O':
            if (args.size() != 1 || args[0] < '0' || args[0] > '9')
                return std::nullopt;
            rx.displayMode = args[0] - '0';
            return ok;
        default:
            return std::nullopt;
        }
    }

private:
    // name(6) group(1) channel(1) code(4) squelch(2) aux(2) flags(1)
    static bool applySettings(Receiver &rx, const std::string &args)
    {
        // Seventeen characters exactly, with the six name characters checked first.
        if (args.size() != 17 || !frame::isSafeText(args.substr(0, 6)))
            return false;
        const auto g = upperHex(args.substr(6, 1));
        const auto c = upperHex(args.substr(7, 1));
        const auto f = upperHex(args.substr(8, 4));
        const auto sq = upperHex(args.substr(12, 2));
        const auto aux = upperHex(args.substr(14, 2));
        const auto flags = upperHex(args.substr(16, 1));
        if (!g || !c || !f || !sq || !aux || !flags || *flags > 3)
            return false;
        const int channel = *c == 0 ? 16 : *c;
        if (rx.channelCode(*g, channel) < 0 || !rx.inBand(absoluteCode(*f)))
            return false;
        rx.name = args.substr(0, 6);
        rx.group = *g;
        rx.channel = channel;
        rx.userFrequency = (*flags & 1) != 0;
        // A channel frequency replaces the sent code, yet that code must still lie in band for the
        // command to be accepted.
        rx.frequency = rx.userFrequency ? absoluteCode(*f) : rx.channelCode(*g, channel);
        rx.squelchLevel = *sq;
        rx.aux = *aux;
        rx.muted = (*flags & 2) != 0;
        return true;
    }
};

} // namespace

const FamilyHandler &legacyHandler()
{
    // A function-local static, so one handler is built on first use and shared by every legacy
    // receiver.
    static const LegacyHandler h;
    return h;
}

int legacyCode(int absolute)
{
    // Absolute codes below the base give 0, and anything past 0xFFFF gives 0xFFFF.
    return std::clamp(absolute - LegacyBase, 0, 0xFFFF);
}

int absoluteCode(int legacy)
{
    return legacy + LegacyBase;
}

int legacyBaudOfCode(const std::string &code)
{
    if (code == "01")
        return 115200;
    if (code == "03")
        return 57600;
    if (code == "05")
        return 38400;
    if (code == "17")
        return 9600;
    return 0;
}

bool applyLegacyKey(const std::string &key, const std::string &value, Receiver &rx,
                    const std::function<void(const std::string &)> &fail)
{
    if (key == "identity") {
        if (value.size() > 6 || !frame::isSafeText(value))
            fail("identity: at most six printable characters without # % $");
        // Padded with spaces to six characters: "AB" is stored as "AB    ".
        rx.identity = value + std::string(6 - std::min<size_t>(value.size(), 6), ' ');
        return true;
    }
    if (key == "aux") {
        char *end = nullptr;
        // Base 0 also takes "0x1F" as hex and a leading 0 as octal; trailing text or an empty
        // value fails.
        const long v = std::strtol(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0' || v < 0 || v > 255)
            fail("aux: expected a number 0..255");
        rx.aux = static_cast<int>(v);
        return true;
    }
    // Returning false leaves the key for other handling.
    return false;
}

void makeLegacyDefaults(Receiver &rx)
{
    // The squelch of a legacy receiver is one setting on a 0..99 scale (its
    // squelch command's range).
    rx.squelchMax = 99;
    rx.squelchLevel = 20;
    rx.identity = "QOR-K9";
}

std::string checkLegacyReceiver(const Receiver &rx)
{
    if (rx.identity.size() != 6 || !frame::isSafeText(rx.identity))
        return "identity must be six printable characters without # % $";
    // The band must fit the four-digit legacy codes from start to start plus steps.
    if (rx.bandStart < LegacyBase || rx.bandStart - LegacyBase + rx.bandSteps > 0xFFFF)
        return "band must lie at or above 65.750 MHz";
    // The squelch command sets 0..99, but the settings reply and command
    // carry two hexadecimal digits: a receiver can hold (and report) any
    // value of them.
    if (rx.squelchLevel > 255)
        return "squelch of a legacy receiver must be 0..255";
    // A CR may stand in the name (set by other means than the name
    // command, whose frame it would end): the settings reply carries it.
    for (const char c : rx.name) {
        const auto u = static_cast<unsigned char>(c);
        // CR is the only control character allowed; DEL is refused as well.
        if ((u < 0x20 && c != '\r') || u == 0x7F)
            return "name must hold no control character but a CR";
    }
    if (rx.aux < 0 || rx.aux > 255)
        return "aux must be 0..255";
    // An empty text means every check passed.
    return {};
}

} // namespace sim
