// Bank file reader. The format is described at the top of bank.h: INI-like
// sections ([air], [receiver NN]) of "key = value" lines. Anything it does not
// understand is refused with a BankError that names the line; no input makes
// it read outside its text or build a receiver the checks would refuse.
#include "bank.h"

#include "legacyreceiver.h"

#include "common/framing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

// A bank file larger than this is not a bank file.
constexpr std::size_t MaxBankBytes = 1 << 20;
// Longest line accepted; fromText refuses a longer one before it checks its characters.
constexpr std::size_t MaxLineBytes = 4096;

// Strips leading and trailing whitespace as isspace sees it, including the CR that a CRLF file
// leaves at each line end. Each byte is cast to unsigned char because isspace on a negative char
// is undefined.
std::string trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Lower-cases byte by byte, so only ASCII letters change; this is what makes keys, section names,
// families and yes/no words case-insensitive.
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits on runs of whitespace; blank input gives an empty vector, which callers count as zero
// words.
std::vector<std::string> words(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Carries the current line number, which fromText advances and finish resets to a section's
// header. Every helper reports errors through fail, so none of them returns a bad value.
struct Parser {
    int line = 0;

    [[noreturn]] void fail(const std::string &what) const
    {
        throw BankError("bank file line " + std::to_string(line) + ": " + what);
    }

    // Decimal, or hexadecimal after "0x"; within lo..hi.
    int number(const std::string &text, int lo, int hi, const std::string &what) const
    {
        std::string t = text;
        int base = 10;
        // "0x" alone is not taken as a prefix (size must exceed 2), so it stays base 10 and fails
        // on the 'x'.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            base = 16;
            t = t.substr(2);
        }
        // At most nine digits, so a decimal value stays below 10^9 before the range check.
        if (t.empty() || t.size() > 9)
            fail(what + ": \"" + text + "\" is not a number");
        long v = 0;
        for (const char c : t) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                fail(what + ": \"" + text + "\" is not a number");
            // Example: "0x1F" gives 1*16 + 15 = 31.
            v = v * base + d;
        }
        // The range is checked on the full value, so "0x100" for a 0..255 field fails here rather
        // than wrapping.
        if (v < lo || v > hi)
            fail(what + ": " + text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
        return static_cast<int>(v);
    }

    // MHz with up to three decimals, on the 25 kHz grid; returns the code.
    int mhz(const std::string &text, const std::string &what) const
    {
        // Builds the value in kHz straight from the digits: integer part, then up to three
        // decimals, then pads to three decimals.
        long khz = 0;
        size_t i = 0;
        int intDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            khz = khz * 10 + (text[i] - '0');
            ++i;
            // Six integer digits fail at once.
            if (++intDigits > 5)
                fail(what + ": \"" + text + "\" is not a frequency in MHz");
        }
        int decimals = 0;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && decimals < 3) {
                khz = khz * 10 + (text[i] - '0');
                ++i;
                ++decimals;
            }
        }
        // A fourth decimal is not consumed, so it leaves i short of the end and fails here, as do
        // a missing integer part and any trailing text.
        if (intDigits == 0 || i != text.size())
            fail(what + ": \"" + text + "\" is not a frequency in MHz (at most three decimals)");
        // Example: "606.5" reads as 6065 with one decimal, then is padded to 606500 kHz, which
        // gives code 606500 / 25 = 24260.
        for (; decimals < 3; ++decimals)
            khz *= 10;
        // Example: "606.510" is 606510 kHz, remainder 10, refused.
        if (khz % 25 != 0)
            fail(what + ": " + text + " MHz is not on the 25 kHz grid");
        const long code = khz / 25;
        // The highest code, 0xFFFF, is 1638.375 MHz.
        if (code > 0xFFFF)
            fail(what + ": " + text + " MHz is beyond the four-digit frequency code");
        return static_cast<int>(code);
    }

    // Example: "0x50 ~4" gives base 80 and wander 4; without a second word the wander keeps
    // Level's own default.
    Level level(const std::string &value, const std::string &what) const
    {
        const auto w = words(value);
        if (w.empty() || w.size() > 2)
            fail(what + ": expected a value and an optional ~wander");
        Level l;
        l.base = number(w[0], 0, 255, what);
        if (w.size() == 2) {
            // A bare "~" is refused by the size check before substr.
            if (w[1].size() < 2 || w[1][0] != '~')
                fail(what + ": the wander is written ~n");
            l.wander = number(w[1].substr(1), 0, 127, what + " wander");
        }
        return l;
    }

    bool yesNo(const std::string &value, const std::string &what) const
    {
        const std::string v = lower(value);
        if (v == "yes" || v == "on" || v == "1" || v == "true")
            return true;
        if (v == "no" || v == "off" || v == "0" || v == "false")
            return false;
        // fail never returns, so no value is needed after it.
        fail(what + ": expected yes or no");
    }

    // Example: "606.500 0x70 0x68 drift 150 30" gives code 24260, RF A 112, RF B 104, drift 150
    // kHz, period 30000 ms.
    Carrier carrier(const std::string &value) const
    {
        auto w = words(value);
        Carrier c;
        // An optional tail "drift <kHz> <seconds>".
        const auto drift = std::find_if(w.begin(), w.end(), [](const std::string &s) { return lower(s) == "drift"; });
        if (drift != w.end()) {
            // Exactly two words must follow "drift", so it can only end the line.
            if (w.end() - drift != 3)
                fail("carrier: the drift is written drift <kHz> <seconds>");
            c.driftKHz = number(*(drift + 1), 1, 100000, "carrier drift kHz");
            c.driftPeriodMs = 1000 * number(*(drift + 2), 1, 86400, "carrier drift seconds");
            // Erasing the tail leaves only MHz and RF values for the count check below.
            w.erase(drift, w.end());
        }
        if (w.size() < 2 || w.size() > 3)
            fail("carrier: expected MHz, RF A and an optional RF B");
        c.code = mhz(w[0], "carrier");
        c.rfA = number(w[1], 0, 255, "carrier RF A");
        // Without RF B the carrier is heard at the same level on both antennas.
        c.rfB = w.size() == 3 ? number(w[2], 0, 255, "carrier RF B") : c.rfA;
        return c;
    }
};

// What a receiver section said, before it is put together.
struct Section {
    // Line of the section header, used for errors found only after the whole file is read.
    int line = 0;
    Receiver rx;
    // The has* flags let finish tell which keys were given, since defaults depend on family and
    // firmware and are only applied once the section is complete.
    bool hasFamily = false, hasFirmware = false;
    bool hasFrequency = false, hasTx = false, hasBand = false, hasPlan = false;
    // Kept here rather than in rx because whether it is a user frequency is only known once the
    // plan is complete.
    int frequency = 0;
    std::vector<std::pair<int, std::vector<int>>> groups; // group.N lines
    // Plan steps are in frequency codes (25 kHz units), already divided down from the kHz in the
    // file.
    int planGroups = 0, planChannels = 0, planFirst = 0, planChannelStep = 0, planGroupStep = 0;
};

// Applies one key of a receiver section. A repeated simple key overwrites the earlier value,
// carrier lines accumulate, and each group.N may appear only once.
void applyKey(Parser &p, Section &s, const std::string &key, const std::string &value)
{
    Receiver &rx = s.rx;
    if (key == "family") {
        const std::string v = lower(value);
        if (v == "k26")
            rx.family = Family::K26;
        else if (v == "m4b")
            rx.family = Family::M4b;
        else if (v == "legacy")
            rx.family = Family::Legacy;
        else
            p.fail("family: expected K26, M4b or legacy, not \"" + value + "\"");
        s.hasFamily = true;
    } else if (key == "firmware") {
        // Exactly one digit, a dot and two digits, as checkReceiver demands again.
        if (value.size() != 4 || !std::isdigit(static_cast<unsigned char>(value[0])) || value[1] != '.'
            || !std::isdigit(static_cast<unsigned char>(value[2]))
            || !std::isdigit(static_cast<unsigned char>(value[3])))
            p.fail("firmware: expected M.mm (for example 1.15), not \"" + value + "\"");
        rx.firmware = value;
        s.hasFirmware = true;
    } else if (key == "name") {
        // Which characters a receiver may hold depends on its family (see
        // checkReceiver); no name holds a control character but the CR a
        // legacy receiver may hold, written "\r" ("\\" is a backslash; any
        // other backslash stands for itself).
        std::string name;
        // Example: the file text AB\rCDE becomes A, B, CR, C, D, E, six bytes.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'r' || value[i + 1] == '\\')) {
                name += value[i + 1] == 'r' ? '\r' : '\\';
                ++i;
            } else {
                name += value[i];
            }
        }
        // This is only the family-independent part of the name rule; bytes from 0x80 up pass here.
        if (name.size() > 6 || !std::all_of(name.begin(), name.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return (u >= 0x20 && u != 0x7F) || c == '\r';
            }))
            p.fail("name: at most six characters, none of them a control character but a CR written \\r");
        // Padding to six, e.g. "VOCAL" becomes "VOCAL ".
        rx.name = name + std::string(6 - name.size(), ' ');
    } else if (key == "band_code") {
        if (value.size() != 2 || !frame::isSafeText(value))
            p.fail("band_code: expected two printable characters");
        rx.bandCode = value;
    } else if (key == "band") {
        const auto w = words(value);
        if (w.size() != 2)
            p.fail("band: expected start and stop in MHz");
        // Example: "798.000 822.000" gives codes 31920 and 32880, so bandSteps is 960.
        const int start = p.mhz(w[0], "band start");
        const int stop = p.mhz(w[1], "band stop");
        if (stop <= start)
            p.fail("band: the stop must lie above the start");
        rx.bandStart = start;
        // The band is kept as a start code and a width in codes, not as a stop.
        rx.bandSteps = stop - start;
        s.hasBand = true;
    } else if (key == "plan") {
        const auto w = words(value);
        if (w.size() != 5)
            p.fail("plan: expected groups, channels, first MHz, channel step kHz, group step kHz");
        s.planGroups = p.number(w[0], 1, 255, "plan groups");
        s.planChannels = p.number(w[1], 1, 255, "plan channels");
        s.planFirst = p.mhz(w[2], "plan first frequency");
        const int cs = p.number(w[3], 0, 100000, "plan channel step");
        const int gs = p.number(w[4], 0, 100000, "plan group step");
        // Example: 1875 and 250 kHz become 75 and 10 codes.
        if (cs % 25 != 0 || gs % 25 != 0)
            p.fail("plan: the steps must be multiples of 25 kHz");
        s.planChannelStep = cs / 25;
        s.planGroupStep = gs / 25;
        s.hasPlan = true;
    } else if (key.rfind("group.", 0) == 0) {
        // The text after "group.", e.g. "3" in "group.3", is the group number.
        const int g = p.number(key.substr(6), 1, 255, "group number");
        std::vector<int> codes;
        for (const auto &w : words(value))
            codes.push_back(p.mhz(w, key));
        // The frequencies are converted first, so a bad one is reported before a wrong count.
        if (codes.empty() || codes.size() > 255)
            p.fail(key + ": expected 1..255 frequencies");
        // Only group.N lines from this section are compared.
        for (auto &entry : s.groups) {
            if (entry.first == g)
                p.fail(key + " given twice");
        }
        s.groups.emplace_back(g, std::move(codes));
    } else if (key == "group") {
        rx.group = p.number(value, 1, 255, "group");
    } else if (key == "channel") {
        rx.channel = p.number(value, 1, 255, "channel");
    } else if (key == "frequency") {
        // Stored aside: finish compares it with the group/channel code to decide whether it is a
        // user frequency.
        s.frequency = p.mhz(value, "frequency");
        s.hasFrequency = true;
    } else if (key == "tx") {
        // Without tx, finish sets the transmitter to the tuned frequency.
        rx.txFrequency = p.mhz(value, "tx");
        s.hasTx = true;
    } else if (key == "muted") {
        rx.muted = p.yesNo(value, "muted");
    } else if (key == "calibration") {
        const auto w = words(value);
        if (w.size() != 4)
            p.fail("calibration: expected low A, low B, high A, high B");
        rx.calLowA = p.number(w[0], 0, 255, "calibration low A");
        rx.calLowB = p.number(w[1], 0, 255, "calibration low B");
        rx.calHighA = p.number(w[2], 0, 255, "calibration high A");
        rx.calHighB = p.number(w[3], 0, 255, "calibration high B");
    } else if (key == "squelch") {
        const auto w = words(value);
        if (w.size() != 4)
            p.fail("squelch: expected maximum, level, threshold base, threshold step");
        rx.squelchMax = p.number(w[0], 0, 255, "squelch maximum");
        rx.squelchLevel = p.number(w[1], 0, 255, "squelch level");
        rx.squelchThresholdBase = p.number(w[2], 0, 255, "squelch threshold");
        rx.squelchThresholdStep = p.number(w[3], 0, 255, "squelch threshold step");
    } else if (key == "eq") {
        const auto w = words(value);
        if (w.size() != 2)
            p.fail("eq: expected highest preset and current preset");
        rx.eqMax = p.number(w[0], 0, 99, "eq maximum");
        rx.eqPreset = p.number(w[1], 0, 99, "eq preset");
    } else if (key == "antenna") {
        const std::string v = lower(value);
        if (v == "diversity" || v == "d")
            rx.antenna = Antenna::Diversity;
        else if (v == "a")
            rx.antenna = Antenna::A;
        else if (v == "b")
            rx.antenna = Antenna::B;
        else
            p.fail("antenna: expected diversity, A or B");
    } else if (key == "encryption") {
        rx.encryption = p.yesNo(value, "encryption");
    } else if (key == "deviation" || key == "audio") {
        rx.deviation = p.level(value, key);
    } else if (key == "rf_a" || key == "rf") {
        rx.rfA = p.level(value, key);
        // The alias "rf" fills both antennas; "rf_a" alone leaves RF B as it was.
        if (key == "rf")
            rx.rfB = rx.rfA;
    } else if (key == "rf_b") {
        rx.rfB = p.level(value, key);
    } else if (key == "battery") {
        rx.battery = p.level(value, key);
    } else if (key == "diversity") {
        rx.diversity = p.number(value, 0, 255, "diversity");
    } else if (key == "noise") {
        const auto w = words(value);
        if (w.empty() || w.size() > 2)
            p.fail("noise: expected RF A and an optional RF B");
        rx.noiseA = p.number(w[0], 0, 255, "noise");
        // Without a second value, RF B takes RF A's noise.
        rx.noiseB = w.size() == 2 ? p.number(w[1], 0, 255, "noise") : rx.noiseA;
    } else if (key == "carrier") {
        // Each carrier line adds a transmitter heard only by this receiver.
        rx.carriers.push_back(p.carrier(value));
    } else if (key == "qor_ms") {
        rx.qorMs = p.number(value, 0, 600000, "qor_ms");
    } else if (key == "retune_ms") {
        rx.retuneMs = p.number(value, 0, 10000, "retune_ms");
    } else if (applyLegacyKey(key, value, rx, [&p](const std::string &m) { p.fail(m); })) {
    } else {
        // Reached only when applyLegacyKey does not take the key; its own errors go through
        // p.fail, so they also name the line.
        p.fail("unknown key \"" + key + "\"");
    }
}

// Completes a section once the whole file is read. Only the band and the plan come from
// makeReceiver's defaults, chosen by family and firmware; other fields keep what the section set.
Receiver finish(Parser &p, Section &s)
{
    // Errors found here name the section's header line, not the last line read.
    p.line = s.line;
    if (!s.hasFamily)
        p.fail("receiver " + std::to_string(s.rx.address) + ": no family");
    if (!s.hasFirmware)
        p.fail("receiver " + std::to_string(s.rx.address) + ": no firmware");
    Receiver rx = s.rx;
    const Receiver defaults = makeReceiver(rx.family, rx.address, rx.firmware);
    if (!s.hasBand) {
        rx.bandStart = defaults.bandStart;
        rx.bandSteps = defaults.bandSteps;
    }
    // Precedence: a plan key builds the whole plan; otherwise the default plan is used unless
    // group.N lines exist, in which case they alone define it.
    if (s.hasPlan) {
        makePlan(rx, s.planGroups, s.planChannels, s.planFirst, s.planChannelStep, s.planGroupStep);
    } else if (s.groups.empty()) {
        rx.plan = defaults.plan;
        // Example: band starting at 798.000 (31920) against the default 24240 moves every channel
        // up by 7680 codes.
        if (s.hasBand) {
            // Move the default plan into the band given.
            for (auto &g : rx.plan)
                for (int &c : g)
                    c += rx.bandStart - defaults.bandStart;
        }
    } else {
        rx.plan.clear();
    }
    // group.N lines replace their group and may extend the plan past its end; groups they skip
    // stay empty and fail below.
    for (auto &[g, codes] : s.groups) {
        if (g > static_cast<int>(rx.plan.size()))
            rx.plan.resize(static_cast<size_t>(g));
        rx.plan[static_cast<size_t>(g - 1)] = codes;
    }
    for (size_t g = 0; g < rx.plan.size(); ++g) {
        if (rx.plan[g].empty())
            p.fail("receiver " + std::to_string(rx.address) + ": group " + std::to_string(g + 1)
                   + " has no channels (groups must run 1..N)");
    }
    // A negative code means the current group/channel is not in the plan.
    const int channelCode = rx.channelCode(rx.group, rx.channel);
    if (channelCode < 0)
        p.fail("receiver " + std::to_string(rx.address) + ": group " + std::to_string(rx.group)
               + " channel " + std::to_string(rx.channel) + " is not in the plan");
    // Without a frequency key the receiver sits on its channel, so userFrequency is false.
    rx.frequency = s.hasFrequency ? s.frequency : channelCode;
    rx.userFrequency = rx.frequency != channelCode;
    if (!s.hasTx)
        rx.txFrequency = rx.frequency;
    return rx;
}

} // namespace

// Rounds to whole kHz first, so 606.5 gives 606500 kHz and code 24260; negatives, values past code
// 0xFFFF and off-grid values give -1.
int codeOfMHz(double mhz)
{
    const double khz = std::round(mhz * 1000.0);
    if (khz < 0 || khz > 25.0 * 0xFFFF || std::fmod(khz, 25.0) != 0.0)
        return -1;
    return static_cast<int>(khz / 25.0);
}

// Groups and channels are counted from zero here, so group 0 channel 0 is firstCode.
void makePlan(Receiver &rx, int groups, int channels, int firstCode, int channelStepCodes,
              int groupStepCodes)
{
    // A negative group count yields an empty plan and the loop does nothing.
    rx.plan.assign(static_cast<size_t>(std::max(groups, 0)), {});
    for (int g = 0; g < groups; ++g) {
        for (int c = 0; c < channels; ++c)
            rx.plan[static_cast<size_t>(g)].push_back(firstCode + c * channelStepCodes + g * groupStepCodes);
    }
}

Receiver makeReceiver(Family family, int address, const std::string &firmware, const std::string &name)
{
    Receiver rx;
    rx.family = family;
    rx.address = address;
    rx.firmware = firmware;
    // Longer names are cut to six and shorter ones padded with blanks.
    rx.name = name.substr(0, 6) + std::string(6 - std::min<size_t>(name.size(), 6), ' ');
    // 606000 kHz is code 24240; 960 codes of 25 kHz span 24 MHz, up to 630.000. The plan starts
    // 500 kHz in (24260, 606.500) with 56 codes between channels and 5 between groups, so its top
    // channel is 24260 + 15*56 + 15*5 = 25175 with 16 groups, below the band end 25200.
    rx.bandStart = 606000 / 25;
    rx.bandSteps = 960;
    // Old reply forms carry the group count as one hex digit.
    const bool oldForm = !newGroupChannelForm(rx) || !newGroupLimitsForm(rx);
    // 1.4 MHz between channels, 125 kHz between groups: all inside the band.
    makePlan(rx, oldForm ? 12 : 16, 16, rx.bandStart + 20, 1400 / 25, 125 / 25);
    rx.group = 1;
    rx.channel = 1;
    // The plan was just built with at least one group and channel, so plan[0][0] exists.
    rx.frequency = rx.plan[0][0];
    rx.txFrequency = rx.frequency;
    if (family == Family::Legacy)
        makeLegacyDefaults(rx);
    // Values applied only for the M4b family; other families keep Receiver's own defaults apart
    // from the legacy ones set above.
    if (family == Family::M4b) {
        rx.squelchMax = 5;
        rx.squelchLevel = 2;
        rx.squelchThresholdBase = 0x10;
        rx.squelchThresholdStep = 6;
        rx.deviation = {4, 0}; // audio code
        rx.battery = {5, 0};   // battery code
    }
    return rx;
}

// Runs the checks in order and returns the first problem with the receiver's address in front; an
// empty string means every check passed.
std::string checkReceiver(const Receiver &rx)
{
    const std::string who = "receiver " + std::to_string(rx.address) + ": ";
    if (rx.address < 1 || rx.address > 64)
        return who + "address must be 1..64";
    const std::string &fw = rx.firmware;
    if (fw.size() != 4 || !std::isdigit(static_cast<unsigned char>(fw[0])) || fw[1] != '.'
        || !std::isdigit(static_cast<unsigned char>(fw[2])) || !std::isdigit(static_cast<unsigned char>(fw[3])))
        return who + "firmware must be M.mm";
    // A legacy receiver's name is a field at a fixed place of its settings
    // reply: any character can stand there (its family check says which).
    if (rx.name.size() != 6 || (rx.family != Family::Legacy && !frame::isSafeText(rx.name)))
        return who + "name must be six printable characters without # % $";
    if (rx.bandCode.size() != 2 || !frame::isSafeText(rx.bandCode))
        return who + "band code must be two printable characters";
    // Start plus width must stay a four-digit hex code.
    if (rx.bandStart < 0 || rx.bandSteps <= 0 || rx.bandStart + rx.bandSteps > 0xFFFF)
        return who + "band out of range";
    if (rx.plan.empty())
        return who + "no group/channel plan";
    const bool oldD = !newGroupChannelForm(rx);
    const bool oldH = !newGroupLimitsForm(rx);
    // Firmware using either old reply form is limited to 15 groups and 16 channels per group;
    // otherwise 255 each.
    const int maxGroups = (oldD || oldH) ? 15 : 255;
    const int maxChannels = (oldD || oldH) ? 16 : 255;
    if (rx.groupCount() > maxGroups)
        return who + "firmware " + rx.firmware + " reports at most " + std::to_string(maxGroups) + " groups";
    for (int g = 1; g <= rx.groupCount(); ++g) {
        const int n = rx.channelCount(g);
        if (n < 1 || n > maxChannels)
            return who + "group " + std::to_string(g) + " must have 1.." + std::to_string(maxChannels)
                + " channels";
        // With the new limits form only one channel count is reported, so every group must match
        // group 1.
        if (!oldH && n != rx.channelCount(1))
            return who + "firmware " + rx.firmware
                + " reports one channel count for all groups: every group needs "
                + std::to_string(rx.channelCount(1)) + " channels";
        // Each channel is checked against the band, not only the first and last.
        for (int c = 1; c <= n; ++c) {
            if (!rx.inBand(rx.channelCode(g, c)))
                return who + "group " + std::to_string(g) + " channel " + std::to_string(c)
                    + " lies outside the band";
        }
    }
    if (rx.channelCode(rx.group, rx.channel) < 0)
        return who + "current group/channel not in the plan";
    if (!rx.inBand(rx.frequency))
        return who + "frequency outside the band";
    if (rx.txFrequency < 0 || rx.txFrequency > 0xFFFF)
        return who + "transmitter frequency out of range";
    // A legacy receiver's squelch is one value of its own (checked with the
    // family); the maximum is the network families'.
    if (rx.squelchMax > 255 || rx.squelchLevel < 0
        || (rx.family != Family::Legacy && rx.squelchLevel > rx.squelchMax))
        return who + "squelch level must lie within 0..maximum";
    // An eqMax of 0 allows only preset 0.
    if (rx.eqMax < 0 || rx.eqMax > 99 || rx.eqPreset < 0 || rx.eqPreset > rx.eqMax)
        return who + "EQ preset must lie within 0..highest";
    // Raw protocol bytes; each must fit in one byte.
    for (const int v : {rx.calLowA, rx.calLowB, rx.calHighA, rx.calHighB, rx.diversity, rx.noiseA, rx.noiseB})
        if (v < 0 || v > 255)
            return who + "raw values must be 0..255";
    if (rx.qorMs < 0)
        return who + "QOR time must not be negative";
    // The family-specific legacy checks run only after all the common ones pass.
    if (rx.family == Family::Legacy) {
        const std::string problem = checkLegacyReceiver(rx);
        if (!problem.empty())
            return who + problem;
    }
    return {};
}

// Checks before the address test, so a receiver that is both invalid and duplicated reports the
// check failure.
Bank &Bank::add(Receiver rx)
{
    const std::string problem = checkReceiver(rx);
    if (!problem.empty())
        throw BankError(problem);
    // Returns *this so calls can be chained.
    if (find(rx.address))
        throw BankError("receiver " + std::to_string(rx.address) + ": address used twice");
    receivers.push_back(std::move(rx));
    return *this;
}

// Linear search by address; the pointer stays valid only until receivers grows.
Receiver *Bank::find(int address)
{
    for (auto &rx : receivers)
        if (rx.address == address)
            return &rx;
    return nullptr;
}

const Receiver *Bank::find(int address) const
{
    for (const auto &rx : receivers)
        if (rx.address == address)
            return &rx;
    return nullptr;
}

// Reads every line before building any receiver, so keys within a section may come in any order;
// receivers are finished and checked in file order afterwards.
Bank Bank::fromText(const std::string &text)
{
    if (text.size() > MaxBankBytes)
        throw BankError("bank file: larger than " + std::to_string(MaxBankBytes) + " bytes");
    Parser p;
    Bank bank;
    std::vector<Section> sections;
    // Tracks which kind of section the following keys belong to.
    enum { None, AirSection, ReceiverSection } where = None;

    std::istringstream in(text);
    std::string raw;
    // getline strips the LF; a CR before it remains in raw.
    while (std::getline(in, raw)) {
        ++p.line;
        if (raw.size() > MaxLineBytes)
            p.fail("line too long");
        // Tab and CR are the only control bytes allowed, so CRLF files and tab-indented lines
        // pass; a NUL anywhere fails.
        for (const unsigned char c : raw) {
            if (c == 0 || (c < 0x20 && c != '\t' && c != '\r'))
                p.fail("control character in the text");
        }
        const std::string t = trim(raw);
        // Blank lines and lines whose first non-blank character is # or ; are skipped.
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        // The header must end with "]" after trimming; the words inside are parsed on their own.
        if (t[0] == '[') {
            if (t.back() != ']')
                p.fail("section header without \"]\"");
            // Example: "[receiver 03]" gives the words "receiver" and "03", address 3.
            const auto w = words(t.substr(1, t.size() - 2));
            if (w.size() == 1 && lower(w[0]) == "air") {
                where = AirSection;
            } else if (w.size() == 2 && lower(w[0]) == "receiver") {
                Section s;
                s.line = p.line;
                // Duplicate addresses are caught at the header, before any key of the second
                // section is read.
                s.rx.address = p.number(w[1], 1, 64, "receiver address");
                for (const auto &other : sections)
                    if (other.rx.address == s.rx.address)
                        p.fail("receiver " + w[1] + " given twice");
                sections.push_back(std::move(s));
                where = ReceiverSection;
            } else {
                p.fail("unknown section \"" + t + "\" (expected [air] or [receiver NN])");
            }
            continue;
        }
        // Splits at the first "=", so a value may itself contain "=".
        const auto eq = t.find('=');
        if (eq == std::string::npos)
            p.fail("expected key = value");
        // The key is trimmed and lowered; the value keeps its case for names and band codes.
        const std::string key = lower(trim(t.substr(0, eq)));
        const std::string value = trim(t.substr(eq + 1));
        if (key.empty())
            p.fail("empty key");
        if (where == None)
            p.fail("\"" + key + "\" outside a section");
        // [air] takes only carrier lines; they go to every receiver's shared Air.
        if (where == AirSection) {
            if (key != "carrier")
                p.fail("unknown key \"" + key + "\" in [air]");
            bank.air.carriers.push_back(p.carrier(value));
            continue;
        }
        // where is ReceiverSection only after a section was pushed, so sections.back() exists.
        applyKey(p, sections.back(), key, value);
    }
    // A file of only comments or only [air] is refused.
    if (sections.empty())
        throw BankError("bank file: no [receiver NN] section");
    for (auto &s : sections) {
        Receiver rx = finish(p, s);
        const std::string problem = checkReceiver(rx);
        if (!problem.empty())
            throw BankError("bank file line " + std::to_string(s.line) + ": " + problem);
        bank.receivers.push_back(std::move(rx));
    }
    return bank;
}

// Reads in 4096-byte chunks and stops once past MaxBankBytes, so an oversized file is not read
// whole.
Bank Bank::fromFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw BankError("cannot open bank file " + path);
    std::string text;
    char buf[4096];
    // The gcount test takes in the short last chunk, on which read reports failure.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        text.append(buf, static_cast<size_t>(f.gcount()));
        if (text.size() > MaxBankBytes)
            throw BankError("bank file " + path + ": larger than " + std::to_string(MaxBankBytes) + " bytes");
    }
    if (f.bad())
        throw BankError("cannot read bank file " + path);
    // Errors from parsing are rethrown with the path in front of the line number.
    try {
        return fromText(text);
    } catch (const BankError &e) {
        throw BankError(path + ": " + e.what());
    }
}

} // namespace sim
