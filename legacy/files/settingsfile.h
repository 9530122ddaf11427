#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The *.kvt receiver-settings file: one line of ten comma-separated fields per
// receiver, texts between double quotes, booleans as #TRUE# / #FALSE#, every
// line ended by CR LF. No header, no trailer, no version.
//
//   12,"MIC 1 ",2,5,"46FA","46FA",40,0,#FALSE#,#TRUE#<CR><LF>
//
// Nothing inside a quoted text is escaped, and a reader ends the text at the
// first double quote; so a name is written only with characters that cannot
// end its field or its line (see FormatKvtLine).

namespace kvt {

// What one line holds, in file order.
struct KvtRecord {
    int address = 0;
    std::string name;
    int group = 0;
    int channel = 0;
    std::string freqCode;
    std::string userFreqCode;
    int squelch = 0;
    int auxSetting = 0;
    bool userFreqMode = false;
    bool muted = false;

    bool operator==(const KvtRecord &) const = default;
};

// One line with its CR LF. A double quote or a control character (CR, LF and
// the rest of 0..31, 127) in a text field is written as a blank, so that the
// line reads back as ten fields whatever the receiver called itself; in the
// name, so is every character a receiver cannot be sent (# $ %, bytes above
// 126), so that the file loads back into the receivers it came from.
std::string FormatKvtLine(const KvtRecord &record);
// True when FormatKvtLine writes the record's texts unchanged.
bool TextsWriteUnchanged(const KvtRecord &record);

// The characters a receiver name may hold in a settings command: printable
// 7-bit characters except the double quote (it would end the file's field)
// and the line's frame characters # $ %.
bool IsAllowedNameCharacter(char c);

// The name as a settings file holds it: every character a receiver cannot
// be sent becomes a blank.
std::string SendableName(const std::string &name);

// What the last scan learnt of one receiver, against which a file's record
// for it is checked. A value of 0 (-1 for the band start) is not known and
// not checked. Made from an address alone, nothing but the address is known.
struct ReceiverLimits {
    ReceiverLimits(int address_ = 0) : address(address_) {}
    int address = 0;
    int groups = 0;                 // groups 1..groups
    std::array<int, 12> channels {}; // channels of groups 1..11 (index 0 unused)
    int bandStart = -1;             // frequency codes bandStart..bandStart + bandSteps
    int bandSteps = 0;
    // What the receiver holds as far as the program knows (what it reported,
    // or what went to it since): a file's value equal to one of these goes
    // back to it whatever the limits above say. -1 / empty: not known.
    int squelch = -1;
    int group = -1;
    int channel = -1; // 16 also for a reported "0"
    std::vector<std::string> codes; // its frequency code and user frequency code
};
// The limits a settings reply's fields give: the group/channel text (number
// of groups, then channels of groups 1..11, "0" meaning 16) and the band.
ReceiverLimits LimitsFromSettings(int address, const std::string &groupChannelLimits,
                                  const std::string &bandStartCode, int bandSteps);

// A record that passed every check, with the texts as they go to the
// receiver: the name blank-padded or cut to six characters, both codes in
// capitals.
struct LoadedRecord {
    int line = 0; // 1-based line of the record's first field
    KvtRecord record;
    // Values outside what a receiver ordinarily takes that go to it only
    // because it holds them already ("squelch 200"): named to the user when
    // the receiver then does not acknowledge its settings.
    std::vector<std::string> ownValues;
};

struct RefusedLine {
    int line = 0;
    std::string reason;
};

// A well-formed record for an address where the last scan found no
// receiver: not applied, named to the user after the load.
struct SkippedRecord {
    int line = 0;
    int address = 0;
};

struct LoadPlan {
    std::vector<LoadedRecord> records; // in file order; duplicates kept, the later wins
    std::vector<RefusedLine> refused;  // in line order
    std::vector<SkippedRecord> skipped; // in line order
    bool accepted() const { return refused.empty(); }
};

// Reads and checks a whole file's text before anything is applied: every
// record must have ten fields of their types, an address 1..64, group 0..15,
// channel 0..16 (0 and 16 both go out as "0"), squelch and auxiliary setting
// 0..255, both codes exactly four hexadecimal digits, a name of allowed
// characters (padded or cut to six). A record for an
// address of `receivers` must also fit that receiver: squelch 0..99, group
// 1..its groups, the channels of its group, the code it is sent in its band;
// a value the receiver holds already (ReceiverLimits) fits it whatever it
// is. A record for any other address is skipped. A comma or a line end separates
// fields, so a record may run over several lines; blank lines are skipped.
// Every refused record is listed with its line and reason.
LoadPlan PlanSettingLoad(const std::string &text, const std::vector<ReceiverLimits> &receivers);

// The settings command a loaded record sends to its receiver, with CR:
// "#" aa "M" + name (6) + group digit + channel digit (16 as "0") + the code
// in use (the user frequency code in user-frequency mode) + squelch (2 hex)
// + auxiliary setting (2 hex) + flags digit ("0" none, "1" user frequency,
// "2" muted, "3" both). Values past their digits keep only the low digits.
std::string SettingsCommandFor(const KvtRecord &record);

// What a load leaves to tell the user: the skipped records, the receivers
// that did not answer (addresses), with the values of theirs (`records`'
// ownValues) they may have refused, and the receivers whose settings could
// not be written, for the reason `unwrittenWhy` ("COM3 is not open");
// empty when there is nothing.
std::string LoadReport(const std::vector<SkippedRecord> &skipped, const std::vector<int> &unanswered,
                       const std::vector<LoadedRecord> &records = {}, const std::vector<int> &unwritten = {},
                       const std::string &unwrittenWhy = {});

// The message that lists refused lines (at most `maxLines` of them, then how
// many more).
std::string RefusalMessage(const std::vector<RefusedLine> &refused, std::size_t maxLines = 20);

// A settings file is a few kilobytes; anything past this is not one.
constexpr std::int64_t MaxSettingFileSize = 1 << 20;

struct FileResult {
    bool ok = false;
    std::string error; // what went wrong, for the message box
};

// Writes the lines to a new file beside `path` and renames it over `path`
// once it is complete, so a failed save leaves the old file whole. An empty
// list gives an empty file.
FileResult SaveSettingFile(const std::string &path, const std::vector<KvtRecord> &records);

// The whole file's bytes in `text`; refuses a missing, unreadable or
// oversized file.
FileResult ReadSettingFile(const std::string &path, std::string &text);

} // namespace kvt
