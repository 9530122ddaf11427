#pragma once
#include <string>

class ComLink;
class ReceiverTable;

// The program-wide state of Kvt2Net: one port, one receiver table, one TV
// region and the main poll's switch, shared by the main screen and the detail
// pages for the whole run.
ComLink &Link();
ReceiverTable &Table();

// 1..6 = Australia, China, Europe, Japan, Taiwan, USA. A stored number
// outside 1..6 takes the default, as a missing one does.
extern int TvRegion;
constexpr int DefaultTvRegion = 5;

// The main poll runs only while this is 1. The "..." button clears it before
// a detail page opens; a page's close sets it again.
extern unsigned char PollingEnabled;

// True from the first to the last exchange of a receiver scan. Events are
// processed during a scan, so every command that would start a second
// exchange on the line (or rebuild the panels under the scan) is refused
// while it is set.
extern bool ScanRunning;

// Set once the program has decided to end; long loops
// stop at their next step.
extern bool ProgramEnding;

// The antenna letter ("D", "A", "B") that the main screen's panel of a slot
// shows; "" when the slot has no M4b panel. The main screen installs the
// source when it is created.
std::string PanelAntennaLetter(int slot);
extern std::string (*PanelAntennaLetterSource)(int slot);

// The TV region as stored ("TV" value): a decimal number 1..6, or the default
// when absent, not a number or outside the regions.
int ParseTvRegion(const std::string &stored, bool present);

// The TV region of the per-user settings store ("TV"): the default when absent
// or not a number.
int ReadStoredTvRegion();
// Writes the region as decimal text. False when the store could not be
// written; `where` then names the store's file.
bool StoreTvRegion(int region, std::string *where = nullptr);
