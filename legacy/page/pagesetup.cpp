/*
 * Builds the detail page's opening values from one record: it reads the limits, has
 * CheckGroupChannel correct group and channel, formats address, frequency, TV channel and band
 * edges, and collects messages in the order the checks run.
 */
#include "legacy/page/pagesetup.h"

#include "legacy/page/pagenumbers.h"
#include "legacy/page/spectrum.h"

namespace kvtpage {

PageSetup SetUpPage(PageRecord &record, int tvType)
{
    PageSetup s;
    s.AddrHex = HexDigits(record.Address, 2);

    s.limits = ReadGroupLimits(record.GroupChannelLimits);
    if (s.limits.wrongGroupLimit)
        s.messages.push_back(kWrongGroupLimit);
    const GroupChannelCheck check = CheckGroupChannel(record.Group, record.Channel, s.limits);
    if (check.wrongGroup)
        s.messages.push_back(kWrongGroup);
    if (check.wrongChannel)
        s.messages.push_back(kWrongChannel);
    // Written back before the texts below are built, so txtGroup and txtChannel show the corrected
    // values, and the caller's record keeps them.
    record.Group = check.Group;
    record.Channel = check.Channel;

    s.txtAddr = std::to_string(record.Address);
    s.txtRName = record.Name;
    s.txtGroup = record.UserFreqMode ? "**" : std::to_string(record.Group);
    s.txtChannel = record.UserFreqMode ? "**" : std::to_string(record.Channel);

    const auto freq = ComputeFreq(record.UserFreqMode ? record.UserFreqCode : record.FreqCode);
    s.txtFreq = FormatMHz(freq.value_or(0));
    s.TV = TvChannelText(tvType, freq.value_or(0)); // nothing for no frequency

    s.txtBandStart = FormatMHz(ComputeFreq(record.BandStartCode).value_or(0));
    // The stop edge is parsed back from the shown start text; each step is 0.025 MHz, so a start
    // of 470.000 with 400 steps gives 480.000.
    s.txtBandStop = FormatMHz(NumberOf(s.txtBandStart).value_or(0) + record.BandSteps * 0.025);

    s.spectrumUsable = BandStepsAcceptable(record.BandSteps);
    if (!s.spectrumUsable)
        s.messages.push_back(kWrongBandSteps);

    s.txtVer = record.Version;
    return s;
}

} // namespace kvtpage
