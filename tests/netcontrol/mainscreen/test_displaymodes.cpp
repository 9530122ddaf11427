// Name-label texts of the display modes, the program's own number format and
// the panel placements of the layouts.
#include "netcontrol/mainscreen/displaymodes.h"
#include "netcontrol/program.h"
#include "netcontrol/link/receivertable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <clocale>

TEST(DisplayModes, GroupChannelTexts)
{
    const struct {
        const char *status, *group, *channel, *text;
    } cases[] = {
        {"0", "3", "A", "GR 3 CH 10"},
        {"2", "3", "10", "GR 3 CH 16"},
        {"1", "3", "A", "  GR ** CH **"},
        {"3", "3", "A", "  GR ** CH **"},
        {"a", "1", "1", "  GR ** CH **"}, // 'a' = 0x61: bit 0 set
        {"", "0", "0", "GR 0 CH 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GroupChannelLabel(c.status, c.group, c.channel), c.text) << c.status << c.group << c.channel;
    EXPECT_THROW(GroupChannelLabel("0", "*", "1"), ConversionError);
}

TEST(DisplayModes, FrequencyTextsIgnoreTheUserLocale)
{
    // Whatever the user's locale says (where that locale is installed), the
    // program's numbers use "." and ",".
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const struct {
        const char *code, *text;
    } cases[] = {
        {"5EB0", "606.000MHZ"}, {"5EC4", "606.500MHZ"}, {"7F6C", "815.500MHZ"},
        {"FFFF", "1,638.375MHZ"}, {"0", "0.000MHZ"},    {"0001", "0.025MHZ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FrequencyLabel(c.code), c.text) << c.code;
    EXPECT_THROW(FrequencyLabel("5EZ0"), ConversionError);
    EXPECT_THROW(FrequencyLabel(""), ConversionError);
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(FormatNumber(1234567.891, 7, 3), "1,234,568.000");
    EXPECT_EQ(FormatNumber(-1638.375, 7, 3), "-1,638.375");
    EXPECT_EQ(AddressNameLabel("03", "VOCAL1"), "03  VOCAL1");
}

TEST(Layouts, ScreensAndFullView)
{
    // 5 receivers, Screen1, "Hide Unused Panel" clear: 1..32 shown, 6..32 disabled.
    for (int s = 1; s <= 64; ++s) {
        const PanelPlacement p = ScreenPlacement(1, s, 5, false);
        EXPECT_EQ(p.visible, s <= 32) << s;
        EXPECT_EQ(p.enabled, s <= 5) << s;
        if (s <= 32) {
            EXPECT_EQ(p.position, s);
        }
        EXPECT_EQ(ScreenPlacement(1, s, 5, true).visible, s <= 5) << s;
    }
    // 40 receivers, Screen2: 33..40 enabled, 41..64 shown disabled (hidden when hiding).
    for (int s = 33; s <= 64; ++s) {
        const PanelPlacement p = ScreenPlacement(2, s, 40, false);
        EXPECT_TRUE(p.visible);
        EXPECT_EQ(p.enabled, s <= 40);
        EXPECT_EQ(p.position, s - 32);
        EXPECT_EQ(ScreenPlacement(2, s, 40, true).visible, s <= 40);
    }
    EXPECT_FALSE(ScreenPlacement(2, 12, 40, false).visible);
    // Full View shows even unused slots enabled unless hiding.
    EXPECT_TRUE(FullViewPlacement(64, 2, false).enabled);
    EXPECT_FALSE(FullViewPlacement(3, 2, true).visible);
    EXPECT_EQ(GridLeft(9), 0);
    EXPECT_EQ(GridTop(9), 80);
    EXPECT_EQ(GridLeft(64), 630);
    EXPECT_EQ(GridTop(64), 560);
}

TEST(TvRegionStore, TaiwanWhenAbsentWrittenAsTextAndAFailedWriteIsReported)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    EXPECT_EQ(ReadStoredTvRegion(), 5);
    // A number outside the regions is as good as absent.
    ASSERT_TRUE(StoreTvRegion(9));
    EXPECT_EQ(ReadStoredTvRegion(), 5);
    ASSERT_TRUE(StoreTvRegion(3));
    EXPECT_EQ(ReadStoredTvRegion(), 3);

    // The store's file cannot be written (a folder stands in its place).
    const QString file = config.path() + "/KESTA/KVT2Net.ini";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    std::string where;
    EXPECT_FALSE(StoreTvRegion(4, &where));
    EXPECT_EQ(where, file.toStdString());
}

TEST(TvRegionStore, StoredTextsOutsideTheRegionsTakeTheDefault)
{
    const struct { const char *stored; bool present; int region; } cases[] = {
        {"", false, 5}, {"1", true, 1}, {"6", true, 6}, {"+3", true, 3}, {"0", true, 5}, {"7", true, 5},
        {"-1", true, 5}, {"9", true, 5}, {"x3", true, 5}, {"3 ", true, 5}, {"99999999999", true, 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseTvRegion(c.stored, c.present), c.region) << c.stored;
}

// A settings file of garbage is no write failure: the region is written and
// read back, and the write says it succeeded.
TEST(TvRegionStore, AGarbageFileIsWrittenOverWithoutAFalseAlarm)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString file = config.path() + "/KESTA/KVT2Net.ini";
    ASSERT_TRUE(QDir().mkpath(config.path() + "/KESTA"));
    const QByteArray garbage[] = {
        QByteArray("\x00\xff[[[=\n\x01TV", 10), QByteArray("[General\nTV=12=\n\"unclosed"), QByteArray(4096, '\xfe'),
    };
    for (const QByteArray &g : garbage) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(g);
        f.close();
        const int stored = ReadStoredTvRegion();
        EXPECT_GE(stored, 1);
        EXPECT_LE(stored, 6);
        std::string where;
        EXPECT_TRUE(StoreTvRegion(2, &where)) << where;
        EXPECT_EQ(ReadStoredTvRegion(), 2);
    }
}
