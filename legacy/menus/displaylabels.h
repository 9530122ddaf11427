#pragma once
#include <string>

// What the panels' name labels show in each display mode of the popup menu,
// the mode digit each item sends, the TV item a region checks and where the
// help file lives. Numbers use "." whatever the user's locale.

namespace kvt {

// The display modes by number; 3 (volume) is never chosen.
enum DisplayModeNumber { ModeGroupChannel = 0, ModeFrequency = 1, ModeSquelch = 2, ModeVolume = 3,
                         ModeAddressName = 4, ModeAddress = 5 };

// The digit the display-mode command carries, or 0 for a mode that sends
// nothing (volume, and anything outside 0..5).
char DisplayModeDigit(int mode);

// "GCH  2 - 5"; "GCH  ****" in user-frequency mode.
std::string GroupChannelText(int group, int channel, bool userFreqMode);
// "520.000MHz" from the numeric value of a frequency code (kHz = 65750 + 25 x code).
std::string FrequencyText(long codeValue);
// "SQ  40".
std::string SquelchText(int squelch);
// "12 MIC 1 ".
std::string AddressNameText(int address, const std::string &name);
// "12".
std::string AddressText(int address);
// "12-MIC 1 ": what a loaded receiver's label shows until the next re-text.
std::string LoadedNameText(int address, const std::string &name);

// The TV item a stored region checks: 0 Australia, 1 China, 2 Europe,
// 3 Japan, 5 USA, and Taiwan (4) for 4 or any other value.
int CheckedTvRegion(int tvType);

// "KVT.HLP" in the program's folder, without a doubled separator when the
// folder is the root.
std::string HelpFilePath(const std::string &programFolder);

// A caption of the menu table as a Qt menu text: "&" before a letter marks
// the access key; "&" before a blank is a plain ampersand.
std::string MenuText(const std::string &caption);

} // namespace kvt
