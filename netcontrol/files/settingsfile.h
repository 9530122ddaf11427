#pragma once
#include "netcontrol/link/comlink.h"
#include "netcontrol/link/receivertable.h"

#include <optional>
#include <string>
#include <vector>

// The receiver-settings file (*.kvn) and the two exchanges that fill it and
// apply it: one line per slot, fixed-width fields separated by ",", lines
// ended by CR LF.
//
//   K26: model(3),address(2),name(6),group(1),channel(1),frequency(4),squelch(2),status(1)
//   M4b: the same, then ,encryption(1),EQ preset(2)
//
// Channel 16 is written "0"; the status digit carries bit 0 (user frequency)
// and bit 1 (muted); encryption "0" means off, "1" on.
namespace settingsfile {

constexpr int K26LineLength = 27;
constexpr int M4bLineLength = 32;
// A settings file is a few kilobytes; anything much larger is not one.
constexpr std::size_t MaxFileBytes = 64 * 1024;

struct Line {
    std::string model, address, name, group, channel, frequency, squelch, status;
    std::string encryption, eqPreset; // M4b only
    bool IsM4b() const { return model == "M4b"; }
};

// The line's text without its CR LF.
std::string FormatLine(const Line &line);
// The whole file: every line followed by CR LF.
std::string FormatFile(const std::vector<Line> &lines);

// Checks one line (without its line end) field by field; nothing and a
// reason when anything is out of place.
std::optional<Line> ParseLine(const std::string &text, std::string *reason = nullptr);

struct Refusal {
    int line = 0; // 1-based
    std::string reason;
};
struct ParsedFile {
    std::vector<Line> lines;      // only when nothing was refused
    std::vector<Refusal> refused;
    bool ok() const { return refused.empty(); }
};
// Checks the whole file before anything of it is used: a single refused line
// refuses the file. Lines end in CR LF (a lone LF is taken too); the last
// line may lack its line end.
ParsedFile ParseFile(const std::string &bytes);
// "Line 3: ..." lines for a message box.
std::string RefusalText(const std::vector<Refusal> &refused);

// --- Save -------------------------------------------------------------------

struct SaveProblem {
    int slot = 0;
    std::string address;
    // e.g. "no squelch reply"; "its squelch query could not be written"
    // when the write failed (the line lost), nothing went out.
    std::string what;
};
struct SaveResult {
    std::vector<Line> lines;          // slot 1 .. ReceiverCount
    std::vector<SaveProblem> problems;
    bool complete() const { return problems.empty(); }
};
// Asks every receiver for its squelch, status and (M4b) EQ preset, in slot
// order, and builds its line. A receiver that does not answer one of them,
// or whose table entry does not fit its field, is listed in `problems`: its
// line then holds nothing trustworthy and must not be written.
SaveResult CollectSettings(ComLink &link, ReceiverTable &table);
std::string ProblemText(const std::vector<SaveProblem> &problems);
// The lines of the receivers without a problem, in slot order.
std::vector<Line> AnsweredLines(const SaveResult &result);

// --- Load -------------------------------------------------------------------

// What the main screen shows while a file is applied.
class LoadView {
public:
    virtual ~LoadView() = default;
    // The slot's name label shows `text` (address, blank, name).
    virtual void ShowName(int /*slot*/, const std::string & /*text*/) {}
    // The speaker glyph of SelectedIndex follows the status text.
    virtual void SetSpeakerGlyph(const std::string & /*statusText*/) {}
    // A K26 receiver did not confirm its tune: the K26 page's offline text.
    virtual void TuneOffline(const std::string & /*text*/) {}
};

// A receiver that stopped answering during a load (or, in the check, gave
// an answer that cannot be used). It is sent nothing more in that load: a
// late answer of its would otherwise be read as the answer to its next
// command.
struct Unanswered {
    int slot = 0;
    std::string address;
    // "did not answer the name command", "gave a reply to the group limits
    // query that cannot be read", ...; when `notWritten`: "its squelch
    // command could not be written".
    std::string what;
    bool settingsSent = false; // some of its line's settings had gone out
    // The exchange never went out: its write failed (the line was lost, or
    // the port is closed).
    bool notWritten = false;
};

struct LoadResult {
    // Slots that were sent settings of their line (all or some of them).
    std::vector<int> appliedSlots;
    // Slots whose receiver acknowledged at least one setting of its line.
    std::vector<int> takenSlots;
    // Lines whose model or address differ from the receiver of their slot,
    // or that have no receiver found in their slot.
    std::vector<int> skippedLines;
    // Receivers that answered, but did not acknowledge one or more of the
    // settings sent (`what` lists them: "squelch, name").
    std::vector<SaveProblem> unconfirmed;
    // Receivers that stopped answering, in the check or while applying.
    std::vector<Unanswered> unanswered;
};
// "Receiver 05 (slot 1) did not take: name" lines for a message box.
std::string UnconfirmedText(const std::vector<SaveProblem> &unconfirmed);
// The closing message of a load: the skipped lines with the receiver each
// was for, the receivers that stopped answering and what they did not take.
// Empty when everything went as the file says.
std::string LoadReport(const LoadResult &result, const std::vector<Line> &lines);

struct LoadCheck {
    // Values beyond what a receiver has: the file is not loaded at all.
    std::vector<Refusal> refused;
    // Receivers that did not answer the check: they get nothing.
    std::vector<Unanswered> unanswered;
    bool ok() const { return refused.empty(); }
};
// The part of the whole-file check that needs the receivers, for each line
// that will be applied: its squelch level against the receiver's maximum,
// (M4b) its EQ preset against the receiver's highest preset and, for a line
// on a group and channel, both against the receiver's group and channel
// limits. Sends queries only, and nothing more to a receiver once one of
// them went unanswered.
LoadCheck CheckAgainstReceivers(ComLink &link, ReceiverTable &table, const std::vector<Line> &lines);
// Applies checked lines: line s only to the receiver found in slot s with the
// same model and address. ReceiverCount is left as discovery set it. The
// receivers in `silent` (from the check) are sent nothing; a receiver that
// leaves an exchange unanswered is sent nothing more. The encryption
// command's answer is not read (none is defined): a status query after it
// tells whether the receiver took it.
LoadResult ApplySettings(ComLink &link, ReceiverTable &table, const std::vector<Line> &lines,
                         LoadView *view = nullptr, const std::vector<Unanswered> &silent = {});

} // namespace settingsfile
