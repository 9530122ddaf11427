#pragma once
#include "legacy/files/settingsfile.h"
#include "legacy/line/module1.h"
#include "legacy/menus/baudchange.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the menu commands do on the program's line and table, without a
// window: the display modes, the settings file's save and load, the baud
// rate and the TV region kept in the preferences. The window reaches its
// labels and message boxes through the callbacks.
namespace kvt {

// The name-label text of a receiver in a display mode; nothing for the
// volume mode (3) and anything outside 0..5.
std::optional<std::string> DisplayModeLabel(int mode, const ReceiverRecord &record);

// The display-mode command "#00O" + digit to all receivers (250 ms); nothing
// for a mode without a digit. False when nothing went out.
bool SendDisplayModeCommand(int mode);

// Entries 0..ReceiverCount-1 as file lines, and what the scan learnt of
// each receiver's limits (a file's records are checked against them).
std::vector<KvtRecord> SettingRecords();
std::vector<ReceiverLimits> FoundReceivers();

struct LoadOutcome {
    std::vector<int> applied;    // table indices in the order applied
    std::vector<int> unanswered; // addresses whose receiver did not acknowledge
    // Addresses whose settings could not be written: the port was closed, or
    // closed under the exchange when the line was lost.
    std::vector<int> unwritten;
    // Why, naming the port ("the line on COM3 was lost and the port is
    // closed", "COM3 is not open"); empty when every write went out.
    std::string unwrittenWhy;
};

// Applies a checked file: each record updates the first table entry of its
// address, goes to its receiver as one settings command (reply 4, 250 ms,
// the retries) and has `refresh` called with the entry's index. A receiver
// that does not acknowledge keeps its record updated and is listed, as
// unanswered or, when the port is closed, as not written to.
LoadOutcome ApplySettingLoad(const LoadPlan &plan, const std::function<void(int index)> &refresh = {});

// The baud-rate change on the program's line: the command to all receivers
// at the old rate, the rate kept (Baudrate, "MSComm"/"Baudrate"), the port
// opened again at it. `ui` supplies the caption update and the questions.
BaudChangeResult ChangeLineBaudRate(const std::optional<std::string> &answer, BaudChangeSteps ui);

// Keeps the TV region: TvType and "Function"/"TVtype" as text.
void StoreTvType(int tvType);

} // namespace kvt
