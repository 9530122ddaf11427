/*
 * Keeps what is known of each receiver and turns its replies into display values. Each Read
 * routine sends one query through Ask and ComLink::Exchange and returns false on an empty reply.
 * Otherwise it copies the reply's fields into the last-asked members and the slot's arrays. Status
 * polls are checked with IsStatusReply and decoded by the family in ModelCodeText, which
 * ReadIdentity sets. The screen learns of names, levels, speaker state and address errors through
 * the listener, which by default does nothing.
 */
#include "netcontrol/link/receivertable.h"

#include "common/framing.h"
#include "netcontrol/link/messages.h"

#include <algorithm>
#include <cmath>

long HexOrThrow(const std::string &text)
{
    const auto v = frame::parseHex(text);
    if (!v)
        throw ConversionError("0x" + text);
    return *v;
}

float RfDbuv(int raw, RfPoint cal)
{
    // Example: low 20 and high 54 give k = 1, so raw 30 reads 16 dBuV. A pair with high equal to
    // low is replaced by 1 / 40.
    const RfPoint c = cal.usable();
    const float k = 34.0f / static_cast<float>(c.high - c.low);
    return k * static_cast<float>(raw - c.low) + 6.0f;
}

int K26RfBar(int raw, RfPoint cal)
{
    // Example with low 10 and high 44: 10 x 34 / 34 = 10, then x 100 / 60 = 16, so raw 50 gives 50
    // - 16 + 10 = 44. The grouping decides where each truncation happens.
    const RfPoint c = cal.usable();
    // Integer arithmetic, truncating like the receivers' own tables.
    return raw - ((c.low * 34 / (c.high - c.low)) * 100 / 60) + 10;
}

int K26AfBar(int b)
{
    // Above 214 the bar is full; below 86, c is 0 and the bar is 0. Example: 100 gives c = 15 and
    // trunc(2.114 x 15 / 1.230) = 25. Near 214 the result passes 127, which DecodeK26Status
    // clamps.
    if (b > 214)
        return 127;
    const int c = b < 86 ? 0 : b - 85;
    return static_cast<int>(std::trunc(std::log10(130.0) * c / std::log10(c + 2.0)));
}

BatteryView K26Battery(int a)
{
    // Readings 17..35 map to four steps; any other value, 0 included, shows OFF.
    if (a >= 17 && a <= 21)
        return {"100%", false};
    if (a >= 22 && a <= 26)
        return {"80%", false};
    if (a >= 27 && a <= 31)
        return {"40%", false};
    if (a >= 32 && a <= 35)
        return {"10%", false};
    return {"OFF", true};
}

int M4bRfBar(int raw, RfPoint cal)
{
    const RfPoint c = cal.usable();
    // With the unset calibration 1 / 40, 1 x 20 / 39 truncates to 0 and the bar equals the raw
    // value. A raw value at or below low gives 0.
    if (raw > c.low)
        return raw - (c.low * 20 / (c.high - c.low));
    return 0;
}

std::string M4bModeText(int code)
{
    // Only 45 and 135 have their own letters; any other code, 55 included, shows D.
    if (code == 45)
        return "B";
    if (code == 135)
        return "A";
    return "D";
}

bool IsStatusReply(const std::string &r, const std::string &address)
{
    if (r.size() != static_cast<size_t>(StatusReplyLength) || r[0] != '$' || r.back() != '\r'
        || address.size() != 2 || !frame::echoMatches(r, address))
        return false;
    // The four data fields at 4, 6, 8 and 10, as frame::field places them, must each be two hex
    // digits.
    for (int pos = 4; pos <= 10; pos += 2) {
        const std::string f = frame::field(r, pos, 2);
        if (f.size() != 2 || !frame::parseHex(f))
            return false;
    }
    return true;
}

ReceiverTable::ReceiverTable(ComLink &link)
    : m_link(link)
{
    Clear();
}

void ReceiverTable::Clear()
{
    for (auto *a : {&RxAddress, &RxModel, &RxName, &RxGroup, &RxChannel, &RxFrequency, &RxStatus})
        a->fill("0");
    RxVersion.fill("");
    RxOffline.fill(0);
}

const std::string &ReceiverTable::Address(int slot) const
{
    return ValidSlot(slot) ? RxAddress[static_cast<size_t>(slot)] : m_noAddress;
}

std::string ReceiverTable::Ask(int slot, const std::string &command)
{
    // An empty command is a frame that msg refused. Nothing goes on the line, and the caller sees
    // it as no reply.
    if (!ValidSlot(slot) || command.empty())
        return {};
    return m_link.Exchange(command);
}

bool ReceiverTable::ReadIdentity(int slot)
{
    const std::string r = Ask(slot, msg::IdentityQuery(Address(slot)));
    if (r.empty())
        return false;
    // ModelCodeText and RxModel take the model even when the calibration check below reports an
    // address error.
    const std::string model = frame::field(r, 4, 3);
    ModelCodeText = model;
    RxModel[static_cast<size_t>(slot)] = model;
    if (model == "K26" || model == "M4b") {
        RfScale[0] = static_cast<int>(frame::hexField(r, 7, 2, 1));
        RfScale[1] = static_cast<int>(frame::hexField(r, 9, 2, 1));
        RfScale[2] = static_cast<int>(frame::hexField(r, 11, 2, 40));
        RfScale[3] = static_cast<int>(frame::hexField(r, 13, 2, 40));
        // A calibration equal to the four fallback arguments of hexField (1, 1, 40, 40) counts as
        // none, and the slot is reported.
        if (RfScale == std::array<int, 4> {1, 1, 40, 40}) {
            IdentityErrorCount += 1;
            if (IdentityErrorCount >= 1)
                AddressError(slot);
        }
    } else {
        // Other families get a fixed scale and an empty ModelCodeText, so DecodeStatus shows
        // nothing for them.
        RfScale = {1, 1, 10, 10};
        ModelCodeText.clear();
    }
    return true;
}

bool ReceiverTable::ReadVersionStatus(int slot)
{
    const std::string r = Ask(slot, msg::VersionStatusQuery(Address(slot)));
    if (r.empty())
        return false;
    // A one-character field and the two characters after it give a text such as "1.20", which
    // VersionNumber later cuts to 1.2.
    VersionText = frame::field(r, 4, 1) + "." + frame::field(r, 5, 2);
    RxVersion[static_cast<size_t>(slot)] = VersionText;
    StatusChar = frame::field(r, 7, 1);
    // The slot becomes SelectedIndex, the receiver that SendMuteCommand addresses.
    SelectedIndex = slot;
    StatusText = StatusChar;
    RxStatus[static_cast<size_t>(slot)] = StatusChar;
    m_listener->SetSpeakerGlyph(StatusText);
    BandCodeText = frame::field(r, 8, 2);
    return true;
}

bool ReceiverTable::ReadName(int slot)
{
    const std::string r = Ask(slot, msg::NameQuery(Address(slot)));
    if (r.empty())
        return false;
    std::string name = frame::field(r, 4, 6);
    // A name cut short by CR keeps only what came before it.
    if (const auto cr = name.find('\r'); cr != std::string::npos)
        name.erase(cr);
    m_listener->ShowName(slot, Address(slot) + " " + name);
    NameText = name;
    RxName[static_cast<size_t>(slot)] = name;
    return true;
}

bool ReceiverTable::NewGroupChannelForm(int slot) const
{
    if (!ValidSlot(slot))
        return false;
    const auto s = static_cast<size_t>(slot);
    const std::string &model = RxModel[s];
    // An empty or unparsable version never qualifies, so a slot whose version was not read uses
    // the old form.
    if (model == "K26")
        return msg::VersionAtLeast(RxVersion[s], 1.2f);
    if (model == "M4b")
        return msg::VersionAtLeast(RxVersion[s], 2.0f);
    return false;
}

bool ReceiverTable::ReadGroupChannel(int slot)
{
    const std::string r = Ask(slot, msg::GroupChannelQuery(Address(slot)));
    if (r.empty())
        return false;
    if (NewGroupChannelForm(slot)) {
        // "$aaggcc\r": group and channel as two hex digits each.
        const std::string g = frame::field(r, 4, 2), c = frame::field(r, 6, 2);
        const auto group = frame::parseHex(g), channel = frame::parseHex(c);
        // Everything is checked before any member changes, so a malformed reply leaves the table
        // as it was.
        if (r.size() != 8 || r[7] != '\r' || g.size() != 2 || c.size() != 2 || !group || !channel)
            return false;
        GroupText = frame::hex(static_cast<int>(*group), 1);
        ChannelText = frame::hex(static_cast<int>(*channel), 1);
        RxGroup[static_cast<size_t>(slot)] = GroupText;
        RxChannel[static_cast<size_t>(slot)] = ChannelText;
        return true;
    }
    GroupText = frame::field(r, 4, 1);
    RxGroup[static_cast<size_t>(slot)] = GroupText;
    if (r.size() >= 5) {
        // The channel character minus '0': '1'..'9' give 1..9, and a character below '0' leaves
        // the channel as it was. A value of 16 is stored as "10".
        const int n = static_cast<unsigned char>(r[4]) - 48;
        if (n >= 0) {
            ChannelText = n == 16 ? std::string("10") : frame::hex(n, 1);
            RxChannel[static_cast<size_t>(slot)] = ChannelText;
        }
    }
    return true;
}

bool ReceiverTable::ReadFrequency(int slot)
{
    const std::string r = Ask(slot, msg::FrequencyQuery(Address(slot)));
    if (r.empty())
        return false;
    FrequencyText = frame::field(r, 4, 4);
    RxFrequency[static_cast<size_t>(slot)] = FrequencyText;
    return true;
}

bool ReceiverTable::ReadBandStart(int slot)
{
    const std::string r = Ask(slot, msg::BandStartQuery(Address(slot)));
    if (r.empty())
        return false;
    BandStartText = frame::field(r, 4, 4);
    return true;
}

bool ReceiverTable::ReadBandSteps(int slot)
{
    const std::string r = Ask(slot, msg::BandStepsQuery(Address(slot)));
    if (r.empty())
        return false;
    ScanPointCount = static_cast<int>(HexOrThrow(frame::field(r, 4, 4)));
    return true;
}

bool ReceiverTable::ReadGroupLimitTable(int slot)
{
    // The version is checked before anything is sent, so an unparsable VersionText throws with no
    // exchange.
    const auto v = msg::VersionNumber(VersionText);
    if (!v)
        throw ConversionError(VersionText.substr(0, 3), ConversionError::Kind::FloatingPoint);
    const std::string r = Ask(slot, msg::GroupLimitsQuery(Address(slot)));
    if (r.empty())
        return false;
    // From 1.2 on, the reply holds a two-character count and a single limit, which goes into entry
    // 0.
    if (!(*v < 1.2f)) {
        GroupCountText = frame::field(r, 4, 2);
        GroupLimitTable[0] = static_cast<int>(HexOrThrow(frame::field(r, 6, 2)));
    } else {
        GroupCountText = frame::field(r, 4, 1);
        const long count = HexOrThrow(GroupCountText);
        // One hex digit: at most 15 groups, which the table holds.
        for (long g = 1; g <= count; ++g) {
            const size_t pos = static_cast<size_t>(4 + g - 1);
            if (pos >= r.size())
                break;
            // Each character after the count is one group's limit: '0' means 16, and '1'..'9' and
            // 'A'..'F' give 1..15. Any other character leaves that entry as it was.
            const char c = r[pos];
            int n = -1;
            if (c == '0')
                n = 16;
            else if (c >= '1' && c <= '9')
                n = c - '0';
            else if (c >= 'A' && c <= 'F')
                n = c - 'A' + 10;
            if (n > 0)
                GroupLimitTable[static_cast<size_t>(g)] = n;
        }
    }
    return true;
}

bool ReceiverTable::PollReceiver(int slot)
{
    const std::string r = Ask(slot, msg::StatusPoll(Address(slot)));
    if (r.empty())
        return false;
    return DecodeStatus(slot, r);
}

void ReceiverTable::AddressError(int slot)
{
    // One faulty receiver must not stop the monitoring of the whole bank:
    // it leaves the poll, the others go on.
    if (ValidSlot(slot))
        RxOffline[static_cast<size_t>(slot)] = 1;
    m_listener->ReceiverAddressError(slot);
}

bool ReceiverTable::DecodeStatus(int slot, const std::string &reply)
{
    if (!ValidSlot(slot) || !IsStatusReply(reply, Address(slot)))
        return false;
    // The family is that of the last identity read (ModelCodeText), not the slot's RxModel. An
    // unknown family still returns true.
    if (ModelCodeText == "K26") {
        m_listener->ShowK26Levels(slot, DecodeK26Status(reply));
    } else if (ModelCodeText == "M4b") {
        // The flag is cleared before and after each M4b decode, so only this reply can raise an
        // address error.
        m_diversityError = false;
        const M4bPanelLevels levels = DecodeM4bStatus(reply);
        if (m_diversityError) {
            m_diversityError = false;
            AddressError(slot);
        } else {
            m_listener->ShowM4bLevels(slot, levels);
        }
    }
    return true;
}

K26PanelLevels ReceiverTable::DecodeK26Status(const std::string &r) const
{
    K26PanelLevels out;
    out.afBar = std::clamp(K26AfBar(static_cast<int>(frame::hexField(r, 4, 2, 1))), 0, 127);
    out.barA = std::clamp(K26RfBar(static_cast<int>(frame::hexField(r, 6, 2, 100)), CalibrationA()), 0, 100);
    out.barB = std::clamp(K26RfBar(static_cast<int>(frame::hexField(r, 8, 2, 100)), CalibrationB()), 0, 100);
    const BatteryView bat = K26Battery(static_cast<int>(frame::hexField(r, 10, 2, 1)));
    out.batteryText = bat.text;
    out.batteryOff = bat.off;
    return out;
}

M4bPanelLevels ReceiverTable::DecodeM4bStatus(const std::string &r)
{
    M4bPanelLevels out;
    out.afBar = std::clamp(static_cast<int>(frame::hexField(r, 4, 2, 1)), 0, 6);
    out.rfBar = std::clamp(M4bRfBar(static_cast<int>(frame::hexField(r, 6, 2, 1)), CalibrationA()), 0, 150);
    const int diversity = static_cast<int>(frame::hexField(r, 8, 2, 55));
    out.modeText = M4bModeText(diversity);
    int battery = static_cast<int>(frame::hexField(r, 10, 2, 0));
    if (battery > 5)
        battery = 0;
    out.batteryBar = battery;
    if (diversity == 55) {
        // IdentityErrorCount is one count for the whole table, shared with ReadIdentity, and
        // nothing in this file lowers it. Once it reaches 2, every further 55 flags an error.
        IdentityErrorCount += 1;
        if (IdentityErrorCount >= 2)
            m_diversityError = true;
    }
    return out;
}

bool ReceiverTable::SendMuteCommand(bool mute)
{
    const int slot = SelectedIndex;
    const std::string r = Ask(slot, msg::MuteCommand(Address(slot), mute));
    // The reply must echo the selected receiver's address. The glyph is then redrawn from
    // StatusText, which this call leaves unchanged.
    if (r.empty() || !frame::echoMatches(r, Address(slot)))
        return false;
    m_listener->SetSpeakerGlyph(StatusText);
    return true;
}

void ReceiverTable::SendDiversityAntenna(int slot)
{
    Ask(slot, msg::AntennaCommand(Address(slot), msg::Antenna::Diversity));
}
