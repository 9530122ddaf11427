#pragma once
#include <cstdint>
#include <string>

// Hexadecimal texts of addresses, codes and reply fields on the legacy line.
namespace kvt {

// Value of a hexadecimal text, either case. A character that is no hex digit
// counts as 0 (so "G5" is 5); the empty text is 0. Texts of up to eight
// characters are meaningful; longer ones wrap as 32-bit arithmetic would.
std::int32_t HexToDec(const std::string &text);

// Exactly `digits` upper-case hex digits of a value >= 0: leading zeros added,
// higher digits dropped (16 at one digit is "0"). A count below 1 counts as 1.
std::string DecToHex(std::int64_t value, int digits);

// Value of one hex digit, either case; -1 for any other character.
int HexDigitValue(char c);

// True when the text is not empty and holds hex digits only (either case):
// the check that a reply field really converts, unlike HexToDec's leniency.
bool IsHexText(const std::string &text);

} // namespace kvt
