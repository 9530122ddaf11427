/*
 * Checks the command frames built for a two-character receiver address, and how frequency codes,
 * firmware version texts and acknowledgements are read. Each frame starts with "%" for a query or
 * "#" for a command, followed by the address, a letter and its arguments, and ends with a carriage
 * return; the release command goes to address 00.
 */
#include "netcontrol/link/messages.h"

#include <gtest/gtest.h>

TEST(Messages, EveryFrameOfTheProtocol)
{
    const std::string a = "07";
    // Every expected frame is written out in full, so a change to any builder shows as a
    // byte-for-byte mismatch.
    const struct { std::string got, want; } cases[] = {
        {msg::IdentityQuery(a), "%07A\r"},
        {msg::VersionStatusQuery(a), "%07B\r"},
        {msg::NameQuery(a), "%07C\r"},
        {msg::GroupChannelQuery(a), "%07D\r"},
        {msg::FrequencyQuery(a), "%07E\r"},
        {msg::SquelchQuery(a, ""), "%07F\r"}, // the first squelch query carries nothing
        {msg::SquelchQuery(a, "1C"), "%07F1C\r"},
        {msg::EqPresetQuery(a), "%07G\r"},
        {msg::GroupLimitsQuery(a), "%07H\r"},
        {msg::BandStartQuery(a), "%07I\r"},
        {msg::BandStepsQuery(a), "%07J\r"},
        {msg::StatusPoll(a), "%07N\r"},
        {msg::QorStartCommand(a), "%07O\r"},
        {msg::ConnectCommand(a), "#07A1\r"},
        {msg::ReleaseCommand(), "#00A0\r"},
        {msg::MuteCommand(a, true), "#07B1\r"},
        {msg::MuteCommand(a, false), "#07B0\r"},
        {msg::NameCommand(a, "VOX"), "#07CVOX   \r"},
        {msg::NameCommand(a, "LEAD 1"), "#07CLEAD 1\r"},
        {msg::GroupChannelCommandOld(a, '3', 10), "#07D3A\r"},
        {msg::GroupChannelCommandOld(a, '3', 16), "#07D30\r"},
        {msg::GroupChannelCommandNew(a, 3, 16), "#07D0310\r"},
        {msg::SquelchCommand(a, "0A"), "#07F0A\r"},
        {msg::EqPresetCommand(a, 3), "#07G03\r"},
        {msg::TuneCommand(a, 606010), "#07K5EB0\r"}, // cut down to 606.000 MHz
        {msg::EncryptionCommand(a, true), "#07Q1\r"},
        {msg::EncryptionCommand(a, false), "#07Q0\r"},
        {msg::AntennaCommand(a, msg::Antenna::Diversity), "#07R0\r"},
        {msg::AntennaCommand(a, msg::Antenna::B), "#07R1\r"},
        {msg::AntennaCommand(a, msg::Antenna::A), "#07R2\r"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

// A builder returns an empty string instead of a frame when an argument would break the frame or
// overflow its field.
TEST(Messages, UnsafeArgumentsGiveNoFrame)
{
    // Names are at most six characters: "VOX" is padded with spaces to six, and seven characters
    // are refused, as are a carriage return and "#" inside the name.
    EXPECT_EQ(msg::NameCommand("07", "TOOLONG"), "");
    EXPECT_EQ(msg::NameCommand("07", "AB\rC"), "");
    EXPECT_EQ(msg::NameCommand("07", "A#"), "");
    EXPECT_EQ(msg::SquelchQuery("07", "\r"), "");
    // The squelch argument is two characters or none; the command form also needs both characters
    // to be hex digits, so "G0" is refused.
    EXPECT_EQ(msg::SquelchQuery("07", "123"), "");
    EXPECT_EQ(msg::SquelchCommand("07", "1"), "");
    EXPECT_EQ(msg::SquelchCommand("07", "G0"), "");
    EXPECT_EQ(msg::GroupChannelCommandOld("07", '\r', 1), "");
    // The old group/channel form sends the channel as one character: 10 gives "A", 16 gives "0",
    // and 17 is out of range.
    EXPECT_EQ(msg::GroupChannelCommandOld("07", '3', 17), "");
    EXPECT_EQ(msg::EqPresetCommand("07", 100), "");
    EXPECT_EQ(msg::TuneCommand("07", -25), "");
    EXPECT_EQ(msg::TuneCommand("07", 25L * 0x10000), ""); // beyond four hex digits
    // An address must have two characters, so "7" is not padded to "07".
    EXPECT_EQ(msg::StatusPoll("7"), "");
}

// Frequencies travel as four hex digits counting 25 kHz steps, rounded down: 606024 kHz still
// gives 5EB0, and 606025 gives 5EB1.
TEST(Messages, FrequencyCodes)
{
    EXPECT_EQ(msg::FrequencyCodeFromKHz(606000), "5EB0");
    EXPECT_EQ(msg::FrequencyCodeFromKHz(606024), "5EB0");
    EXPECT_EQ(msg::FrequencyCodeFromKHz(606025), "5EB1");
    EXPECT_EQ(msg::KHzFromFrequencyCode("5EB0"), std::optional<long>(606000));
    // A code must be exactly four hex digits; three digits or a non-hex character gives no value.
    EXPECT_FALSE(msg::KHzFromFrequencyCode("5EB"));
    EXPECT_FALSE(msg::KHzFromFrequencyCode("5EBX"));
    EXPECT_EQ(msg::MHzTextFromCode("5EB0"), "606.000");
    EXPECT_EQ(msg::MHzTextFromCode("5EB1"), "606.025");
    EXPECT_EQ(msg::MHzTextFromCode("4A42"), "475.250"); // 0x4A42 = 19010 x 25 kHz
    EXPECT_EQ(msg::MHzTextFromCode("zz"), "");
}

// Only the first three characters of a version are compared, so "1.15" reads as 1.1 and "1.99" as
// 1.9, which is below 2.0.
TEST(Messages, FirmwareVersionsCompareOnThreeCharacters)
{
    const struct { const char *text; float threshold; bool atLeast; } cases[] = {
        {"1.15", 1.2f, false}, // counts as 1.1: old forms
        {"1.20", 1.2f, true},  // counts as 1.2 and qualifies
        {"1.2", 1.2f, true},
        {"1.99", 2.0f, false},
        {"2.00", 2.0f, true},
        {"1.60", 1.6f, true},
        {"1.59", 1.6f, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(msg::VersionAtLeast(c.text, c.threshold), c.atLeast) << c.text << " vs " << c.threshold;
    // Empty text, a missing digit on either side of the point, or a control character gives no
    // number.
    for (const char *bad : {"", ".", "x.1", "1.x", "1..", "\r.2"})
        EXPECT_FALSE(msg::VersionNumber(bad)) << bad;
}

// An acknowledgement counts only as "$", the exact address and a carriage return, with nothing
// added and no other lead character.
TEST(Messages, ExactAcknowledgement)
{
    EXPECT_TRUE(msg::IsExactAck("$07\r", "07"));
    EXPECT_FALSE(msg::IsExactAck("$08\r", "07"));
    EXPECT_FALSE(msg::IsExactAck("$07 \r", "07"));
    EXPECT_FALSE(msg::IsExactAck("$07", "07"));
    EXPECT_FALSE(msg::IsExactAck("#07\r", "07"));
}
