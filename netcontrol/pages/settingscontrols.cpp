/*
 * Turns MHz texts into whole kHz and back, filters the name and frequency keys, and wraps group
 * and channel numbers. DetailPage runs each command-and-reply exchange with one receiver over the
 * ComLink and writes what a reply confirms into the ReceiverTable it was given. A tune goes
 * through TuneAndMeasure, then ReadLevels, then MeasuredY. Every group and channel change goes
 * through SendGroupChannel, whose command form follows the firmware version text held in the
 * table. Version and hex texts that do not parse throw ConversionError instead of falling back to
 * a default.
 */
#include "netcontrol/pages/settingscontrols.h"

#include "common/framing.h"
#include "platform/clock.h"

#include <cstdio>

// Reads the sign, the whole part and up to three decimals in one pass, then scales them. Example:
// "810.0259" gives whole 810 and decimals 0, 2, 5 (the 9 is read but dropped), so the result is
// 810*1000+25 = 810025. An empty text, a lone "." or "-", a second "." or any other character
// gives nothing.
std::optional<long> KHzFromMHzText(const std::string &text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    long whole = 0, frac = 0;
    int fracDigits = 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
            if (!point) {
                // The bound is checked before the new digit is added.
                if (whole > 1000000)
                    return std::nullopt; // far beyond any band
                whole = whole * 10 + (c - '0');
            } else if (fracDigits < 3) {
                frac = frac * 10 + (c - '0');
                ++fracDigits;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    // Pads the decimals to thousandths: "810.5" has frac 5 after one digit and ends as 500.
    for (; fracDigits < 3; ++fracDigits)
        frac *= 10;
    const long kHz = whole * 1000 + frac;
    // The sign is applied last, so "-.5" gives -500 and "-0" gives 0.
    return negative ? -kHz : kHz;
}

// The sign is printed apart from the magnitude, so -1500 becomes "-1.500"; with the signed
// quotient and remainder it would read "-1.-500". 810025 gives "810.025".
std::string MHzText(long kHz)
{
    char buf[32];
    const long a = kHz < 0 ? -kHz : kHz;
    std::snprintf(buf, sizeof buf, "%s%ld.%03ld", kHz < 0 ? "-" : "", a / 1000, a % 1000);
    return buf;
}

// An empty box asks the caller to Restore its text; otherwise the text must parse and lie inside
// the band. The range test uses the typed value, and the tuned value is cut down afterwards:
// 810.030 MHz is 810030 kHz, 810030/25 = 32401, and 32401*25 gives 810025.
FrequencyEntry EnterFrequency(const std::string &boxText, long bandStartKHz, long bandStopKHz)
{
    if (boxText.empty())
        return {FrequencyEntry::Restore, 0};
    const auto f = KHzFromMHzText(boxText);
    if (!f)
        return {FrequencyEntry::NotANumber, 0};
    if (*f < bandStartKHz || *f > bandStopKHz)
        return {FrequencyEntry::OutOfRange, 0};
    return {FrequencyEntry::Tune, (*f / 25) * 25};
}

// The box value is neither put on the 25 kHz grid nor checked against the band; only the stepped
// result is. Example: with a band of 470000 to 862000, box "861.900" and a step of 200 up, the
// result 862100 is past the stop, so 470000 is returned.
std::optional<long> SteppedFrequency(const std::string &boxText, int stepKHz, bool up, long bandStartKHz,
                                     long bandStopKHz)
{
    const auto f = KHzFromMHzText(boxText);
    if (!f)
        return std::nullopt;
    if (up) {
        const long next = *f + stepKHz;
        return next <= bandStopKHz ? next : bandStartKHz;
    }
    const long next = *f - stepKHz;
    return next >= bandStartKHz ? next : bandStopKHz;
}

// With 8 groups, up from 8 gives 1 and down from 1 gives 8. Only a result of exactly 0 wraps
// downward, so down from 0 gives -1.
int NextGroup(int group, int groupCount, bool up)
{
    if (up) {
        const int g = group + 1;
        return g > groupCount ? 1 : g;
    }
    const int g = group - 1;
    return g == 0 ? groupCount : g;
}

// Unlike NextGroup, the downward wrap tests <= 0, so any channel of 1 or less steps down to the
// limit. With limit 16, up from 16 gives 1.
int NextChannel(int channel, int limit, bool up)
{
    if (up) {
        const int x = channel + 1;
        return x > limit ? 1 : x;
    }
    const int x = channel - 1;
    return x <= 0 ? limit : x;
}

// Integer halving puts the middle group of an odd count in the upper half. Example: with 8 groups
// of 16 channels, group 3 channel 5 shows as 13/5 and group 6 channel 5 as 17/21. With 7 groups,
// group 4 already belongs to the upper half.
GroupChannel RenumberK26(int group, int channel, int groupCount, int perGroup)
{
    if (group <= groupCount / 2)
        return {group + 10, channel};
    return {group + 11, channel + perGroup};
}

// Letters are upper-cased by offset, and capitals and digits pass unchanged. The listed
// punctuation and control keys pass through the switch; every other character returns 0.
char NameKey(char key)
{
    if (key >= 'a' && key <= 'z')
        return static_cast<char>(key - 'a' + 'A');
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    switch (key) {
    case ' ': case '*': case '+': case '-': case '/': case '\b': case '\r':
        return key;
    default:
        return 0;
    }
}

// Unlike the name filter, this one does not let "-" through, so a negative frequency cannot be
// typed, even though KHzFromMHzText accepts one.
char FrequencyKey(char key)
{
    if ((key >= '0' && key <= '9') || key == '\b' || key == '.' || key == '\r')
        return key;
    return 0;
}

// Backspace and Enter pass NameKey as editing keys but are refused here. A lower-case letter fails
// because NameKey returns it changed: "ab1234" is refused and "AB1234" is accepted.
bool IsValidName(const std::string &name)
{
    if (name.size() != 6)
        return false;
    for (const char c : name) {
        if (c == '\b' || c == '\r' || NameKey(c) != c)
            return false;
    }
    return true;
}

// --- DetailPage ------------------------------------------------------------

namespace {

// The version number of the receiver asked last; no number is a conversion
// error, as for every field without a default.
float VersionOrThrow(const std::string &versionText)
{
    const auto v = msg::VersionNumber(versionText);
    if (!v)
        throw ConversionError(versionText.substr(0, 3), ConversionError::Kind::FloatingPoint);
    return *v;
}

} // namespace

// The page keeps references to the link and the table, so both must outlive it.
DetailPage::DetailPage(PageFamily family, ComLink &link, ReceiverTable &table)
    : m_family(family)
    , m_link(link)
    , m_table(table)
{
}

bool DetailPage::NewFormat() const
{
    // The version is read from the table on every call, so the answer follows whichever version
    // text the table holds at that moment. Example: a K26 at "1.2" gives true; an M4b at "1.9"
    // gives false.
    return !(VersionOrThrow(m_table.VersionText) < (IsK26() ? 1.2f : 2.0f));
}

bool DetailPage::Renumbered() const
{
    // The version is converted only for the K26 family; an M4b page returns false without reading
    // the version text, so that text cannot throw here.
    return IsK26() && !(VersionOrThrow(m_table.VersionText) < 1.6f);
}

// Group, channel and count texts are hex. Example: group "05", channel "03", count "08" and
// GroupLimitTable[0] = 16 show as group 16 and channel 19 when renumbered, because 5 is above half
// of 8: 5 + 11 = 16 and 3 + 16 = 19.
std::string DetailPage::GroupBoxText() const
{
    if (UserFrequency)
        return "**";
    const long g = HexOrThrow(m_table.GroupText);
    if (!Renumbered())
        return std::to_string(g);
    const long h = HexOrThrow(m_table.ChannelText);
    const long n = HexOrThrow(m_table.GroupCountText);
    return std::to_string(RenumberK26(static_cast<int>(g), static_cast<int>(h), static_cast<int>(n),
                                      m_table.GroupLimitTable[0]).group);
}

// Needs the group and count texts only when renumbered, because an upper-half channel number
// depends on both.
std::string DetailPage::ChannelBoxText() const
{
    if (UserFrequency)
        return "**";
    const long h = HexOrThrow(m_table.ChannelText);
    if (!Renumbered())
        return std::to_string(h);
    const long g = HexOrThrow(m_table.GroupText);
    const long n = HexOrThrow(m_table.GroupCountText);
    return std::to_string(RenumberK26(static_cast<int>(g), static_cast<int>(h), static_cast<int>(n),
                                      m_table.GroupLimitTable[0]).channel);
}

bool DetailPage::ReadLevels()
{
    // No exchange happens when the command comes back empty.
    const std::string cmd = msg::StatusPoll(Address);
    if (cmd.empty())
        return false;
    const auto levels = pagelevels::ParseStatusReply(m_link.Exchange(cmd), Address);
    // On a reply that does not parse, PageLevels keep their previous values and the link's command
    // buffer is emptied.
    if (!levels) {
        m_link.CommandBuffer.clear();
        return false;
    }
    PageLevels = *levels;
    return true;
}

DetailPage::Tune DetailPage::TuneAndMeasure(long kHz)
{
    Tune out;
    const std::string cmd = msg::TuneCommand(Address, kHz);
    // Refused means nothing was sent: either no command could be built or ValidSlot rejected
    // DetailSlot.
    if (cmd.empty() || !ReceiverTable::ValidSlot(DetailSlot))
        return out;
    // Only the length of the reply is looked at: "$" + address + CR.
    if (m_link.Exchange(cmd).size() != 4) {
        m_link.CommandBuffer.clear();
        out.outcome = Outcome::NotConfirmed;
        return out;
    }
    out.outcome = Outcome::Confirmed;
    // The frequency code is stored before the level poll, so a failed poll still leaves the table
    // on the new frequency.
    m_table.RxFrequency[static_cast<size_t>(DetailSlot)] = msg::FrequencyCodeFromKHz(kHz);
    out.levelsRead = ReadLevels();
    // NotConfirmed returns before this point and leaves MeasuredY at its old value. A confirmed
    // tune whose level poll failed puts MeasuredY at 155, the same row as its default.
    if (!out.levelsRead)
        MeasuredY = 155;
    else if (IsK26())
        MeasuredY = pagelevels::MeasuredRowK26(PageLevels, m_table.CalibrationA(), m_table.CalibrationB());
    else
        MeasuredY = pagelevels::MeasuredRowM4b(PageLevels, m_table.CalibrationA());
    return out;
}

DetailPage::FrequencyChange DetailPage::EnterFrequencyText(const std::string &boxText)
{
    FrequencyChange out;
    const FrequencyEntry e = EnterFrequency(boxText, BandStartKHz, BandStopKHz);
    out.kind = e.kind;
    // Restore, NotANumber and OutOfRange send nothing and leave tune at its Refused default.
    if (e.kind != FrequencyEntry::Tune)
        return out;
    out.tune = TuneAndMeasure(e.kHz);
    // The page texts change only on a confirmed tune. UserFrequency makes the group and channel
    // boxes show "**" from then on.
    if (out.tune.outcome == Outcome::Confirmed) {
        FrequencyText = MHzText(e.kHz);
        m_table.FrequencyText = FrequencyText;
        UserFrequency = true;
    }
    return out;
}

DetailPage::FrequencyChange DetailPage::StepFrequency(const std::string &boxText, int stepKHz, bool up)
{
    FrequencyChange out;
    const auto next = SteppedFrequency(boxText, stepKHz, up, BandStartKHz, BandStopKHz);
    // A box that does not parse is reported as NotANumber, and no wrap or tune happens.
    if (!next) {
        out.kind = FrequencyEntry::NotANumber;
        return out;
    }
    out.kind = FrequencyEntry::Tune;
    out.tune = TuneAndMeasure(*next);
    if (out.tune.outcome == Outcome::Confirmed) {
        FrequencyText = MHzText(*next);
        m_table.FrequencyText = FrequencyText;
        UserFrequency = true;
        // The receiver now runs on a user-set frequency: status bit 0.
        std::string &status = m_table.RxStatus[static_cast<size_t>(DetailSlot)];
        // A confirmed tune only follows ValidSlot accepting DetailSlot. "1" and "3" already carry
        // the bit and stay as they are.
        if (status == "0")
            status = "1";
        else if (status == "2")
            status = "3";
    }
    return out;
}

DetailPage::Outcome DetailPage::SendGroupChannel(int group, int channel)
{
    std::string cmd;
    if (NewFormat()) {
        cmd = msg::GroupChannelCommandNew(Address, group, channel);
    } else {
        // The old form carries the group as a single hex digit. A group of 16 or more gives two
        // digits, so no command is built and the call returns Refused.
        const std::string g = frame::hex(group, 1);
        if (g.size() == 1)
            cmd = msg::GroupChannelCommandOld(Address, g[0], channel);
    }
    // Reset before any refusal, so GroupStep sees a refused call as not sent.
    m_groupChannelSent = false;
    if (cmd.empty() || !ReceiverTable::ValidSlot(DetailSlot))
        return Outcome::Refused;
    const std::string r = m_link.Exchange(cmd);
    // A write that failed leaves the command in the buffer.
    m_groupChannelSent = m_link.CommandBuffer != cmd;
    // The four characters from position 4 of the reply are the new frequency code. Anything other
    // than four hex digits behind a matching echo is NotConfirmed, and nothing is committed.
    const std::string code = frame::field(r, 4, 4);
    if (r.empty() || !frame::echoMatches(r, Address) || code.size() != 4 || !frame::parseHex(code))
        return Outcome::NotConfirmed;
    const auto slot = static_cast<size_t>(DetailSlot);
    // Texts are stored as hex with at least one digit, so group 12 becomes "C". The page then
    // shows the code's MHz text, and UserFrequency is cleared so the group and channel boxes show
    // numbers again.
    m_table.GroupText = frame::hex(group, 1);
    m_table.ChannelText = frame::hex(channel, 1);
    m_table.RxGroup[slot] = m_table.GroupText;
    m_table.RxChannel[slot] = m_table.ChannelText;
    m_table.RxFrequency[slot] = code;
    FrequencyText = msg::MHzTextFromCode(code);
    m_table.FrequencyText = FrequencyText;
    UserFrequency = false;
    return Outcome::Confirmed;
}

DetailPage::Outcome DetailPage::GroupStep(bool up)
{
    // Both texts are converted before anything is sent, so a text that is not hex throws with no
    // command on the line. A new group always starts at channel 1.
    const int n = static_cast<int>(HexOrThrow(m_table.GroupCountText));
    const int g = NextGroup(static_cast<int>(HexOrThrow(m_table.GroupText)), n, up);
    const Outcome o = SendGroupChannel(g, 1);
    // The receiver may have changed its group without a reply that reached
    // us: its limits are asked for in any case.
    if (m_groupChannelSent && NewFormat()) {
        platform::sleepMs(50);
        ReadGroupLimits();
    }
    return o;
}

DetailPage::Outcome DetailPage::ChannelStep(bool up)
{
    const int g = static_cast<int>(HexOrThrow(m_table.GroupText));
    int limit = 0;
    // The limits were read in the form of their own firmware rule (new from
    // 1.2 on both pages), which is not the group/channel rule of the M4b
    // page (new from 2.0): the channel count is where that reply put it.
    if (!(VersionOrThrow(m_table.VersionText) < 1.2f))
        limit = m_table.GroupLimitTable[0];
    else if (g >= 1 && g <= 16)
        limit = m_table.GroupLimitTable[static_cast<size_t>(g)];
    // Without a known channel count there is no channel to step to.
    if (limit < 1)
        return Outcome::Refused;
    // Example: with limit 16, channel text "10" (16) stepped up gives 1, and the unchanged group
    // is sent again with the new channel.
    const int x = NextChannel(static_cast<int>(HexOrThrow(m_table.ChannelText)), limit, up);
    return SendGroupChannel(g, x);
}

bool DetailPage::ReadGroupChannel()
{
    // Neither the echo nor the hex form of the two fields is checked here. The texts are stored as
    // they came and converted later by HexOrThrow, which throws on a bad one.
    const std::string cmd = msg::GroupChannelQuery(Address);
    if (cmd.empty())
        return false;
    const std::string r = m_link.Exchange(cmd);
    if (r.empty())
        return false;
    m_table.GroupText = frame::field(r, 4, 2);
    m_table.ChannelText = frame::field(r, 6, 2);
    return true;
}

bool DetailPage::ReadGroupLimits()
{
    const std::string cmd = msg::GroupLimitsQuery(Address);
    if (cmd.empty())
        return false;
    const std::string r = m_link.Exchange(cmd);
    if (r.empty())
        return false;
    // GroupCountText is stored before the limit field is converted, so a limit that is not hex
    // throws after the count has already changed.
    m_table.GroupCountText = frame::field(r, 4, 2);
    m_table.GroupLimitTable[0] = static_cast<int>(HexOrThrow(frame::field(r, 6, 2)));
    return true;
}

DetailPage::Outcome DetailPage::SendName(const std::string &boxText)
{
    // Short names are padded with blanks to six ("AB" becomes "AB    "). Longer ones stay long and
    // are refused by IsValidName.
    std::string name = boxText;
    if (name.size() < 6)
        name.resize(6, ' ');
    if (!IsValidName(name) || !ReceiverTable::ValidSlot(DetailSlot))
        return Outcome::Refused;
    const std::string cmd = msg::NameCommand(Address, name);
    if (cmd.empty())
        return Outcome::Refused;
    const bool ok = msg::IsExactAck(m_link.Exchange(cmd), Address);
    if (ok) {
        m_table.NameText = name;
        m_table.RxName[static_cast<size_t>(DetailSlot)] = name;
    }
    // The receiver's own idea of its name, for the page and the main screen.
    m_table.ReadName(DetailSlot);
    return ok ? Outcome::Confirmed : Outcome::NotConfirmed;
}

bool DetailPage::ReadSquelch()
{
    // The query carries the level text currently held in the table.
    const std::string cmd = msg::SquelchQuery(Address, m_table.SquelchLevelText);
    if (cmd.empty())
        return false;
    const std::string r = m_link.Exchange(cmd);
    if (r.empty() || !frame::echoMatches(r, Address))
        return false;
    const std::string maxText = frame::field(r, 4, 2), level = frame::field(r, 6, 2),
                      threshold = frame::field(r, 8, 2);
    // The three texts go back onto the line and into comparisons: two hex
    // digits each, or the reply is not taken.
    for (const std::string *t : {&maxText, &level, &threshold}) {
        if (t->size() != 2 || !frame::parseHex(*t))
            return false;
    }
    m_table.SquelchMaxText = maxText;
    m_table.SquelchLevelText = level;
    m_table.SquelchThresholdText = threshold;
    return true;
}

void DetailPage::SendSquelchLevel()
{
    const std::string cmd = msg::SquelchCommand(Address, m_table.SquelchLevelText);
    if (!cmd.empty())
        m_link.Exchange(cmd);
}

bool DetailPage::SquelchDown()
{
    // A level of 0, or a text that is not hex, sends nothing. Otherwise "0A" becomes "09". The
    // re-read's result is ignored, so true only says that a new level was set in the table.
    const auto level = frame::parseHex(m_table.SquelchLevelText);
    if (!level || *level <= 0)
        return false;
    m_table.SquelchLevelText = frame::hex(*level - 1, 2);
    SendSquelchLevel();
    ReadSquelch();
    return true;
}

bool DetailPage::SquelchUp()
{
    const std::string &level = m_table.SquelchLevelText, &max = m_table.SquelchMaxText;
    const auto v = frame::parseHex(level);
    if (!v || !frame::parseHex(max) || level.size() != 2 || max.size() != 2)
        return false;
    // Both are two upper-case hex digits, so the text order is the numeric one.
    if (!(level < max))
        return false;
    // Example: level "0F" with max "10" goes to "10"; at level "10" the comparison fails and
    // nothing is sent.
    m_table.SquelchLevelText = frame::hex(*v + 1, 2);
    SendSquelchLevel();
    ReadSquelch();
    return true;
}

DetailPage::Outcome DetailPage::ToggleMute()
{
    // Without the receiver's own status the toggle would go by the status of
    // whichever receiver answered last.
    if (!m_table.ReadVersionStatus(DetailSlot) || m_table.StatusChar.empty())
        return Outcome::NotConfirmed;
    // The low two status bits decide. Values 0 and 1 mute (StatusText "2"); values 2 and 3 unmute
    // (StatusText "1").
    const int s = static_cast<unsigned char>(m_table.StatusChar[0]) & 3;
    const bool mute = s == 0 || s == 1;
    m_table.StatusText = mute ? "2" : "1";
    m_table.SelectedIndex = DetailSlot;
    return m_table.SendMuteCommand(mute) ? Outcome::Confirmed : Outcome::NotConfirmed;
}

bool DetailPage::SetAntenna(msg::Antenna mode)
{
    const std::string cmd = msg::AntennaCommand(Address, mode);
    if (cmd.empty())
        return false;
    const std::string r = m_link.Exchange(cmd);
    // Only the echo of the address is checked; the rest of the reply is not read.
    return !r.empty() && frame::echoMatches(r, Address);
}

void DetailPage::SendEncryption(bool on)
{
    const std::string cmd = msg::EncryptionCommand(Address, on);
    if (!cmd.empty())
        m_link.SendOnly(cmd);
}

void DetailPage::SendQorStart()
{
    const std::string cmd = msg::QorStartCommand(Address);
    if (!cmd.empty())
        m_link.SendOnly(cmd);
}

DetailPage::Outcome DetailPage::ConfirmEncryption(bool on)
{
    // Nobody reads an answer to the encryption command, but a receiver may
    // still send one; let it arrive first, so that the purge before the
    // status query drops it instead of taking it for the status.
    platform::sleepMs(50);
    if (!m_table.ReadVersionStatus(DetailSlot) || m_table.StatusChar.empty())
        return Outcome::NotConfirmed;
    // Status bit 5 set means encryption off.
    EncryptionOn = (static_cast<unsigned char>(m_table.StatusChar[0]) & 0x20) == 0;
    return EncryptionOn == on ? Outcome::Confirmed : Outcome::NotConfirmed;
}

bool DetailPage::ReadEqPreset()
{
    const std::string cmd = msg::EqPresetQuery(Address);
    if (cmd.empty())
        return false;
    const std::string r = m_link.Exchange(cmd);
    if (r.empty() || !frame::echoMatches(r, Address)) {
        m_link.CommandBuffer.clear();
        return false;
    }
    // The EQ fields are stored without a size or hex check.
    EqMaxText = frame::field(r, 4, 2);
    EqPresetText = frame::field(r, 6, 2);
    return true;
}
