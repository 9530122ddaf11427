#pragma once
#include <optional>
#include <string>
#include <string_view>

// Numbers of KVT's detail page: frequency codes, the texts the page shows,
// the level read-outs, elapsed times and chart positions. Plain C++ so that a
// test drives it without a window; the page's form copies the results onto
// its controls.
//
// Frequency codes count 25 kHz steps from 65 750 kHz as four hexadecimal
// digits. Numbers are read and written in the C locale whatever the user's.
namespace kvtpage {

// Nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);

// The number a box holds: optional blanks around an optional sign, digits
// with at most one decimal point, an optional exponent. Nothing for any
// other text (empty, letters, a thousands separator, "inf").
std::optional<double> NumberOf(std::string_view text);

// A reply or code field read the way the line reads hexadecimal texts: each
// character counts by its place in "123456789ABCDEF0" (either case), any
// other character counts 0; the empty text is 0.
long HexValue(std::string_view text);
// `digits` upper-case hexadecimal digits of value (at least one digit);
// higher digits are dropped, a negative value counts as 0.
std::string HexDigits(long value, int digits);
// Characters `first`..`first + count - 1` (1-based) of a reply; as much of
// them as the reply holds.
std::string_view Field(std::string_view reply, int first, int count);

// kHz of a frequency code (the whole text is read).
long CodeKHz(std::string_view code);
// The frequency of a code in MHz; nothing for a code of fewer than four
// characters (the page then leaves its TV box as it is).
std::optional<double> ComputeFreq(std::string_view code);
// The code of a frequency in MHz: the step count from 65.750 MHz rounded to
// the nearest whole step, a half to the even neighbour.
std::string ComputeNA(double mhz);

// "000.000": at least three integer digits, three decimals.
std::string FormatMHz(double mhz);

// The TV channel of a frequency for KVT's region numbering (0..5, any other
// value read as Taiwan); empty outside the region's bands.
std::string TvChannelText(int tvType, double mhz);

// Level read-outs (level on the 0..99 scale): "-76.7dBm".
std::string DbmText(int level);
// The recorder's µV: 1..9, 10..90, 100..900, 1000 in steps of the decade.
long RecorderMicroVolt(int level);
// The spectrum marker's finer µV (level 50 reads 53, level 99 964).
long MarkerMicroVolt(int level);
// "90uV"
std::string MicroVoltText(long microVolt);

// HH:MM:SS:t of a recording or sweep time in seconds; the tenth is rounded,
// the seconds cut, the hours counted modulo 60.
std::string FormatElapsed(float seconds);

// The y of a level on the charts: level 0 at chartBottom, level 99
// chartHeight above it. Computed in floating point, cut to a whole pixel once.
int ChartY(int level, int chartBottom, int chartHeight);
// The x of spectrum point i: i x pixels per point, cut once.
int PointX(long index, double xPerPoint);

// The runtime clock in tenths: Int(seconds since midnight x 10) / 10.
double ClockTenths(float secondsSinceMidnight);
// Seconds from start to now on that clock; a negative span means midnight
// passed and counts a day on.
double ElapsedSince(double start, double now);

} // namespace kvtpage
