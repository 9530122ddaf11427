/*
 * Tests the frame helpers against fixed cases: two-digit decimal and hex address text, building a
 * command frame, picking reply fields by one-based position, converting hex fields with a
 * fallback, and checking an address echo. build returns an empty optional whenever a part would
 * break the frame. Each test stands alone and needs no setup.
 */
#include "common/framing.h"

#include <gtest/gtest.h>

TEST(Framing, AddressForms)
{
    struct Case { int address; const char *decimal; const char *hex; };
    // Address 26 is the case that tells the two forms apart: decimal gives "26", hex gives "1A".
    const Case cases[] = {{0, "00", "00"}, {1, "01", "01"}, {7, "07", "07"}, {26, "26", "1A"}, {64, "64", "40"}};
    for (const auto &c : cases) {
        EXPECT_EQ(frame::decimalAddress(c.address), c.decimal) << c.address;
        EXPECT_EQ(frame::hexAddress(c.address), c.hex) << c.address;
    }
}

TEST(Framing, BuildRefusesAnythingThatWouldBreakAFrame)
{
    EXPECT_EQ(frame::build('%', "07", "N"), std::optional<std::string>("%07N\r"));
    EXPECT_EQ(frame::build('#', "26", "C", "VOX 1 "), std::optional<std::string>("#26CVOX 1 \r"));
    const struct { char prefix; const char *address, *code, *args; } bad[] = {
        {'$', "07", "N", ""},        // a reply prefix is never sent
        {'#', "7", "N", ""},         // one address character
        {'#', "007", "N", ""},       // three
        {'#', "0G", "N", ""},        // not hex
        {'#', "07", "", ""},         // no code
        {'#', "07", "C", "AB\rCD"},  // CR would end the frame early
        {'#', "07", "C", "A#B"},     // would start a new frame
        {'#', "07", "C", "A%B"},
        {'#', "07", "C", "A$B"},
        {'#', "07", "C", "A\nB"},
        {'#', "07", "C", "\x80"},
    };
    for (const auto &b : bad)
        EXPECT_FALSE(frame::build(b.prefix, b.address, b.code, b.args)) << b.address << " " << b.args;
}

TEST(Framing, FieldsArePickedByOneBasedPosition)
{
    // Positions count from 1 at the "$", so position 4 with length 2 takes "8A", just after the
    // address "07".
    const std::string reply = "$078A1E2F14\r";
    EXPECT_EQ(frame::field(reply, 4, 2), "8A");
    EXPECT_EQ(frame::field(reply, 6, 2), "1E");
    EXPECT_EQ(frame::field(reply, 8, 2), "2F");
    EXPECT_EQ(frame::field(reply, 10, 2), "14");
    // A short reply gives a short or empty piece, never a read past its end.
    EXPECT_EQ(frame::field("$07", 4, 2), "");
    EXPECT_EQ(frame::field("$078", 4, 2), "8");
    // Position 0 lies before the first character and yields nothing.
    EXPECT_EQ(frame::field(reply, 0, 2), "");
    // Position 12 is the closing CR, the last character, so a length of 5 yields only "\r".
    EXPECT_EQ(frame::field(reply, 12, 5), "\r");
}

TEST(Framing, HexFieldsConvertOrFallBack)
{
    const struct { const char *text; long value; } good[] = {{"0", 0}, {"8A", 0x8A}, {"ff", 0xFF}, {"5EB0", 0x5EB0}};
    for (const auto &g : good)
        EXPECT_EQ(frame::parseHex(g.text), std::optional<long>(g.value)) << g.text;
    // Only bare hex digits of limited length count: empty text, signs, spaces, a CR, a "0x" prefix
    // and nine digits all fail.
    for (const char *b : {"", "G1", " 1", "1 ", "-1", "\r", "123456789", "0x1"})
        EXPECT_FALSE(frame::parseHex(b)) << b;
    // The fallback is returned both for text that is not hex and for a field cut short by the end
    // of the reply.
    EXPECT_EQ(frame::hexField("$07ZZ\r", 4, 2, 100), 100);
    EXPECT_EQ(frame::hexField("$07\r", 4, 2, 55), 55);
    EXPECT_EQ(frame::hexField("$071E\r", 4, 2, 55), 0x1E);
}

TEST(Framing, EchoCheckComparesCharactersTwoAndThree)
{
    EXPECT_TRUE(frame::echoMatches("$07\r", "07"));
    // Only the second and third characters are compared, so text shorter than three characters
    // never matches.
    EXPECT_TRUE(frame::echoMatches("x07", "07")); // the "$" itself is not tested
    EXPECT_FALSE(frame::echoMatches("$08\r", "07"));
    EXPECT_FALSE(frame::echoMatches("$0", "07"));
    EXPECT_FALSE(frame::echoMatches("", "07"));
}
