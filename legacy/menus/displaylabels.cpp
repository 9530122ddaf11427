/*
 * Turns receiver values into the fixed texts that the name labels and menus show. It uses snprintf
 * and std::to_string, so the digits and the decimal point do not follow the locale. The TV-region,
 * help-path and menu-caption helpers stand alone.
 */
#include "displaylabels.h"

#include <cstdio>

namespace kvt {

char DisplayModeDigit(int mode)
{
    switch (mode) {
    case ModeGroupChannel: return '0';
    case ModeFrequency: return '1';
    case ModeSquelch: return '2';
    case ModeAddressName: return '4';
    case ModeAddress: return '5';
    default: return 0;
    }
}

std::string GroupChannelText(int group, int channel, bool userFreqMode)
{
    if (userFreqMode)
        return "GCH  ****";
    return "GCH  " + std::to_string(group) + " - " + std::to_string(channel);
}

// Example: code value 18170 gives 18170 x 25 + 65750 = 520000 kHz, printed as 520 and 000 on
// either side of the point: "520.000MHz".
std::string FrequencyText(long codeValue)
{
    // Whole kHz: the three decimals of the MHz value are exact.
    const long khz = codeValue * 25 + 65750;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03ld.%03ldMHz", khz / 1000, khz % 1000);
    return buf;
}

std::string SquelchText(int squelch)
{
    return "SQ  " + std::to_string(squelch);
}

std::string AddressText(int address)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", address);
    return buf;
}

std::string AddressNameText(int address, const std::string &name)
{
    return AddressText(address) + " " + name;
}

std::string LoadedNameText(int address, const std::string &name)
{
    return AddressText(address) + "-" + name;
}

int CheckedTvRegion(int tvType)
{
    return (tvType >= 0 && tvType <= 5) ? tvType : 4;
}

std::string HelpFilePath(const std::string &programFolder)
{
    // A folder that ends in "/" gets no second separator, and an empty folder gives "/KVT.HLP".
    if (!programFolder.empty() && programFolder.back() == '/')
        return programFolder + "KVT.HLP";
    return programFolder + "/KVT.HLP";
}

std::string MenuText(const std::string &caption)
{
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        out += caption[i];
        // Only an ampersand at the end or before a blank is doubled, so "Save & Exit" becomes
        // "Save && Exit" while "&Load" passes unchanged.
        if (caption[i] == '&' && (i + 1 == caption.size() || caption[i + 1] == ' '))
            out += '&';
    }
    return out;
}

} // namespace kvt
