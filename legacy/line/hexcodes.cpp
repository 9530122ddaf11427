/*
 * Converts between hexadecimal text and numbers, tolerantly in HexToDec and strictly in IsHexText.
 */
#include "hexcodes.h"

namespace kvt {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::int32_t HexToDec(const std::string &text)
{
    std::uint32_t value = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        // Unsigned arithmetic lets texts over eight digits wrap instead of overflowing a signed
        // value.
        value = value * 16u + static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    return static_cast<std::int32_t>(value);
}

std::string DecToHex(std::int64_t value, int digits)
{
    if (digits < 1)
        digits = 1;
    if (value < 0)
        value = 0;
    std::string text(static_cast<size_t>(digits), '0');
    // Fills from the last digit backwards, so higher digits fall off: 300 at two digits gives C,
    // then 2, giving "2C".
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = "0123456789ABCDEF"[value % 16];
        value /= 16;
    }
    return text;
}

bool IsHexText(const std::string &text)
{
    // An empty text would convert to 0 in HexToDec, so it is refused here.
    if (text.empty())
        return false;
    for (const char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

} // namespace kvt
