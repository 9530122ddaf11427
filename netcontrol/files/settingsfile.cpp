#include "netcontrol/files/settingsfile.h"

#include "common/framing.h"
#include "netcontrol/link/messages.h"
#include "netcontrol/pages/settingscontrols.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>

namespace settingsfile {
namespace {

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allOf(const std::string &t, bool (*pred)(char))
{
    return std::all_of(t.begin(), t.end(), pred);
}

std::string trimmed(const std::string &t)
{
    const auto b = t.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

// Field widths in file order; the M4b line has the last two as well.
struct Field {
    std::string Line::*member;
    int width;
    const char *name;
};
constexpr int K26Fields = 8;
const Field kFields[] = {
    {&Line::model, 3, "model code"},   {&Line::address, 2, "address"},
    {&Line::name, 6, "name"},          {&Line::group, 1, "group"},
    {&Line::channel, 1, "channel"},    {&Line::frequency, 4, "frequency code"},
    {&Line::squelch, 2, "squelch level"}, {&Line::status, 1, "status"},
    {&Line::encryption, 1, "encryption"}, {&Line::eqPreset, 2, "EQ preset"},
};

// Why a field's value cannot stand in a line, or nothing.
std::string fieldFault(const Line &l, const Field &f)
{
    const std::string &v = l.*(f.member);
    if (static_cast<int>(v.size()) != f.width)
        return std::string(f.name) + " is not " + std::to_string(f.width) + " character"
            + (f.width == 1 ? "" : "s") + " wide";
    if (f.member == &Line::model)
        return v == "K26" || v == "M4b" ? "" : "unknown model code";
    if (f.member == &Line::address) {
        const int a = allOf(v, isDigit) ? std::stoi(v) : 0;
        return a >= 1 && a <= 64 ? "" : "address is not 01..64";
    }
    if (f.member == &Line::name)
        return IsValidName(v) ? "" : "name holds a character a receiver name may not have";
    if (f.member == &Line::group || f.member == &Line::channel || f.member == &Line::frequency
        || f.member == &Line::squelch) {
        if (!allOf(v, isUpperHexDigit))
            return std::string(f.name) + " is not hexadecimal";
        // Groups count from 1; channel "0" stands for channel 16.
        if (f.member == &Line::group && v == "0")
            return "group is not 1..F";
        return {};
    }
    if (f.member == &Line::status)
        return v[0] >= '0' && v[0] <= '3' ? "" : "status is not 0..3";
    if (f.member == &Line::encryption)
        return v == "0" || v == "1" ? "" : "encryption is not 0 or 1";
    if (f.member == &Line::eqPreset)
        return !allOf(v, isDigit) ? "EQ preset is not two decimal digits"
            : v[0] != '0'          ? "EQ preset is not 00..09"
                                   : "";
    return {};
}

int fieldCount(const Line &l) { return l.IsM4b() ? 10 : K26Fields; }

} // namespace

std::string FormatLine(const Line &line)
{
    std::string out;
    for (int i = 0; i < fieldCount(line); ++i) {
        if (i)
            out += ',';
        out += line.*(kFields[i].member);
    }
    return out;
}

std::string FormatFile(const std::vector<Line> &lines)
{
    std::string out;
    for (const Line &l : lines)
        out += FormatLine(l) + "\r\n";
    return out;
}

std::optional<Line> ParseLine(const std::string &text, std::string *reason)
{
    auto refuse = [&](const std::string &why) -> std::optional<Line> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (text.empty())
        return refuse("empty line");
    for (const unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return refuse(c == '\r' ? "carriage return inside the line" : "character outside printable ASCII");
    const std::string model = text.substr(0, 3);
    if (model != "K26" && model != "M4b")
        return refuse("unknown model code");
    Line l;
    l.model = model;
    const int expected = l.IsM4b() ? M4bLineLength : K26LineLength;
    if (static_cast<int>(text.size()) != expected)
        return refuse("a " + model + " line has " + std::to_string(expected) + " characters, this one "
                      + std::to_string(text.size()));
    size_t pos = 0;
    for (int i = 0; i < fieldCount(l); ++i) {
        const Field &f = kFields[i];
        if (i) {
            if (text[pos] != ',')
                return refuse(std::string("no \",\" before the ") + f.name);
            ++pos;
        }
        l.*(f.member) = text.substr(pos, static_cast<size_t>(f.width));
        pos += static_cast<size_t>(f.width);
        if (const std::string why = fieldFault(l, f); !why.empty())
            return refuse(why);
    }
    return l;
}

ParsedFile ParseFile(const std::string &bytes)
{
    ParsedFile out;
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = bytes.size();
        std::string t = bytes.substr(start, end - start);
        if (!last && !t.empty() && t.back() == '\r')
            t.pop_back();
        texts.push_back(std::move(t));
        start = end + 1;
    }
    if (texts.empty())
        out.refused.push_back({1, "the file holds no line"});
    for (size_t i = 0; i < texts.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (number > MaxReceivers) {
            out.refused.push_back({number, "more lines than the 64 receivers a line can hold"});
            break;
        }
        std::string why;
        if (auto l = ParseLine(texts[i], &why))
            out.lines.push_back(std::move(*l));
        else
            out.refused.push_back({number, why});
    }
    if (!out.refused.empty())
        out.lines.clear();
    return out;
}

std::string RefusalText(const std::vector<Refusal> &refused)
{
    std::string out;
    for (const Refusal &r : refused)
        out += "Line " + std::to_string(r.line) + ": " + r.reason + "\n";
    return out;
}

// --- Save ---------------------------------------------------------------------

SaveResult CollectSettings(ComLink &link, ReceiverTable &table)
{
    SaveResult out;
    DetailPage m4bPage(PageFamily::M4b, link, table);
    const int count = std::min(table.ReceiverCount, MaxReceivers);
    for (int s = 1; s <= count; ++s) {
        const auto slot = static_cast<size_t>(s);
        Line l;
        l.model = table.RxModel[slot];
        l.address = table.RxAddress[slot];
        l.name = table.RxName[slot];
        l.group = table.RxGroup[slot];
        l.channel = table.RxChannel[slot] == "10" ? "0" : table.RxChannel[slot];
        l.frequency = table.RxFrequency[slot];
        auto problem = [&](const std::string &what) { out.problems.push_back({s, l.address, what}); };
        // A query whose write failed (the line lost, the port closed) never
        // reached the receiver: it is no reply the receiver left out.
        auto noReply = [&](const std::string &query) {
            problem(link.LastWriteFailed ? "its " + query + " query could not be written" : "no " + query + " reply");
        };

        // The query carries the level held now; right after it goes out the
        // level is "1", so that only this receiver's answer can set it.
        const std::string address = trimmed(l.address);
        const std::string squelchQuery = msg::SquelchQuery(address, table.SquelchLevelText);
        bool squelchAnswered = false;
        link.LastWriteFailed = false;
        if (!squelchQuery.empty()) {
            link.CommandBuffer = squelchQuery;
            link.SendCommand();
            const bool written = link.CommandBuffer.empty();
            table.SquelchLevelText = "1";
            if (written) {
                link.ReadReply();
                const std::string r = link.CommandBuffer;
                const std::string mx = frame::field(r, 4, 2), lv = frame::field(r, 6, 2),
                                  th = frame::field(r, 8, 2);
                if (!r.empty() && frame::echoMatches(r, address) && allOf(mx + lv + th, isUpperHexDigit)
                    && mx.size() == 2 && lv.size() == 2 && th.size() == 2) {
                    table.SquelchMaxText = mx;
                    table.SquelchLevelText = lv;
                    table.SquelchThresholdText = th;
                    squelchAnswered = true;
                }
            }
        } else {
            table.SquelchLevelText = "1";
        }
        l.squelch = table.SquelchLevelText;
        if (!squelchAnswered)
            noReply("squelch");

        // The status digit and the encryption bit are this receiver's only
        // when it answered.
        link.LastWriteFailed = false;
        if (table.ReadVersionStatus(s) && table.StatusChar.size() == 1) {
            const int code = static_cast<unsigned char>(table.StatusChar[0]);
            l.status = std::string(1, static_cast<char>('0' + (code & 3)));
            if (l.IsM4b())
                l.encryption = (code & 0x20) ? "0" : "1";
        } else {
            l.status = "0";
            l.encryption = "1";
            noReply("status");
        }

        if (l.IsM4b()) {
            m4bPage.Address = table.RxAddress[slot];
            m4bPage.DetailSlot = s;
            link.LastWriteFailed = false;
            if (m4bPage.ReadEqPreset() && m4bPage.EqPresetText.size() == 2 && allOf(m4bPage.EqPresetText, isDigit))
                l.eqPreset = m4bPage.EqPresetText;
            else {
                l.eqPreset = "00";
                noReply("EQ preset");
            }
        }

        // The file keeps group and channel as one hex digit each (channel 16
        // as "0"); a receiver on a group above 15 or a channel above 16
        // cannot be written there, and the reason names the one that does
        // not fit.
        const bool groupFits = l.group.size() == 1, channelFits = l.channel.size() == 1;
        auto number = [](const std::string &hexText) {
            const auto v = frame::parseHex(hexText);
            return v ? std::to_string(*v) : hexText;
        };
        if (!groupFits)
            problem("group " + number(l.group) + " does not fit the file, which holds groups 1 to 15");
        if (!channelFits)
            problem("channel " + number(l.channel) + " does not fit the file, which holds channels 1 to 16");
        // What the table holds from discovery must fit the file as well.
        if (squelchAnswered && groupFits && channelFits) {
            std::string why;
            if (!ParseLine(FormatLine(l), &why))
                problem(why);
        }
        out.lines.push_back(std::move(l));
    }
    return out;
}

std::vector<Line> AnsweredLines(const SaveResult &result)
{
    std::vector<Line> out;
    for (size_t i = 0; i < result.lines.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const bool left = std::any_of(result.problems.begin(), result.problems.end(),
                                      [&](const SaveProblem &p) { return p.slot == slot; });
        if (!left)
            out.push_back(result.lines[i]);
    }
    return out;
}

std::string ProblemText(const std::vector<SaveProblem> &problems)
{
    std::string out;
    for (const SaveProblem &p : problems)
        out += "Receiver " + p.address + " (slot " + std::to_string(p.slot) + "): " + p.what + "\n";
    return out;
}

// --- Load ---------------------------------------------------------------------

namespace {

bool LineMatchesSlot(const ReceiverTable &table, const Line &l, int s)
{
    const auto slot = static_cast<size_t>(s);
    return s >= 1 && s <= table.ReceiverCount && l.model == table.RxModel[slot] && l.address == table.RxAddress[slot];
}

// The slot a line applies to: the slot of its own number when the receiver
// found there has the line's model and address; else the one found receiver
// that has them (a file saved with a silent receiver left out has the later
// lines one place earlier). 0: no such receiver.
int SlotOfLine(const ReceiverTable &table, const Line &l, int lineNumber)
{
    if (LineMatchesSlot(table, l, lineNumber))
        return lineNumber;
    for (int s = 1; s <= std::min(table.ReceiverCount, MaxReceivers); ++s)
        if (LineMatchesSlot(table, l, s))
            return s;
    return 0;
}

// The group and channel limits of one receiver, from its group limits reply.
struct GroupLimits {
    int groups = 0;
    std::array<int, 17> channels {}; // by group 1..16; entry 0 for every group in the new form
    bool oneCountForAll = false;
    int ChannelsOf(int group) const
    {
        if (oneCountForAll)
            return channels[0];
        return group >= 1 && group <= 16 ? channels[static_cast<size_t>(group)] : 0;
    }
};

// New form (firmware from 1.2): "$aa" + group count (2 hex) + channels per
// group (2 hex) + CR. Old form: "$aa" + group count (1 hex digit) + one hex
// digit per group, "0" meaning 16, + CR. Nothing for anything else.
std::optional<GroupLimits> ParseGroupLimits(const std::string &r, bool newForm)
{
    GroupLimits out;
    if (r.size() < 5 || r.back() != '\r')
        return std::nullopt;
    if (newForm) {
        const auto groups = frame::parseHex(frame::field(r, 4, 2)), channels = frame::parseHex(frame::field(r, 6, 2));
        if (r.size() != 8 || !allOf(r.substr(3, 4), isUpperHexDigit) || !groups || !channels)
            return std::nullopt;
        out.groups = static_cast<int>(*groups);
        out.channels[0] = static_cast<int>(*channels);
        out.oneCountForAll = true;
        return out;
    }
    if (!isUpperHexDigit(r[3]))
        return std::nullopt;
    out.groups = static_cast<int>(*frame::parseHex(r.substr(3, 1)));
    if (r.size() != static_cast<size_t>(5 + out.groups))
        return std::nullopt;
    for (int g = 1; g <= out.groups; ++g) {
        const char c = r[static_cast<size_t>(3 + g)];
        if (!isUpperHexDigit(c))
            return std::nullopt;
        const int n = static_cast<int>(*frame::parseHex(std::string(1, c)));
        out.channels[static_cast<size_t>(g)] = n == 0 ? 16 : n;
    }
    return out;
}

// The status character of a version/status reply of receiver `a`:
// "$aa" + version (3) + status + band code + CR. Nothing for anything else,
// a bare acknowledgement among them.
std::optional<char> StatusOfReply(const std::string &r, const std::string &a)
{
    if (r.size() < 8 || r.back() != '\r' || !frame::echoMatches(r, a) || r[6] == '\r')
        return std::nullopt;
    return r[6];
}

bool IsSilent(const std::vector<Unanswered> &silent, int slot)
{
    return std::any_of(silent.begin(), silent.end(), [slot](const Unanswered &u) { return u.slot == slot; });
}

// A receiver whose exchange went wrong: a command that never went out (the
// write failed: the line was lost or the port is closed) is no question it
// left unanswered.
Unanswered ExchangeFailure(int slot, const std::string &address, const std::string &exchange, bool notWritten,
                           bool settingsSent)
{
    if (notWritten)
        return {slot, address, "its " + exchange + " could not be written", settingsSent, true};
    return {slot, address, "did not answer the " + exchange, settingsSent, false};
}

// Why a query of the check failed: never written, no answer at all, or one
// that cannot be used. Either way the receiver is sent nothing in this load.
Unanswered QueryFailure(const ComLink &link, int slot, const std::string &address, const std::string &query)
{
    const bool replied = !link.CommandBuffer.empty() && link.CommandBuffer[0] == '$';
    if (replied && !link.LastWriteFailed)
        return {slot, address, "gave a reply to the " + query + " query that cannot be read", false, false};
    return ExchangeFailure(slot, address, query + " query", link.LastWriteFailed, false);
}

} // namespace

LoadCheck CheckAgainstReceivers(ComLink &link, ReceiverTable &table, const std::vector<Line> &lines)
{
    LoadCheck out;
    DetailPage k26Page(PageFamily::K26, link, table);
    DetailPage m4bPage(PageFamily::M4b, link, table);
    const int count = static_cast<int>(std::min<size_t>(lines.size(), MaxReceivers));
    for (int s = 1; s <= count; ++s) {
        const Line &l = lines[static_cast<size_t>(s - 1)];
        const int slot = SlotOfLine(table, l, s);
        if (slot == 0 || IsSilent(out.unanswered, slot))
            continue;
        const auto slotIndex = static_cast<size_t>(slot);
        auto silent = [&](const std::string &query) {
            out.unanswered.push_back(QueryFailure(link, slot, l.address, query));
        };
        DetailPage &page = l.IsM4b() ? m4bPage : k26Page;
        page.DetailSlot = slot;
        page.Address = l.address;
        link.CommandBuffer.clear();
        link.LastWriteFailed = false;
        if (!page.ReadSquelch()) {
            silent("squelch");
            continue;
        }
        const auto level = frame::parseHex(l.squelch), max = frame::parseHex(table.SquelchMaxText);
        if (level && max && *level > *max)
            out.refused.push_back({s, "squelch level " + l.squelch + " is above the maximum " + table.SquelchMaxText
                                          + " of receiver " + l.address});
        if (l.IsM4b()) {
            link.CommandBuffer.clear();
            link.LastWriteFailed = false;
            if (!page.ReadEqPreset()) {
                silent("EQ preset");
                continue;
            }
            if (page.EqMaxText.size() == 2 && allOf(page.EqMaxText, isDigit)
                && std::stoi(l.eqPreset) > std::stoi(page.EqMaxText))
                out.refused.push_back({s, "EQ preset " + l.eqPreset + " is above the highest preset "
                                              + page.EqMaxText + " of receiver " + l.address});
        }
        // A line on a group and channel: both must exist on this receiver,
        // or its squelch, mute and name would go out and the group/channel
        // fail only afterwards.
        if (l.status != "0" && l.status != "2")
            continue;
        if (!msg::VersionNumber(table.RxVersion[slotIndex])) {
            const std::string r = link.Exchange(msg::VersionStatusQuery(l.address));
            if (!StatusOfReply(r, l.address)) {
                silent("version");
                continue;
            }
            table.RxVersion[slotIndex] = frame::field(r, 4, 1) + "." + frame::field(r, 5, 2);
        }
        // The limits reply has its new form from firmware 1.2 in both
        // families (the group/channel command of the M4b only from 2.0).
        const std::string r = link.Exchange(msg::GroupLimitsQuery(l.address));
        const auto limits = ParseGroupLimits(r, msg::VersionAtLeast(table.RxVersion[slotIndex], 1.2f));
        if (!limits) {
            silent("group limits");
            continue;
        }
        const int group = static_cast<int>(*frame::parseHex(l.group));
        const int channel = l.channel == "0" ? 16 : static_cast<int>(*frame::parseHex(l.channel));
        if (group > limits->groups)
            out.refused.push_back({s, "group " + std::to_string(group) + " is beyond the "
                                          + std::to_string(limits->groups) + " groups of receiver " + l.address});
        else if (channel > limits->ChannelsOf(group))
            out.refused.push_back({s, "channel " + std::to_string(channel) + " is beyond the "
                                          + std::to_string(limits->ChannelsOf(group)) + " channels of group "
                                          + std::to_string(group) + " of receiver " + l.address});
    }
    return out;
}

LoadResult ApplySettings(ComLink &link, ReceiverTable &table, const std::vector<Line> &lines, LoadView *view,
                         const std::vector<Unanswered> &silent)
{
    static LoadView nullView;
    if (!view)
        view = &nullView;
    LoadResult out;
    out.unanswered = silent;
    DetailPage k26Page(PageFamily::K26, link, table);
    DetailPage m4bPage(PageFamily::M4b, link, table);
    const int count = static_cast<int>(std::min<size_t>(lines.size(), MaxReceivers));
    for (int n = 1; n <= count; ++n) {
        const Line &l = lines[static_cast<size_t>(n - 1)];
        platform::sleepMs(20);
        // Only a receiver found, with the same model and address; never a
        // slot beyond those found.
        const int s = SlotOfLine(table, l, n);
        if (s == 0) {
            out.skippedLines.push_back(n);
            continue;
        }
        // A receiver that stopped answering is sent nothing more.
        if (IsSilent(out.unanswered, s))
            continue;
        const auto slot = static_cast<size_t>(s);
        const std::string &a = l.address;
        std::vector<std::string> notTaken;
        // `sent`: a setting went out; `took`: the receiver acknowledged one.
        bool answering = true, sent = false, took = false, unwritten = false;
        std::string lost;
        // Every exchange's answer is read. Once one goes unanswered, or
        // cannot be written, the receiver's later commands are not sent: a
        // late answer would be taken for theirs.
        auto stop = [&](const std::string &exchange) {
            answering = false;
            lost = exchange;
            unwritten = link.LastWriteFailed;
        };
        auto ask = [&](const std::string &command, const std::string &exchange) -> std::string {
            if (!answering)
                return {};
            if (command.empty()) {
                notTaken.push_back(exchange);
                return {};
            }
            const std::string r = link.Exchange(command);
            sent = sent || (command[0] == '#' && !link.LastWriteFailed);
            if (r.empty())
                stop(exchange);
            return r;
        };
        // A setting counts only when the receiver acknowledged it.
        auto acked = [&](const std::string &command, const std::string &what) {
            const std::string r = ask(command, what + " command");
            if (r.empty())
                return false;
            if (!msg::IsExactAck(r, a)) {
                notTaken.push_back(what);
                return false;
            }
            took = true;
            return true;
        };
        auto pause = [&](int ms) {
            if (answering)
                platform::sleepMs(ms);
        };

        acked(msg::SquelchCommand(a, l.squelch), "squelch");
        pause(10);
        const bool soundOn = l.status == "0" || l.status == "1";
        table.StatusText = l.status;
        table.SelectedIndex = s;
        if (acked(msg::MuteCommand(a, !soundOn), "mute"))
            view->SetSpeakerGlyph(table.StatusText);
        pause(20);

        DetailPage &page = l.IsM4b() ? m4bPage : k26Page;
        page.DetailSlot = s;
        page.Address = a;
        table.NameText = l.name;
        // The panel shows the name only once the receiver holds it.
        if (acked(msg::NameCommand(a, l.name), "name")) {
            table.RxName[slot] = l.name;
            view->ShowName(s, a + " " + l.name);
        }

        if (l.status == "0" || l.status == "2") {
            // The file holds group and channel as one hex digit each ("0" is
            // channel 16); they go out in the form the receiver's firmware
            // takes. The check has made sure the receiver has both.
            const int group = static_cast<int>(*frame::parseHex(l.group));
            const int channel = static_cast<int>(*frame::parseHex(l.channel));
            const std::string command = table.NewGroupChannelForm(s)
                ? msg::GroupChannelCommandNew(a, group, channel == 0 ? 16 : channel)
                : msg::GroupChannelCommandOld(a, l.group[0], channel == 0 ? 16 : channel);
            const std::string r = ask(command, "group/channel command");
            const std::string code = frame::field(r, 4, 4);
            if (!r.empty() && frame::echoMatches(r, a) && r.size() == 8 && code.size() == 4
                && allOf(code, isUpperHexDigit)) {
                table.RxGroup[slot] = table.GroupText = l.group;
                table.ChannelText = l.channel;
                table.RxChannel[slot] = l.channel == "0" ? "10" : l.channel;
                table.RxFrequency[slot] = table.FrequencyText = code;
                took = true;
            } else if (answering) {
                notTaken.push_back("group/channel");
            }
        } else {
            // The page's tune: any four-character answer confirms it; then
            // one level poll, as the page measures after a tune.
            const long kHz = *frame::parseHex(l.frequency) * 25;
            const std::string r = ask(msg::TuneCommand(a, kHz), "tune command");
            if (r.size() == 4) {
                took = true;
                table.RxFrequency[slot] = table.FrequencyText = l.frequency;
                ask(msg::StatusPoll(a), "level poll");
            } else if (answering) {
                notTaken.push_back("tune");
                if (!l.IsM4b())
                    view->TuneOffline("     " + a + "  Offline");
            }
        }

        if (l.IsM4b()) {
            page.EqPresetText = l.eqPreset;
            acked(msg::EqPresetCommand(a, std::stoi(l.eqPreset)), "EQ preset");
            pause(10);
            acked(msg::AntennaCommand(a, msg::Antenna::Diversity), "antenna");
            pause(20);
            if (answering) {
                // No answer to the encryption command is defined: it is not
                // read. One that comes anyway arrives during the pause and is
                // dropped before the status query goes out; the status then
                // shows whether the receiver took the setting.
                const bool on = l.encryption != "0";
                if (link.SendOnly(msg::EncryptionCommand(a, on))) {
                    sent = true;
                    platform::sleepMs(40);
                } else {
                    stop("encryption command");
                }
                std::string r = ask(msg::VersionStatusQuery(a), "status query");
                // An answer to the encryption command that came later than
                // the pause: the status reply follows it on the line and is
                // read, not asked for again (a second query's reply would
                // reach whatever is sent next).
                if (msg::IsExactAck(r, a)) {
                    link.CommandBuffer.clear();
                    link.ReadReply();
                    r = link.CommandBuffer;
                    if (r.empty())
                        stop("status query");
                }
                if (const auto status = StatusOfReply(r, a)) {
                    // Status bit 5 set means encryption off.
                    if (((static_cast<unsigned char>(*status) & 0x20) == 0) != on)
                        notTaken.push_back("encryption");
                    else
                        took = true;
                } else if (answering) {
                    notTaken.push_back("encryption");
                }
            }
        }
        if (!notTaken.empty()) {
            std::string what;
            for (const std::string &w : notTaken)
                what += (what.empty() ? "" : ", ") + w;
            out.unconfirmed.push_back({s, a, what});
        }
        if (!answering)
            out.unanswered.push_back(ExchangeFailure(s, a, lost, unwritten, sent));
        if (sent)
            out.appliedSlots.push_back(s);
        if (took)
            out.takenSlots.push_back(s);
    }
    return out;
}

std::string UnconfirmedText(const std::vector<SaveProblem> &unconfirmed)
{
    std::string out;
    for (const SaveProblem &p : unconfirmed)
        out += "Receiver " + p.address + " (slot " + std::to_string(p.slot) + ") did not take: " + p.what + "\n";
    return out;
}

std::string LoadReport(const LoadResult &result, const std::vector<Line> &lines)
{
    std::string out;
    for (const int n : result.skippedLines) {
        if (n < 1 || static_cast<size_t>(n) > lines.size())
            continue;
        const Line &l = lines[static_cast<size_t>(n - 1)];
        out += "Line " + std::to_string(n) + " was skipped: no " + l.model + " receiver at address " + l.address
            + " was found on the line.\n";
    }
    for (const Unanswered &u : result.unanswered)
        out += "Receiver " + u.address + " (slot " + std::to_string(u.slot) + ")" + (u.notWritten ? ": " : " ")
            + u.what + "; " + (u.settingsSent ? "nothing more was sent to it" : "no setting was sent to it") + ".\n";
    out += UnconfirmedText(result.unconfirmed);
    return out;
}

} // namespace settingsfile
