// Name-label texts of the display modes, the digits the modes send, the TV
// item a stored region checks, and the help file's place.
#include "legacy/menus/displaylabels.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace kvt;

TEST(DisplayLabels, ModeDigits)
{
    const struct {
        int mode;
        char digit;
    } cases[] = {{0, '0'}, {1, '1'}, {2, '2'}, {3, 0}, {4, '4'}, {5, '5'}, {6, 0}, {-1, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(DisplayModeDigit(c.mode), c.digit) << c.mode;
}

TEST(DisplayLabels, Texts)
{
    EXPECT_EQ(GroupChannelText(2, 5, false), "GCH  2 - 5");
    EXPECT_EQ(GroupChannelText(11, 16, false), "GCH  11 - 16");
    EXPECT_EQ(GroupChannelText(2, 5, true), "GCH  ****");
    EXPECT_EQ(SquelchText(40), "SQ  40");
    EXPECT_EQ(SquelchText(0), "SQ  0");
    EXPECT_EQ(AddressNameText(3, "MIC 1 "), "03 MIC 1 ");
    EXPECT_EQ(AddressNameText(64, "VOX   "), "64 VOX   ");
    EXPECT_EQ(AddressText(7), "07");
    EXPECT_EQ(AddressText(40), "40");
    EXPECT_EQ(LoadedNameText(12, "MIC 1 "), "12-MIC 1 ");
    EXPECT_EQ(LoadedNameText(5, "AB    "), "05-AB    ");
}

TEST(DisplayLabels, FrequencyWithPointWhateverTheLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const struct {
        long code;
        const char *text;
    } cases[] = {
        {0x46FA, "520.000MHz"}, {0, "065.750MHz"}, {1, "065.775MHz"},
        {0x5EB0, "671.750MHz"}, {0xFFFF, "1704.125MHz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FrequencyText(c.code), c.text) << c.code;
    std::setlocale(LC_ALL, "C");
}

TEST(DisplayLabels, TvRegionItem)
{
    const struct {
        int stored, checked;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 4}, {7, 4}, {-1, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(CheckedTvRegion(c.stored), c.checked) << c.stored;
}

TEST(DisplayLabels, HelpFileWithoutDoubledSeparator)
{
    EXPECT_EQ(HelpFilePath("/opt/kesta/bin"), "/opt/kesta/bin/KVT.HLP");
    EXPECT_EQ(HelpFilePath("/"), "/KVT.HLP");
    EXPECT_EQ(HelpFilePath("/opt/kesta/bin/"), "/opt/kesta/bin/KVT.HLP");
}
