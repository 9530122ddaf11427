#pragma once
#include <optional>
#include <string>
#include <string_view>

// Numbers as the programs write them to the screen, to files and to the line,
// and read them back: always with "." for the decimal point, whatever locale
// the user runs (the toolkit switches the C library to the user's locale at
// start-up, so printf's "%f" and strtod would follow it).
namespace numbertext {

// `value` with exactly `decimals` decimals ("17.6", "-0.5"), rounded as
// printf's "%.*f" rounds.
std::string Fixed(double value, int decimals);

// A decimal number written with "." ("1.20", "-3", ".5"); nothing else in
// the text. No value for anything else (a comma, a blank, "inf").
std::optional<double> ParseDecimal(std::string_view text);

} // namespace numbertext
