/*
 * Reads and writes receiver-settings files, in which each receiver is one line of ten
 * comma-separated fields. PlanSettingLoad splits the text into lines, cuts each line into fields
 * and joins a record that runs over several lines. It then checks each record, first on its own
 * and then against the limits of the receivers the last scan found. Each record ends up loaded,
 * skipped for lack of a receiver, or refused with a reason. LoadReport and RefusalMessage turn
 * those outcomes into text, while FormatKvtLine, SaveSettingFile and SettingsCommandFor write
 * records back out, and ReadSettingFile reads a file under a size limit.
 */
#include "settingsfile.h"

#include "legacy/line/hexcodes.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace kvt {

namespace {

bool IsControl(char c)
{
    // The cast to unsigned char keeps bytes from 128 upward, which are negative as a plain char,
    // from counting as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

// A quoted field can hold anything but its closing quote and a line end; the
// other control characters go too, since they show as nothing and some text
// readers stop at them.
std::string WritableText(const std::string &text)
{
    std::string out = text;
    // Each replaced byte becomes one space, so the length stays the same: a"b is written as a b.
    for (char &c : out)
        if (c == '"' || IsControl(c))
            c = ' ';
    return out;
}

std::string Quoted(const std::string &text)
{
    return "\"" + WritableText(text) + "\"";
}

bool IsShownAsIs(char c)
{
    // Printable 7-bit characters, 32 through 126; Shown writes every other byte as an escape.
    const auto u = static_cast<unsigned char>(c);
    return u >= 32 && u < 127;
}

const char *Boolean(bool value)
{
    // These marks are written unquoted, and RecordCheck::boolean accepts them only unquoted.
    return value ? "#TRUE#" : "#FALSE#";
}

// One field as it stood in the file.
struct Item {
    std::string text;
    bool quoted = false;
};

struct LineItems {
    int line = 0;
    std::vector<Item> items;
    // When error is set, items holds only the fields cut before the fault, and the caller drops
    // them.
    std::string error; // the line could not be cut into fields
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Cuts one line (without its line end) into fields: a comma separates
// fields; a field that starts with a double quote runs to the next double
// quote; any other field is taken without surrounding blanks.
LineItems CutLine(const std::string &line, int number)
{
    LineItems out;
    out.line = number;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // Each pass takes one field, so a trailing comma gives a last empty field: "1,2," cuts into
    // "1", "2" and "".
    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        Item item;
        if (i < n && line[i] == '"') {
            // There is no escape for a quote inside a quoted field; blanks between the quotes are
            // kept.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                out.error = "a double quote is not closed on its line";
                return out;
            }
            item.text = line.substr(i + 1, close - i - 1);
            item.quoted = true;
            i = close + 1;
            while (i < n && IsBlank(line[i]))
                ++i;
            // After a closing quote, only blanks and then a comma or the line end may follow.
            if (i < n && line[i] != ',') {
                out.error = "text follows a closing double quote";
                return out;
            }
        } else {
            // The min turns npos into n, so the last unquoted field runs to the line end.
            const std::size_t comma = std::min(line.find(',', i), n);
            std::size_t end = comma;
            // Leading blanks were skipped above; this trims the trailing ones.
            while (end > i && IsBlank(line[end - 1]))
                --end;
            item.text = line.substr(i, end - i);
            i = comma;
        }
        out.items.push_back(std::move(item));
        if (i >= n)
            return out;
        ++i; // the comma
    }
}

bool IsBlankLine(const std::string &line)
{
    // An empty line counts as blank too, since all_of holds on an empty range.
    return std::all_of(line.begin(), line.end(), IsBlank);
}

// Lines split at CR LF, a lone LF or a lone CR; the text after the last line
// end is a line when it is not empty.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Every line end closes a line, even an empty one, so "a\r\n\r\nb" gives "a", "" and
            // "b", and line numbers match the file's.
            lines.push_back(current);
            current.clear();
            // CR followed by LF counts as a single line end.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

std::string Shown(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (!IsShownAsIs(c)) {
            char buf[8];
            // A byte outside 32..126 is shown as its hex code: a tab becomes \x09.
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    // The limit counts the text after escaping, so a long field shows its first 24 characters
    // followed by "...".
    if (out.size() > 24)
        out = out.substr(0, 24) + "...";
    return "\"" + out + "\"";
}

// A whole number as a reader of numbers takes it: an optional sign and
// digits; an empty field reads as 0.
bool ReadWholeNumber(const std::string &text, long &value)
{
    value = 0;
    if (text.empty())
        return true;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    // A lone sign holds no digits and is not a number.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Below the cap a digit is still added, so the value never exceeds 999999999 before being
        // pinned to 100000000; that stays within a 32-bit long.
        if (value < 100000000)
            value = value * 10 + (text[i] - '0');
        else
            value = 100000000; // far outside every range; no overflow
    }
    // The sign is applied only after all digits are read, so "-5" reads as -5.
    if (negative)
        value = -value;
    return true;
}

bool IsFourHexDigits(const std::string &text)
{
    // Exactly four digits, either case: "1a0F" passes, while "1A0" and "1A00 " fail.
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

std::string Upper(std::string text)
{
    // Only a..f are raised, which is enough because the text has already passed IsFourHexDigits.
    for (char &c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Collects every fault of one record instead of stopping at the first. Each reader returns 0, an
// empty string or false on a fault and appends a reason, so one refusal lists all the bad fields
// joined by "; ".
class RecordCheck {
public:
    explicit RecordCheck(const std::vector<Item> &items) : m_items(items) {}

    int number(std::size_t field, const char *what, long low, long high)
    {
        long v = 0;
        if (!ReadWholeNumber(m_items[field].text, v)) {
            fail(std::string(what) + " " + Shown(m_items[field].text) + " is not a whole number");
            return 0;
        }
        // The raw text is shown here because it already read as a number, so it holds only a sign
        // and digits; an empty field reads as 0 and is shown as (empty).
        if (v < low || v > high) {
            const std::string &t = m_items[field].text;
            fail(std::string(what) + " " + (t.empty() ? std::string("(empty)") : t) + " is outside " +
                 std::to_string(low) + ".." + std::to_string(high));
            return 0;
        }
        return static_cast<int>(v);
    }

    std::string code(std::size_t field, const char *what)
    {
        const std::string &t = m_items[field].text;
        if (!IsFourHexDigits(t)) {
            fail(std::string(what) + " " + Shown(t) + " is not four hexadecimal digits");
            return {};
        }
        return Upper(t);
    }

    bool boolean(std::size_t field, const char *what)
    {
        const Item &item = m_items[field];
        // An empty unquoted field reads as false, while a quoted "#TRUE#" is refused.
        if (!item.quoted && (item.text == "#TRUE#" || item.text == "#FALSE#" || item.text.empty()))
            return item.text == "#TRUE#";
        fail(std::string(what) + " " + Shown(item.text) + " is not #TRUE# or #FALSE#");
        return false;
    }

    std::string name(std::size_t field)
    {
        const std::string &t = m_items[field].text;
        const auto bad = std::find_if_not(t.begin(), t.end(), IsAllowedNameCharacter);
        if (bad != t.end()) {
            fail("name " + Shown(t) + " holds " + Shown(std::string(1, *bad)) +
                 "; a receiver's name takes only printable 7-bit characters and no double quote, # $ or %");
            return {};
        }
        // Pads or cuts the name to six characters: "AB" becomes "AB    " and "ABCDEFGH" becomes
        // "ABCDEF".
        return (t + "      ").substr(0, 6);
    }

    void fail(const std::string &reason)
    {
        if (!m_reason.empty())
            m_reason += "; ";
        m_reason += reason;
    }
    const std::string &reason() const { return m_reason; }

private:
    // Only a reference is held, so the item vector must outlive the check.
    const std::vector<Item> &m_items;
    std::string m_reason;
};

std::string FieldCount(std::size_t count)
{
    // FieldCount(1) gives "holds 1 field; a receiver's line has ten".
    return "holds " + std::to_string(count) + (count == 1 ? " field" : " fields") + "; a receiver's line has ten";
}

} // namespace

bool IsAllowedNameCharacter(char c)
{
    // The same test decides which names a loaded file may hold and which characters SendableName
    // replaces.
    return c >= ' ' && c <= '~' && c != '"' && c != '#' && c != '$' && c != '%';
}

ReceiverLimits LimitsFromSettings(int address, const std::string &groupChannelLimits,
                                  const std::string &bandStartCode, int bandSteps)
{
    ReceiverLimits out(address);
    const auto hexDigit = HexDigitValue;
    // The twelve hex digits are the group count followed by the channel counts of groups 1 to 11,
    // with 0 meaning 16: "3F80" followed by eight more digits gives 3 groups, with 15, 8 and 16
    // channels in groups 1 to 3. Any other text leaves these limits as ReceiverLimits(address) set
    // them.
    if (groupChannelLimits.size() == 12 &&
        std::all_of(groupChannelLimits.begin(), groupChannelLimits.end(), [&](char c) { return hexDigit(c) >= 0; })) {
        out.groups = hexDigit(groupChannelLimits[0]);
        for (std::size_t g = 1; g <= 11; ++g) {
            const int n = hexDigit(groupChannelLimits[g]);
            out.channels[g] = n == 0 ? 16 : n;
        }
    }
    // The band is set only when the code is valid and the step count is not negative: "1A00" gives
    // a band start of 6656.
    if (IsFourHexDigits(bandStartCode) && bandSteps >= 0) {
        out.bandStart = 0;
        for (char c : bandStartCode)
            out.bandStart = out.bandStart * 16 + hexDigit(c);
        out.bandSteps = bandSteps;
    }
    return out;
}

std::string SendableName(const std::string &name)
{
    // Keeps the length; each disallowed character becomes a space.
    std::string out = name;
    for (char &c : out)
        if (!IsAllowedNameCharacter(c))
            c = ' ';
    return out;
}

bool TextsWriteUnchanged(const KvtRecord &record)
{
    // True only when writing would change neither the name nor the two codes, so a saved file
    // reads these texts back unchanged.
    return SendableName(record.name) == record.name && WritableText(record.freqCode) == record.freqCode &&
           WritableText(record.userFreqCode) == record.userFreqCode;
}

std::string FormatKvtLine(const KvtRecord &r)
{
    // The fields come in the order PlanSettingLoad reads them: address, name, group, channel, two
    // codes, squelch, auxiliary setting and the two flags. The texts are quoted, so a comma inside
    // them does not split the field.
    std::string line;
    line += std::to_string(r.address) + ",";
    line += "\"" + SendableName(r.name) + "\",";
    line += std::to_string(r.group) + ",";
    line += std::to_string(r.channel) + ",";
    line += Quoted(r.freqCode) + ",";
    line += Quoted(r.userFreqCode) + ",";
    line += std::to_string(r.squelch) + ",";
    line += std::to_string(r.auxSetting) + ",";
    line += Boolean(r.userFreqMode);
    line += ",";
    line += Boolean(r.muted);
    line += "\r\n";
    return line;
}

std::string SettingsCommandFor(const KvtRecord &r)
{
    // Writes the low digits of the value at a fixed width and drops the higher ones: hex(20, 2)
    // gives "14", and hex(16, 1) gives "0", the same digit as channel 0.
    auto hex = [](int value, int digits) {
        static const char Digits[] = "0123456789ABCDEF";
        std::string out(static_cast<std::size_t>(digits), '0');
        unsigned v = static_cast<unsigned>(value);
        for (int i = digits - 1; i >= 0; --i, v /= 16)
            out[static_cast<std::size_t>(i)] = Digits[v % 16];
        return out;
    };
    const char flags = static_cast<char>('0' + (r.userFreqMode ? 1 : 0) + (r.muted ? 2 : 0));
    // For address 5, name "AB", group 2, channel 12, frequency code "1A00", squelch 20, auxiliary
    // 0, muted and not in user mode, this gives "#05MAB    2C1A0014002\r".
    return "#" + hex(r.address, 2) + "M" + (r.name + "      ").substr(0, 6) + hex(r.group, 1) + hex(r.channel, 1) +
           (r.userFreqMode ? r.userFreqCode : r.freqCode) + hex(r.squelch, 2) + hex(r.auxSetting, 2) + flags + "\r";
}

LoadPlan PlanSettingLoad(const std::string &text, const std::vector<ReceiverLimits> &receivers)
{
    LoadPlan plan;

    // Field faults stop a record before the receiver is looked up. A valid record whose address
    // the scan did not find is skipped rather than refused.
    auto check = [&](const std::vector<Item> &items, int line) {
        RecordCheck c(items);
        KvtRecord r;
        r.address = c.number(0, "address", 1, 64);
        r.name = c.name(1);
        r.group = c.number(2, "group", 0, 15);
        r.channel = c.number(3, "channel", 0, 16);
        r.freqCode = c.code(4, "frequency code");
        r.userFreqCode = c.code(5, "user frequency code");
        r.squelch = c.number(6, "squelch", 0, 255);
        r.auxSetting = c.number(7, "auxiliary setting", 0, 255);
        r.userFreqMode = c.boolean(8, "user-frequency mode");
        r.muted = c.boolean(9, "mute");
        if (!c.reason().empty()) {
            plan.refused.push_back({line, c.reason()});
            return;
        }
        const auto found = std::find_if(receivers.begin(), receivers.end(),
                                        [&](const ReceiverLimits &l) { return l.address == r.address; });
        if (found == receivers.end()) {
            plan.skipped.push_back({line, r.address});
            return;
        }
        // What the receiver itself would refuse: a command it does not
        // acknowledge changes nothing there, while the panel would show it.
        // A value the receiver holds already goes back to it as it is: it
        // reported it, so a file saved from it loads back.
        const std::string at = " at address " + std::to_string(r.address);
        std::vector<std::string> own;
        // The file allows squelch up to 255, but the receiver takes only 0..99; a higher value
        // passes only if the receiver already holds it.
        if (r.squelch > 99) {
            if (r.squelch == found->squelch)
                own.push_back("squelch " + std::to_string(r.squelch));
            else
                c.fail("squelch " + std::to_string(r.squelch) + " is outside 0..99 of the receiver" + at);
        }
        // With no group count known, up to 15 groups are allowed, and channel 0 is read as 16. A
        // channel count of 0 means the channel goes unchecked: with 8 channels in group 2, group 2
        // channel 10 is refused unless the receiver itself is on group 2 channel 10.
        const int groups = found->groups > 0 ? found->groups : 15;
        const int channel = r.channel == 0 ? 16 : r.channel;
        const bool ownGroup = r.group == found->group;
        const int channels =
            found->groups > 0 && r.group >= 1 && r.group <= 11 ? found->channels[static_cast<std::size_t>(r.group)] : 0;
        if (r.group < 1 || r.group > groups) {
            if (ownGroup)
                own.push_back("group " + std::to_string(r.group));
            else
                c.fail("group " + std::to_string(r.group) + " is outside 1.." + std::to_string(groups) +
                       " of the receiver" + at);
        } else if (channels > 0 && channel > channels) {
            if (ownGroup && channel == found->channel)
                own.push_back("channel " + std::to_string(r.channel) + " of group " + std::to_string(r.group));
            else
                c.fail("channel " + std::to_string(r.channel) + " is outside 1.." + std::to_string(channels) +
                       " of group " + std::to_string(r.group) + " of the receiver" + at);
        }
        // Only the code the command will send is checked. With band start 6656 and 256 steps,
        // codes 1A00 through 1B00 pass, and any other code passes only if it is among the
        // receiver's own codes.
        if (found->bandStart >= 0) {
            const std::string &sent = r.userFreqMode ? r.userFreqCode : r.freqCode;
            long code = 0;
            for (char ch : sent)
                code = code * 16 + HexDigitValue(ch);
            const std::string what = r.userFreqMode ? "user frequency code " : "frequency code ";
            if (code < found->bandStart || code > found->bandStart + found->bandSteps) {
                if (std::find(found->codes.begin(), found->codes.end(), sent) != found->codes.end())
                    own.push_back(what + sent);
                else
                    c.fail(what + sent + " lies outside the band of the receiver" + at);
            }
        }
        // Faults found against the receiver refuse the line just as field faults do.
        if (c.reason().empty())
            plan.records.push_back({line, r, std::move(own)});
        else
            plan.refused.push_back({line, c.reason()});
    };

    // Fields gathered for a record that runs over more than one line.
    std::vector<Item> pending;
    // Number of the line where the pending record began; any refusal of the record is reported
    // there.
    int pendingLine = 0;
    // How many fields that first line held, as the refusal of a short record reports it.
    std::size_t pendingFirstCount = 0;
    auto refusePending = [&] {
        if (!pending.empty())
            plan.refused.push_back({pendingLine, FieldCount(pendingFirstCount)});
        pending.clear();
    };

    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // Blank lines do not break a pending record, though they still count in the numbering.
        if (IsBlankLine(lines[i]))
            continue;
        LineItems cut = CutLine(lines[i], number);
        // A line that cannot be cut ends any pending record as short, and is refused on its own.
        if (!cut.error.empty()) {
            refusePending();
            plan.refused.push_back({number, cut.error});
            continue;
        }
        // With nothing pending, exactly ten fields make a record, more are refused, and fewer
        // start a record that later lines may finish.
        if (pending.empty()) {
            if (cut.items.size() == 10) {
                check(cut.items, number);
            } else if (cut.items.size() > 10) {
                plan.refused.push_back({number, FieldCount(cut.items.size())});
            } else {
                pending = std::move(cut.items);
                pendingLine = number;
                pendingFirstCount = pending.size();
            }
            continue;
        }
        // Fields are joined while the total stays within ten: a line of 4 fields followed by a
        // line of 6 is checked as one record numbered at the first line.
        if (pending.size() + cut.items.size() <= 10) {
            pending.insert(pending.end(), cut.items.begin(), cut.items.end());
            if (pending.size() == 10) {
                check(pending, pendingLine);
                pending.clear();
            }
            continue;
        }
        // The fields do not make up a record at a line end: the record
        // begun earlier is short, and this line starts afresh.
        refusePending();
        // The line is read again with nothing pending, this time as the start of a record, so it
        // cannot loop twice on the same line.
        --i;
    }
    if (!pending.empty())
        plan.refused.push_back({pendingLine, "the file ends inside this receiver's line (" +
                                                 std::to_string(pending.size()) + " of ten fields)"});
    // Sorting by line lists refusals in file order, and the stable sort keeps reasons for the same
    // line in the order they were found.
    std::stable_sort(plan.refused.begin(), plan.refused.end(),
                     [](const RefusedLine &a, const RefusedLine &b) { return a.line < b.line; });
    return plan;
}

std::string LoadReport(const std::vector<SkippedRecord> &skipped, const std::vector<int> &unanswered,
                       const std::vector<LoadedRecord> &records, const std::vector<int> &unwritten,
                       const std::string &unwrittenWhy)
{
    // Joins numbers with ", ": {3, 7} gives "3, 7".
    auto list = [](const std::vector<int> &values) {
        std::string out;
        for (std::size_t i = 0; i < values.size(); ++i)
            out += (i == 0 ? "" : ", ") + std::to_string(values[i]);
        return out;
    };
    // Each non-empty list adds one paragraph; with all three lists empty the result is empty.
    std::string text;
    if (!skipped.empty()) {
        std::vector<int> lines, addresses;
        for (const SkippedRecord &s : skipped) {
            lines.push_back(s.line);
            // Every skipped line is listed, but each address only once.
            if (std::find(addresses.begin(), addresses.end(), s.address) == addresses.end())
                addresses.push_back(s.address);
        }
        text += std::string(skipped.size() == 1 ? "Line " : "Lines ") + list(lines) +
                (skipped.size() == 1 ? " of the file was" : " of the file were") + " skipped: the last scan found no receiver at " +
                (addresses.size() == 1 ? "address " : "addresses ") + list(addresses) + ".";
    }
    if (!unanswered.empty()) {
        if (!text.empty())
            text += "\n";
        text += unanswered.size() == 1
                    ? "The receiver at address " + list(unanswered) +
                          " did not answer its settings; its panel shows the file's values all the same."
                    : "The receivers at addresses " + list(unanswered) +
                          " did not answer their settings; their panels show the file's values all the same.";
        // A receiver that holds a value beyond what it ordinarily takes may
        // be refusing just that value.
        for (const int address : unanswered) {
            std::vector<std::string> values;
            // Takes the values the receiver already held from the last record for this address,
            // since that record is the one sent.
            for (const LoadedRecord &r : records)
                if (r.record.address == address)
                    values = r.ownValues; // the later record is the one that counts
            if (values.empty())
                continue;
            std::string list;
            for (std::size_t i = 0; i < values.size(); ++i)
                list += (i == 0 ? "" : ", ") + values[i];
            text += "\nThe receiver at address " + std::to_string(address) + " may refuse " + list +
                    ", which it reported itself and the file holds.";
        }
    }
    if (!unwritten.empty()) {
        if (!text.empty())
            text += "\n";
        text += unwritten.size() == 1
                    ? "The settings of the receiver at address " + list(unwritten) + " could not be written: " +
                          unwrittenWhy + ". Its panel shows the file's values all the same."
                    : "The settings of the receivers at addresses " + list(unwritten) + " could not be written: " +
                          unwrittenWhy + ". Their panels show the file's values all the same.";
    }
    return text;
}

std::string RefusalMessage(const std::vector<RefusedLine> &refused, std::size_t maxLines)
{
    // With 12 refusals and maxLines 10, ten lines are listed followed by "... and 2 more".
    std::string text = "The file was not loaded and nothing was sent to the receivers. Refused lines:";
    for (std::size_t i = 0; i < refused.size() && i < maxLines; ++i)
        text += "\nline " + std::to_string(refused[i].line) + ": " + refused[i].reason;
    if (refused.size() > maxLines)
        text += "\n... and " + std::to_string(refused.size() - maxLines) + " more";
    return text;
}

FileResult SaveSettingFile(const std::string &path, const std::vector<KvtRecord> &records)
{
    std::string text;
    // An empty record list writes an empty file.
    for (const KvtRecord &r : records)
        text += FormatKvtLine(r);

    std::string error;
    if (!platform::WriteFileReplacing(path, text, &error))
        return {false, error};
    return {true, {}};
}

FileResult ReadSettingFile(const std::string &path, std::string &text)
{
    text.clear();
    const QString name = QString::fromStdString(path);
    // A folder is refused by name before any attempt to open it.
    if (QFileInfo(name).isDir())
        return {false, "\"" + path + "\" is a folder, not a file"};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {false, file.errorString().toStdString()};
    // The reported size is checked first, so a file that is plainly too large is never read.
    if (file.size() > MaxSettingFileSize)
        return {false, "the file is too large to be a receiver-settings file"};
    // Reading at most one byte past the limit still catches a file that grew after the size check,
    // without reading all of it.
    const QByteArray bytes = file.read(MaxSettingFileSize + 1);
    if (bytes.size() > MaxSettingFileSize)
        return {false, "the file is too large to be a receiver-settings file"};
    // A read error is caught even when some bytes came back, so a partly read file is never
    // returned as text.
    if (file.error() != QFileDevice::NoError)
        return {false, file.errorString().toStdString()};
    text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return {true, {}};
}

} // namespace kvt
