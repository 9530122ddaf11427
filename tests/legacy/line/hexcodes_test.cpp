/*
 * Checks the hex helpers of the line code: HexToDec reads digits in either case and counts any
 * other character as a zero digit, DecToHex gives exactly the number of digits asked for, and
 * IsHexText rejects the texts that HexToDec would read without complaint.
 */
#include "legacy/line/hexcodes.h"

#include <gtest/gtest.h>

using namespace kvt;

TEST(HexCodes, HexToDecReadsEitherCaseAndTakesStrayCharactersAsZero)
{
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"1a", 26}, {"1A", 26}, {"G5", 5}, {"", 0}, {"0", 0}, {"FF", 255}, {"ff", 255},
        {"40", 64}, {"FFFF", 65535}, {" 1", 1}, {"Z", 0}, {"0A", 10},
    };
    // A stray character keeps its place as a zero, so "G5" reads as 05, " 1" as 01, and an empty
    // text as 0.
    for (const auto &c : cases)
        EXPECT_EQ(HexToDec(c.text), c.value) << '"' << c.text << '"';
}

TEST(HexCodes, DecToHexHasExactlyTheDigitsAsked)
{
    const struct {
        long long value;
        int digits;
        const char *text;
    } cases[] = {
        {26, 2, "1A"}, {64, 2, "40"}, {10, 2, "0A"}, {16, 1, "0"}, {300, 2, "2C"}, {5, 4, "0005"},
        {5, 0, "5"},   {26, -3, "A"}, {0, 2, "00"},  {65535, 4, "FFFF"}, {65536, 4, "0000"},
    };
    // Only the low digits survive, so 300 (0x12C) at two digits is "2C" and 65536 at four is
    // "0000"; a count of zero or below still gives one digit, as 5 at 0 and 26 at -3 show.
    for (const auto &c : cases)
        EXPECT_EQ(DecToHex(c.value, c.digits), c.text) << c.value << " at " << c.digits;
}

TEST(HexCodes, IsHexTextRefusesWhatHexToDecWouldQuietlyReadAsZero)
{
    EXPECT_TRUE(IsHexText("1a"));
    EXPECT_TRUE(IsHexText("09AF"));
    // The empty text is refused, and so are a space on either side, a sign and a "0x" prefix.
    for (const char *bad : {"", "G5", " 1", "1 ", "-1", "0x1"})
        EXPECT_FALSE(IsHexText(bad)) << '"' << bad << '"';
}
