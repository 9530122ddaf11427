/*
 * Turns a parsed line into a receiver's reply for the K26 and M4b families, and holds the helpers
 * every family shares. handlerFor hands out one of two static NetworkHandler instances, or the
 * legacy handler. handle splits the body into a one-letter code and its arguments and sends '%'
 * lines to query and '#' lines to set. Both change the Receiver in place and return the reply, or
 * nothing for silence. settle completes a QOR whose busy time has passed, and statusFields and
 * rfAt read the levels at the receiver's current poll count.
 */
#include "messages.h"

#include "legacyreceiver.h"
#include "carriers.h"

#include "common/framing.h"

#include <algorithm>

namespace sim {
namespace {

// Exactly two ASCII digits, so 00..99; a sign, a blank or a single digit gives nothing. For
// example, "07" gives 7.
std::optional<int> decimal2(const std::string &text)
{
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

std::string dec2(int v)
{
    // Clamped so the field always keeps two characters: 123 gives "99" and -1 gives "00".
    v = std::clamp(v, 0, 99);
    return std::string {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

char hexDigit(int v)
{
    // Only the low four bits are used, so 16 gives "0" and 17 gives "1".
    return "0123456789ABCDEF"[v & 15];
}

int squelchThreshold(const Receiver &rx)
{
    // With base 0x10, level 5 and step 4 this gives 16 + 20 = 36. The bound keeps it within the
    // two hex digits of the F reply.
    return std::clamp(rx.squelchThresholdBase + rx.squelchLevel * rx.squelchThresholdStep, 0, 255);
}

// The network families (K26, M4b): decimal addresses, one-letter codes.
class NetworkHandler : public FamilyHandler {
public:
    explicit NetworkHandler(Family f) : m_family(f) {}

    std::string addressText(const Receiver &rx) const override
    {
        return frame::decimalAddress(rx.address);
    }

    std::optional<std::string> handle(Receiver &rx, const Command &cmd, const Air &air,
                                      std::int64_t nowMs) const override
    {
        if (cmd.body.empty())
            return std::nullopt;
        const char code = cmd.body[0];
        const std::string args = cmd.body.substr(1);
        // The head repeats the two address characters as the command carried them, rather than
        // addressText.
        const std::string head = std::string("$") + cmd.address;
        if (cmd.prefix == frame::QueryPrefix)
            return query(rx, code, args, head, air, nowMs);
        if (cmd.prefix == frame::SetPrefix)
            return set(rx, code, args, head);
        // A line with any other prefix gets no reply.
        return std::nullopt;
    }

private:
    bool isM4b() const { return m_family == Family::M4b; }

    std::optional<std::string> query(Receiver &rx, char code, const std::string &args,
                                     const std::string &head, const Air &air, std::int64_t nowMs) const
    {
        // Only the squelch query carries an argument: the level the program
        // holds (empty, one or two characters). The receiver answers with
        // its own values whatever it says.
        if (code == 'F') {
            if (args.size() > 2)
                return std::nullopt;
            // Three two-digit hex fields: the maximum, the level and the derived threshold.
            return head + frame::hex(rx.squelchMax, 2) + frame::hex(rx.squelchLevel, 2)
                + frame::hex(squelchThreshold(rx), 2) + frame::CR;
        }
        // Every other query takes no argument, so a trailing character leaves the receiver silent.
        if (!args.empty())
            return std::nullopt;
        switch (code) {
        case 'A':
            return head + familyName(rx.family) + frame::hex(rx.calLowA, 2) + frame::hex(rx.calLowB, 2)
                + frame::hex(rx.calHighA, 2) + frame::hex(rx.calHighB, 2) + frame::CR;
        case 'B': {
            std::string version;
            // Characters 0, 2 and 3 of "M.mm" skip the dot: "1.20" gives "120". A missing
            // character reads as '0'.
            version += rx.firmware.size() > 0 ? rx.firmware[0] : '0';
            version += rx.firmware.size() > 2 ? rx.firmware[2] : '0';
            version += rx.firmware.size() > 3 ? rx.firmware[3] : '0';
            return head + version + rx.statusChar() + rx.bandCode + frame::CR;
        }
        case 'C':
            return head + rx.name + frame::CR;
        case 'D':
            // The new form comes in with firmware 2.0 on the M4b and 1.2 on the K26.
            if (newGroupChannelForm(rx))
                return head + frame::hex(rx.group, 2) + frame::hex(rx.channel, 2) + frame::CR;
            // Old form: the group as one hex digit, the channel as the
            // character 48 + n ("1".."9", then ":".."@" for 10..16).
            return head + hexDigit(rx.group) + static_cast<char>('0' + rx.channel) + frame::CR;
        case 'E':
            return head + frame::hex(rx.frequency, 4) + frame::CR;
        case 'G':
            if (!isM4b())
                return std::nullopt;
            return head + dec2(rx.eqMax) + dec2(rx.eqPreset) + frame::CR;
        case 'H':
            // The new form gives the group count and only group 1's channel count.
            if (newGroupLimitsForm(rx))
                return head + frame::hex(rx.groupCount(), 2) + frame::hex(rx.channelCount(1), 2) + frame::CR;
            {
                // Old form: the group count, then one hex digit per group. Groups of 16 and 8
                // channels give "208".
                std::string out = head + hexDigit(rx.groupCount());
                for (int g = 1; g <= rx.groupCount(); ++g)
                    out += hexDigit(rx.channelCount(g) % 16); // 16 channels: "0"
                return out + frame::CR;
            }
        case 'I':
            return head + frame::hex(rx.bandStart, 4) + frame::CR;
        case 'J':
            return head + frame::hex(rx.bandSteps, 4) + frame::CR;
        case 'N': {
            const auto f = statusFields(rx, air, nowMs);
            // The fields are read at the current count before it advances, so the next poll moves
            // one step along each wander.
            rx.polls += 1;
            return head + frame::hex(f[0], 2) + frame::hex(f[1], 2) + frame::hex(f[2], 2)
                + frame::hex(f[3], 2) + frame::CR;
        }
        case 'O':
            // The QOR function: no answer to anything until it is done; at the
            // end the transmitter has been set to the receiver's frequency.
            rx.busyUntilMs = nowMs + rx.qorMs;
            rx.qorPending = true;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    std::optional<std::string> set(Receiver &rx, char code, const std::string &args,
                                   const std::string &head) const
    {
        // A setting that is taken is acknowledged with the head and CR alone.
        const std::string ok = head + frame::CR;
        switch (code) {
        case 'A':
        case 'B':
        case 'C':
            return applyCommonSetting(rx, code, args, ok);
        case 'D':
            return setGroupChannel(rx, args, head);
        case 'F': {
            // The squelch level takes exactly two upper-case hex digits, no more than squelchMax.
            const auto v = args.size() == 2 ? upperHex(args) : std::nullopt;
            if (!v || *v > rx.squelchMax)
                return std::nullopt;
            rx.squelchLevel = *v;
            return ok;
        }
        case 'G': {
            // Only the M4b parses the preset; on the K26, v stays empty and the command is
            // refused.
            const auto v = isM4b() ? decimal2(args) : std::nullopt;
            if (!v || *v > rx.eqMax)
                return std::nullopt;
            rx.eqPreset = *v;
            return ok;
        }
        case 'K': {
            // The K command takes four hex digits inside the band, both ends included. Setting
            // userFrequency turns on status bit 0.
            const auto v = args.size() == 4 ? upperHex(args) : std::nullopt;
            if (!v || !rx.inBand(*v))
                return std::nullopt;
            rx.frequency = *v;
            rx.userFrequency = true;
            return ok;
        }
        case 'P':
            if (!isM4b())
                return std::nullopt;
            // The reply is whatever takeEqRecord returns for the record.
            return takeEqRecord(rx, frame::decimalAddress(rx.address), args);
        case 'Q':
            if (!isM4b() || (args != "0" && args != "1"))
                return std::nullopt;
            rx.encryption = args == "1";
            return ok;
        case 'R':
            if (!isM4b())
                return std::nullopt;
            // "1" selects antenna B and "2" selects antenna A.
            if (args == "0")
                rx.antenna = Antenna::Diversity;
            else if (args == "1")
                rx.antenna = Antenna::B;
            else if (args == "2")
                rx.antenna = Antenna::A;
            else
                return std::nullopt;
            return ok;
        default:
            return std::nullopt;
        }
    }

    std::optional<std::string> setGroupChannel(Receiver &rx, const std::string &args,
                                               const std::string &head) const
    {
        int g = 0, c = 0;
        if (newGroupChannelForm(rx)) {
            if (args.size() != 4)
                return std::nullopt;
            // New form: two hex digits of group, then two of channel.
            const auto gg = upperHex(args.substr(0, 2));
            const auto cc = upperHex(args.substr(2, 2));
            if (!gg || !cc)
                return std::nullopt;
            g = *gg;
            c = *cc;
        } else {
            // Old form: group as one hex digit, channel as one hex digit with
            // "0" for channel 16.
            if (args.size() != 2)
                return std::nullopt;
            const auto gg = upperHex(args.substr(0, 1));
            const auto cc = upperHex(args.substr(1, 1));
            if (!gg || !cc)
                return std::nullopt;
            g = *gg;
            // "0" stands for channel 16, so "20" selects group 2, channel 16.
            c = *cc == 0 ? 16 : *cc;
        }
        const int code = rx.channelCode(g, c);
        // A group or channel outside the plan changes nothing.
        if (code < 0)
            return std::nullopt;
        rx.group = g;
        rx.channel = c;
        rx.frequency = code;
        // Tuning by channel clears status bit 0. The reply carries the channel's frequency code.
        rx.userFrequency = false;
        return head + frame::hex(code, 4) + frame::CR;
    }

    Family m_family;
};

} // namespace

static bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Strict upper-case hex of exactly the text's length (the receivers take no
// lower case, no blanks, no sign).
std::optional<int> upperHex(const std::string &text)
{
    // At most four digits, so the value stays within 0..0xFFFF.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int v = 0;
    for (const char c : text) {
        if (!isUpperHex(c))
            return std::nullopt;
        // For example, "1A" gives 1 * 16 + 10 = 26.
        v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
}

std::optional<std::string> applyCommonSetting(Receiver &rx, char code, const std::string &args,
                                              const std::string &ok)
{
    switch (code) {
    case 'A':
        if (args == "1")
            rx.connected = true;
        else if (args == "0")
            rx.connected = false;
        else
            return std::nullopt;
        return ok;
    case 'B':
        if (args != "0" && args != "1")
            return std::nullopt;
        rx.muted = args == "1";
        return ok;
    case 'C':
        // The name takes exactly six characters that pass frame::isSafeText.
        if (args.size() != 6 || !frame::isSafeText(args))
            return std::nullopt;
        rx.name = args;
        return ok;
    default:
        return std::nullopt;
    }
}

const FamilyHandler &handlerFor(Family family)
{
    // These function-local statics are built on first use and shared by every caller.
    static const NetworkHandler k26(Family::K26);
    static const NetworkHandler m4b(Family::M4b);
    if (family == Family::Legacy)
        return legacyHandler();
    // Any family other than M4b and Legacy gets the K26 handler.
    return family == Family::M4b ? static_cast<const FamilyHandler &>(m4b) : k26;
}

bool newGroupChannelForm(const Receiver &rx)
{
    if (rx.family == Family::Legacy)
        return false;
    // Legacy receivers never use the new forms.
    return rx.firmwareTenths() >= (rx.family == Family::M4b ? 20 : 12);
}

bool newGroupLimitsForm(const Receiver &rx)
{
    if (rx.family == Family::Legacy)
        return false;
    // The new limits form starts at firmware 1.2 for both network families.
    return rx.firmwareTenths() >= 12;
}

void settle(Receiver &rx, std::int64_t nowMs)
{
    if (rx.qorPending && nowMs >= rx.busyUntilMs) {
        // Clearing the flag means the transfer happens once.
        rx.qorPending = false;
        rx.txFrequency = rx.frequency;
    }
}

std::pair<int, int> rfAt(const Receiver &rx, const Air &air, std::int64_t nowMs)
{
    // Tuned to its own transmitter, the receiver reads that transmitter's wandering levels.
    // Otherwise it reads a carrier it hears, and failing that, the noise floor.
    if (rx.frequency == rx.txFrequency)
        return {rx.rfA.at(rx.polls), rx.rfB.at(rx.polls)};
    if (const auto heard = carrierLevelAt(rx, air, nowMs))
        return *heard;
    return {rx.noiseA, rx.noiseB};
}

std::vector<int> statusFields(const Receiver &rx, const Air &air, std::int64_t nowMs)
{
    const auto [a, b] = rfAt(rx, air, nowMs);
    const int first = rx.deviation.at(rx.polls);
    const int fourth = rx.battery.at(rx.polls);
    if (rx.family != Family::M4b)
        return {first, a, b, fourth};
    // In diversity mode the M4b reports the stronger antenna and the receiver's diversity code; a
    // fixed antenna reports that antenna's level with 135 or 45.
    int rf = std::max(a, b);
    int diversity = rx.diversity;
    if (rx.antenna == Antenna::A) {
        rf = a;
        diversity = 135;
    } else if (rx.antenna == Antenna::B) {
        rf = b;
        diversity = 45;
    }
    return {first, rf, diversity, fourth};
}

} // namespace sim
