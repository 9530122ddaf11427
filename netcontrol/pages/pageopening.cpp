#include "netcontrol/pages/pageopening.h"

#include "common/framing.h"

#include <functional>

namespace pageopening {
namespace {

const char *const kOffline = "COM PORT Offline";

// A step of the opening: its query up to three times, stopping at the first
// answer.
bool WithTries(const std::function<bool()> &query)
{
    for (int i = 0; i < QueryTries; ++i) {
        if (query())
            return true;
    }
    return false;
}

// Thrown inside an opening when a step stays unanswered.
struct Unanswered {};

void Step(const std::function<bool()> &query)
{
    if (!WithTries(query))
        throw Unanswered {};
}

long CodeKHz(const std::string &code)
{
    const auto v = code.size() == 4 ? msg::KHzFromFrequencyCode(code) : std::nullopt;
    if (!v)
        throw ConversionError("0x" + code);
    return *v;
}

void Begin(DetailPage &page, int slot)
{
    ReceiverTable &t = page.table();
    page.DetailSlot = slot;
    page.Address = t.Address(slot);
    page.UserFrequency = false;
}

void ReadFrequencies(DetailPage &page, int slot)
{
    ReceiverTable &t = page.table();
    Step([&] { return t.ReadFrequency(slot); });
    const long kHz = CodeKHz(t.FrequencyText);
    page.FrequencyText = MHzText(kHz);
    t.FrequencyText = page.FrequencyText;

    Step([&] { return t.ReadBandStart(slot); });
    const long start = CodeKHz(t.BandStartText);
    page.BandStartKHz = start;
    page.BandStopKHz = start + 25L * t.ScanPointCount;
}

// The group and channel boxes show the texts as numbers, also before a
// user-set frequency replaces them with "**": a text that is no hex number
// ends the opening right after its query.
void CheckGroupChannelTexts(const ReceiverTable &t)
{
    HexOrThrow(t.GroupText);
    HexOrThrow(t.ChannelText);
}

// The K26 numbering from 1.6 needs the group count (not on a user-set
// frequency, where the boxes show "**").
void CheckGroupCount(const DetailPage &page)
{
    if (!page.UserFrequency && page.Renumbered())
        HexOrThrow(page.table().GroupCountText);
}

template <typename Body> Result Run(Body body)
{
    Result r;
    try {
        body();
        r.ok = true;
    } catch (const Unanswered &) {
        r.message = kOffline;
    } catch (const ConversionError &e) {
        r.message = e.what();
    }
    return r;
}

} // namespace

Result OpenK26(DetailPage &page, int slot)
{
    return Run([&] {
        ReceiverTable &t = page.table();
        page.Drops.countingOn = false;
        page.Drops.Clear();
        Begin(page, slot);

        Step([&] { return t.ReadVersionStatus(slot); });
        page.UserFrequency = t.StatusChar == "1" || t.StatusChar == "3";
        Step([&] { return t.ReadBandSteps(slot); });
        Step([&] { return t.ReadName(slot); });
        Step([&] { return t.ReadIdentity(slot); });
        // The version is taken anew before each try.
        Step([&] { return page.NewFormat() ? page.ReadGroupChannel() : t.ReadGroupChannel(slot); });
        CheckGroupChannelTexts(t);
        ReadFrequencies(page, slot);
        Step([&] { return t.ReadGroupLimitTable(slot); });
        CheckGroupCount(page);
        Step([&] { return page.ReadSquelch(); });
    });
}

Result OpenM4b(DetailPage &page, int slot)
{
    return Run([&] {
        ReceiverTable &t = page.table();
        Begin(page, slot);

        Step([&] { return t.ReadBandSteps(slot); });
        Step([&] { return t.ReadName(slot); });
        Step([&] { return t.ReadIdentity(slot); });
        Step([&] {
            const bool answered = t.ReadVersionStatus(slot);
            // Status bit 5 set means encryption off.
            if (!t.StatusChar.empty())
                page.EncryptionOn = (static_cast<unsigned char>(t.StatusChar[0]) & 0x20) == 0;
            return answered;
        });
        page.UserFrequency = !t.StatusChar.empty() && (static_cast<unsigned char>(t.StatusChar[0]) & 0x01);
        Step([&] { return page.NewFormat() ? page.ReadGroupChannel() : t.ReadGroupChannel(slot); });
        CheckGroupChannelTexts(t);
        ReadFrequencies(page, slot);
        Step([&] { return t.ReadGroupLimitTable(slot); });
        Step([&] { return page.ReadSquelch(); });
        Step([&] { return page.ReadEqPreset(); });
    });
}

AntennaLabel AntennaFromPanelLetter(const std::string &letter)
{
    if (letter == "D")
        return AntennaLabel::Diversity;
    if (letter == "B")
        return AntennaLabel::B;
    if (letter == "A")
        return AntennaLabel::A;
    return AntennaLabel::None;
}

} // namespace pageopening
