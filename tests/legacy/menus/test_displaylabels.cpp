// Name-label texts of the display modes, the digits the modes send, the TV
// item a stored region checks, and the help file's place.
#include "legacy/menus/displaylabels.h"
#include "legacy/page/pagenumbers.h"

#include "commalocale.h"

#include <QCoreApplication>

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

TEST(DisplayLabels, NumbersWithPointWhateverTheLocale)
{
    // The C library in the comma locale, as the toolkit sets it from the
    // user's environment at start-up.
    struct Scope {
        bool ok = kesta::testsupport::UseCommaLocale();
        ~Scope() { std::setlocale(LC_ALL, "C"); }
    } comma;
    ASSERT_TRUE(comma.ok) << "the comma locale of the build cannot be switched on";
    ASSERT_EQ(kesta::testsupport::CurrentDecimalPoint(), ",");

    const struct {
        long code;
        const char *text;
    } frequencies[] = {
        {0x46FA, "520.000MHz"}, {0, "065.750MHz"}, {1, "065.775MHz"},
        {0x5EB0, "671.750MHz"}, {0xFFFF, "1704.125MHz"},
    };
    for (const auto &c : frequencies)
        EXPECT_EQ(FrequencyText(c.code), c.text) << c.code;

    // The detail page's read-outs and the numbers its boxes take.
    const struct {
        int level;
        const char *dbm;
    } levels[] = {{0, "-107.0dBm"}, {50, "-76.7dBm"}, {99, "-47.0dBm"}};
    for (const auto &c : levels)
        EXPECT_EQ(kvtpage::DbmText(c.level), c.dbm) << c.level;
    EXPECT_EQ(kvtpage::FormatMHz(606.5), "606.500");
    EXPECT_EQ(kvtpage::NumberOf("606.5"), 606.5);
    EXPECT_EQ(kvtpage::NumberOf("606,5"), std::nullopt);
}

TEST(DisplayLabels, ReadOutsAsTheProgramRunsInACommaLocale)
{
    // The road a user takes: the application object switches the C library
    // to the locale of the environment; the read-outs keep their point.
    kesta::testsupport::SetCommaLocaleEnvironment();
    {
        int argc = 1;
        char name[] = "test_displaylabels";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        EXPECT_EQ(kesta::testsupport::CurrentDecimalPoint(), ",");
        EXPECT_EQ(kvtpage::DbmText(50), "-76.7dBm");
    }
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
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
