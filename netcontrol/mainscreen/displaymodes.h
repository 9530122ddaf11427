#pragma once
#include <string>

// Texts the name labels show in the three display modes, and the numbers the
// program writes itself: always "." for decimals and "," between thousands,
// whatever the user's locale.

// "GR 3 CH 16" from the group and channel hex texts; "  GR ** CH **" when
// the status character says the receiver runs on a user-set frequency
// (bit 0). Throws ConversionError for a group or channel that is no hex.
std::string GroupChannelLabel(const std::string &statusChar, const std::string &group, const std::string &channel);
// "606.000MHZ" from a frequency code. Throws ConversionError for a bad code.
std::string FrequencyLabel(const std::string &code);
// Address, two blanks, name.
std::string AddressNameLabel(const std::string &address, const std::string &name);

// A number with "," between thousands, rounded to `precision` significant
// digits and shown with `digits` decimals ("1,638.375").
std::string FormatNumber(double value, int precision, int digits);

// Where a layout puts a slot's panel.
struct PanelPlacement {
    bool placed = false;  // moved onto the grid at `position`
    int position = 0;     // 1..64 on the grid of eight per row
    bool visible = false;
    bool enabled = false;
    bool keepVisibility = false; // visibility is left as it was
};
constexpr int GridCellWidth = 90;
constexpr int GridCellHeight = 80;
constexpr int GridColumns = 8;
int GridLeft(int position);
int GridTop(int position);

// Screen1 (screen 1: slots 1..32) and Screen2 (screen 2: slots 33..64).
PanelPlacement ScreenPlacement(int screen, int slot, int receiverCount, bool hideUnused);
// Full View switched on: every slot on the grid position of its number.
PanelPlacement FullViewPlacement(int slot, int receiverCount, bool hideUnused);
