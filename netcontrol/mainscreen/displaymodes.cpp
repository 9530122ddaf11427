/*
 * Builds the texts shown in the name labels and a number format that does not depend on the
 * locale. It also works out where each slot's panel goes on the grid of eight columns for Screen1,
 * Screen2 and Full View. The placement functions only decide the position and whether a panel is
 * visible and enabled; the main screen applies the result to the widgets.
 */
#include "netcontrol/mainscreen/displaymodes.h"

#include "common/framing.h"
#include "netcontrol/link/receivertable.h"

#include <cmath>
#include <cstdio>


std::string GroupChannelLabel(const std::string &statusChar, const std::string &group, const std::string &channel)
{
    // Only the low two bits of the first status character count; values 1 and 3 (bit 0 set) hide
    // the group and channel. An empty status counts as 0.
    const int s = statusChar.empty() ? 0 : (static_cast<unsigned char>(statusChar[0]) & 3);
    if (s == 1 || s == 3)
        return "  GR ** CH **";
    return "GR " + std::to_string(HexOrThrow(group)) + " CH " + std::to_string(HexOrThrow(channel));
}

std::string FrequencyLabel(const std::string &code)
{
    const long c = HexOrThrow(code);
    // Each code step is 25 kHz: code 24240 gives 606000 kHz, shown as "606.000MHZ" with seven
    // significant digits and three decimals.
    const float kHz = static_cast<float>(c * 25);
    return FormatNumber(static_cast<double>(kHz) * 0.001, 7, 3) + "MHZ";
}

std::string AddressNameLabel(const std::string &address, const std::string &name)
{
    return address + "  " + name;
}

std::string FormatNumber(double value, int precision, int digits)
{
    if (!std::isfinite(value))
        return "0";
    // Round to the significant digits first, then to the decimals; done on
    // integers so that no locale can change the characters.
    if (value != 0.0 && precision > 0) {
        // Example: 1638.3754 with precision 7 has exponent 3 and scale 1000, giving 1638.375. With
        // digits 3 that is units 1638375, whole 1638 and frac 375, printed "1,638.375".
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        const double scale = std::pow(10.0, precision - 1 - exponent);
        value = std::round(value * scale) / scale;
    }
    const bool negative = value < 0;
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, digits));
    const long long units = static_cast<long long>(scaled);
    long long p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 10;
    const long long whole = units / p;
    const long long frac = units % p;

    std::string w = std::to_string(whole);
    std::string grouped;
    const int n = static_cast<int>(w.size());
    for (int i = 0; i < n; ++i) {
        grouped += w[static_cast<size_t>(i)];
        const int left = n - 1 - i;
        // A comma follows a digit when a multiple of three digits remains to its right: "1638"
        // becomes "1,638".
        if (left > 0 && left % 3 == 0)
            grouped += ',';
    }
    // A value that rounds to zero is printed without a minus sign.
    std::string out = (negative && units != 0 ? "-" : "") + grouped;
    if (digits > 0) {
        std::string f = std::to_string(frac);
        // The fraction is padded on the left with zeros to `digits` places: frac 5 with digits 3
        // gives ".005".
        out += "." + std::string(static_cast<size_t>(digits) - f.size(), '0') + f;
    }
    return out;
}

int GridLeft(int position)
{
    // Positions count from 1 across rows of eight: position 9 is column 0 of row 1, at left 0 and
    // top 80.
    return ((position - 1) % GridColumns) * GridCellWidth;
}

int GridTop(int position)
{
    return ((position - 1) / GridColumns) * GridCellHeight;
}

PanelPlacement ScreenPlacement(int screen, int slot, int receiverCount, bool hideUnused)
{
    PanelPlacement p;
    // Screen 2 covers slots 33..64, and any other screen number covers slots 1..32. A slot outside
    // the range keeps the default placement: not placed, hidden and disabled.
    const int first = screen == 2 ? 33 : 1;
    if (slot < first || slot > first + 31) {
        // The other screen's panels.
        return p;
    }
    p.placed = true;
    p.position = slot - first + 1;
    // Slots above the receiver count are disabled; they are also hidden only when hideUnused is
    // set.
    const bool used = slot <= receiverCount;
    p.enabled = used;
    p.visible = hideUnused ? used : true;
    return p;
}

PanelPlacement FullViewPlacement(int slot, int receiverCount, bool hideUnused)
{
    PanelPlacement p;
    p.placed = true;
    p.position = slot;
    if (!hideUnused) {
        p.visible = true;
        p.enabled = true;
        return p;
    }
    const bool used = slot <= receiverCount;
    p.visible = used;
    p.enabled = used;
    return p;
}
