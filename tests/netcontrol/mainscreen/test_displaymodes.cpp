// Name-label texts of the display modes, the program's own number format and
// the panel placements of the layouts.
#include "netcontrol/mainscreen/displaymodes.h"
#include "netcontrol/program.h"
#include "netcontrol/link/receivertable.h"
#include "netcontrol/link/messages.h"
#include "netcontrol/pages/pagelevels.h"
#include "netcontrol/pages/spectrumtrace.h"

#include "commalocale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <optional>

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

namespace {
// The C library in the comma locale for one test, as the toolkit sets it
// from the user's environment at start-up.
struct CommaLocaleScope {
    CommaLocaleScope() { ok = kesta::testsupport::UseCommaLocale(); }
    ~CommaLocaleScope() { std::setlocale(LC_ALL, "C"); }
    bool ok = false;
};
} // namespace

TEST(DisplayModes, NumbersIgnoreTheUserLocale)
{
    // Whatever the user's locale says, the program's numbers use "." and ","
    // (on the screen, in files and on the line).
    CommaLocaleScope comma;
    ASSERT_TRUE(comma.ok) << "the comma locale of the build cannot be switched on";
    ASSERT_EQ(kesta::testsupport::CurrentDecimalPoint(), ",");

    const struct {
        const char *code, *text;
    } frequencies[] = {
        {"5EB0", "606.000MHZ"}, {"5EC4", "606.500MHZ"}, {"7F6C", "815.500MHZ"},
        {"FFFF", "1,638.375MHZ"}, {"0", "0.000MHZ"},    {"0001", "0.025MHZ"},
    };
    for (const auto &c : frequencies)
        EXPECT_EQ(FrequencyLabel(c.code), c.text) << c.code;
    EXPECT_THROW(FrequencyLabel("5EZ0"), ConversionError);
    EXPECT_THROW(FrequencyLabel(""), ConversionError);
    EXPECT_EQ(FormatNumber(1234567.891, 7, 3), "1,234,568.000");
    EXPECT_EQ(FormatNumber(-1638.375, 7, 3), "-1,638.375");

    // The firmware version picks the command forms: a K26 at 1.20 takes the
    // new ones, one at 1.10 the old ones.
    const struct {
        const char *version;
        std::optional<float> number;
        bool newK26Forms;
    } versions[] = {
        {"1.20", 1.2f, true}, {"1.10", 1.1f, false}, {"2.05", 2.0f, true},
        {"1,2", std::nullopt, false}, {"", std::nullopt, false},
    };
    for (const auto &c : versions) {
        EXPECT_EQ(msg::VersionNumber(c.version), c.number) << c.version;
        EXPECT_EQ(msg::VersionAtLeast(c.version, 1.2f), c.newK26Forms) << c.version;
    }

    // Read-outs with decimals.
    EXPECT_EQ(pagelevels::K26SquelchText(17.6f), "17.6dB");
    EXPECT_EQ(pagelevels::K26SquelchText(99.96f), "100.0dB");
    EXPECT_EQ(spectrum::FixedText(-76.66, 3, 1), "-76.7");
    EXPECT_EQ(spectrum::DbmText(49), "-64.6dBm");
    EXPECT_EQ(spectrum::UvText(49), "131.8uV");
    EXPECT_EQ(AddressNameLabel("03", "VOCAL1"), "03  VOCAL1");
}

TEST(DisplayModes, VersionReadAsTheProgramRunsInACommaLocale)
{
    // The road a user takes: the application object switches the C library
    // to the locale of the environment; the firmware version still reads
    // with its point, so a K26 at 1.20 gets the new command forms.
    kesta::testsupport::SetCommaLocaleEnvironment();
    {
        int argc = 1;
        char name[] = "test_displaymodes";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        EXPECT_EQ(kesta::testsupport::CurrentDecimalPoint(), ",");
        EXPECT_EQ(msg::VersionNumber("1.20"), 1.2f);
        EXPECT_TRUE(msg::VersionAtLeast("1.20", 1.2f));
        EXPECT_EQ(pagelevels::K26SquelchText(17.6f), "17.6dB");
    }
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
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
