// Number texts of Lumorin: the class library's shortest general format
// (15 significant digits, fixed or scientific, trailing zeros removed) and
// its text-to-real conversion, both with "." as decimal separator whatever
// the user's locale.
#pragma once

#include <string>
#include <vector>

namespace eqcore {

// 0.06 -> "0.06", 15 -> "15", 19.942 -> "19.942", 0.0001 -> "0.0001",
// 0.00005 -> "5E-5", 1e-6 -> "1E-6",
// 1e20 -> "1E20", 0.1 + 0.2 -> "0.3".
std::string FormatNumber(double value);

// Text-to-real conversion: blanks around the number allowed, sign, digits,
// '.', exponent. Throws ConversionError (eqmodel.h) when the text is not a
// number (empty, "-", "1,5", "abc").
double ParseNumber(const std::string& text);

// Same, without throwing: false when the text is not a number.
bool TryParseNumber(const std::string& text, double& value);

// Numbers in ascending order with three or more in a row as a range, each
// behind the prefix: {0..4, 7} -> "EQ0..EQ4, EQ7" with "EQ", {1, 4} -> "1, 4",
// {0..9} -> "0..9". Short enough for the status line to show whole.
std::string NumberRanges(const std::vector<int>& numbers, const std::string& prefix = {});

}  // namespace eqcore
