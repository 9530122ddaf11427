/*
 * Decides what the detail page's settings controls do from their box texts and the receiver
 * record. Group limits come from one hexadecimal digit per place of the limits text and feed the
 * group and channel checks and wraps. Frequency entries are checked against the band boxes and put
 * onto the 25 kHz grid. Name and address entries are filtered and classified for the form.
 */
#include "legacy/page/pagesettings.h"

#include "legacy/page/pagenumbers.h"

#include <cmath>

namespace kvtpage {

GroupLimits ReadGroupLimits(std::string_view limitsText)
{
    GroupLimits limits;
    // The first character is the group count. A missing digit, a zero or a value above 11 sets the
    // flag and falls back to 11 groups.
    limits.GroupLimit = static_cast<int>(HexValue(Field(limitsText, 1, 1)));
    if (limits.GroupLimit > kMaxGroups || limits.GroupLimit == 0) {
        limits.wrongGroupLimit = true;
        limits.GroupLimit = kMaxGroups;
    }
    for (int g = 1; g <= kMaxGroups; ++g) {
        // Character g + 1 holds group g's channel count, so group 1 reads the second character.
        int channels = static_cast<int>(HexValue(Field(limitsText, g + 1, 1)));
        // "0" within the group limit stands for 16 channels; groups beyond
        // the limit keep their digit.
        if (channels == 0 && g <= limits.GroupLimit)
            channels = 16;
        limits.ChannelLimit[static_cast<size_t>(g)] = channels;
    }
    return limits;
}

int ChannelsOf(const GroupLimits &limits, int group)
{
    return group >= 1 && group <= kMaxGroups ? limits.ChannelLimit[static_cast<size_t>(group)] : 0;
}

GroupChannelCheck CheckGroupChannel(int group, int channel, const GroupLimits &limits)
{
    GroupChannelCheck c {group, channel, false, false};
    if (c.Group > limits.GroupLimit || c.Group < 1) {
        c.wrongGroup = true;
        c.Group = limits.GroupLimit;
    }
    const int channels = ChannelsOf(limits, c.Group);
    if (c.Channel > channels) {
        c.wrongChannel = true;
        c.Channel = channels;
    } else if (c.Channel == 0) {
        c.Channel = 16; // the receiver reports channel 16 as 0
    }
    return c;
}

int NextChannel(int channel, int channelLimit, bool up)
{
    if (up)
        return channel < channelLimit ? channel + 1 : 1;
    return channel < 2 ? channelLimit : channel - 1;
}

GroupChannel NextGroup(int group, int channel, const GroupLimits &limits, bool up)
{
    GroupChannel gc {group, channel};
    if (up)
        gc.Group = group < limits.GroupLimit ? group + 1 : 1;
    else
        gc.Group = group < 2 ? limits.GroupLimit : group - 1;
    // The group wraps like NextChannel. The channel is only ever lowered: channel 12 moving to a
    // group of 8 channels becomes 8.
    const int channels = ChannelsOf(limits, gc.Group);
    if (gc.Channel > channels)
        gc.Channel = channels;
    return gc;
}

namespace {
// A frequency in whole kHz for the band-edge tests.
double wholeKHz(double mhz) { return RoundHalfEven(mhz * 1000.0); }
} // namespace

std::optional<double> StepFrequency(std::string_view freqBox, int stepCode, bool up, std::string_view bandStartBox,
                                    std::string_view bandStopBox)
{
    const auto now = NumberOf(freqBox);
    const auto start = NumberOf(bandStartBox);
    const auto stop = NumberOf(bandStopBox);
    if (!now || !start || !stop)
        return std::nullopt;
    // Step code 4 moves 0.1 MHz. The edge tests compare rounded kHz, so floating-point error just
    // past a band edge does not wrap.
    double f = *now + (up ? 1 : -1) * stepCode * 0.025;
    if (wholeKHz(f) > wholeKHz(*stop))
        f = *start;
    if (wholeKHz(f) < wholeKHz(*start))
        f = *stop;
    return f;
}

FrequencyEntry EnterFrequency(std::string_view freqBox, std::string_view bandStartBox, std::string_view bandStopBox)
{
    FrequencyEntry e;
    if (freqBox.empty())
        return e;
    const auto number = NumberOf(freqBox);
    if (!number) {
        e.kind = FrequencyEntry::NotNumeric;
        return e;
    }
    const double k = *number * 1000.0;
    const auto start = NumberOf(bandStartBox);
    const auto stop = NumberOf(bandStopBox);
    if (!start || !stop || k < *start * 1000.0 || k > *stop * 1000.0) {
        e.kind = FrequencyEntry::OutOfRange;
        return e;
    }
    // Down onto the 25 kHz grid.
    const double r = std::fmod(RoundHalfEven(k), 25.0);
    e.kind = FrequencyEntry::Tune;
    e.MHz = (k - r) / 1000.0;
    e.Code = ComputeNA(e.MHz);
    return e;
}

bool NameKeyRefused(int keyCode)
{
    // Below 42 only Backspace (8), Enter (13) and Space (32) pass. Above it, codes 42..57 and the
    // capitals 65..90 pass.
    if (keyCode < 42)
        return keyCode != 8 && keyCode != 13 && keyCode != 32;
    return (keyCode >= 58 && keyCode <= 64) || keyCode > 90;
}

std::optional<std::string> NameFromBox(std::string_view boxText)
{
    std::string name;
    for (char c : boxText) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        const int code = static_cast<unsigned char>(c);
        // Backspace and Enter pass the key filter, but inside the text they refuse the name.
        if (NameKeyRefused(code) || code == 8 || code == 13)
            return std::nullopt;
        name += c;
    }
    // Six blanks are appended before the cut: "ab" becomes "AB" followed by four blanks.
    name += "      ";
    return name.substr(0, 6);
}

AddressEntry EnterAddress(std::string_view boxText, std::string_view currentAddrHex,
                          const std::vector<KnownReceiver> &others)
{
    AddressEntry e;
    const auto number = NumberOf(boxText);
    if (!number)
        return e;
    // Rounded half to even, so 2.5 asks for address 2 and 64.5 for 64.
    const double n = RoundHalfEven(*number);
    if (n < 1 || n > 64) {
        e.kind = AddressEntry::OutOfRange;
        return e;
    }
    e.Address = static_cast<int>(n);
    e.AddrHex = HexDigits(e.Address, 2);
    // Compared as two upper-case hexadecimal digits; address 10 gives "0A".
    if (e.AddrHex == currentAddrHex) {
        e.kind = AddressEntry::Unchanged;
        return e;
    }
    for (const KnownReceiver &r : others) {
        // Only online records block an address; offline ones are left to the line's query.
        if (r.Online && r.Address == e.Address) {
            e.kind = AddressEntry::InUse;
            return e;
        }
    }
    e.kind = AddressEntry::Ask;
    return e;
}

std::string AddressInUseText(int address)
{
    return "Address  " + std::to_string(address) + " is already used by another receiver !";
}

} // namespace kvtpage
