#include "common/tvchannel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using tvchannel::ChannelText;
using tvchannel::Variant;

namespace {

struct Case {
    const char *what;
    int networkRegion; // 1..6; the legacy region is one less
    long kHz;
    const char *network; // expected text in the network program
    const char *legacy;  // expected text in the legacy program
};

// Band edges, channel edges just below and on, the gap between China's two
// bands, and the USA band that the two programs end differently.
const Case kCases[] = {
    {"Europe band start", 3, 470000, "21", "21"},
    {"Europe last raster point of ch 21", 3, 477975, "21", "21"},
    {"Europe channel edge", 3, 478000, "22", "22"},
    {"Europe band end on a channel edge", 3, 862000, "70", "70"},
    {"Europe past the band", 3, 862025, "", ""},
    {"Europe below the band", 3, 469975, "", ""},
    {"USA network band end", 6, 806000, "70", "70"},
    {"USA past the network band", 6, 806025, "", "70"},
    {"USA legacy band end", 6, 890000, "", "84"},
    {"USA past the legacy band", 6, 890025, "", ""},
    {"China in the gap", 2, 570000, "", ""},
    {"China end of lower band", 2, 566000, "25", "25"},
    {"China just past the lower band", 2, 566025, "", ""},
    {"China just below the upper band", 2, 605975, "", ""},
    {"China upper band start", 2, 606000, "25", "25"},
    {"China upper band end", 2, 910000, "63", "63"},
    {"China past the upper band", 2, 910025, "", ""},
    {"Australia below the band", 1, 525975, "", ""},
    {"Australia band start", 1, 526000, "28", "28"},
    {"Australia band end", 1, 820000, "70", "70"},
    {"Australia past the band", 1, 820025, "", ""},
    {"Japan last raster point of ch 13", 4, 475975, "13", "13"},
    {"Japan band end", 4, 770000, "63", "63"},
    {"Japan past the band", 4, 770025, "", ""},
    {"Taiwan below the band", 5, 469975, "", ""},
    {"Taiwan band start", 5, 470000, "14", "14"},
    {"Taiwan band end", 5, 890000, "84", "84"},
    {"Taiwan past the band", 5, 890025, "", ""},
};

} // namespace

TEST(TvChannel, RegionTableBothPrograms)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChannelText(Variant::Network, c.networkRegion, c.kHz), std::optional<std::string>(c.network));
        EXPECT_EQ(ChannelText(Variant::Legacy, c.networkRegion - 1, c.kHz), std::optional<std::string>(c.legacy));
    }
}

// Every raster point of every band gives the same channel as the plain
// floating-point rule (f - base) / width, and the two programs agree wherever
// their bands are the same.
TEST(TvChannel, EveryRasterPointMatchesTheDivisionRule)
{
    struct Band { int region; double base, high, width; int first; };
    const Band bands[] = {{1, 526, 820, 7, 28}, {2, 470, 566, 8, 13}, {2, 606, 910, 8, 25},
                          {3, 470, 862, 8, 21}, {4, 470, 770, 6, 13}, {5, 470, 890, 6, 14},
                          {6, 470, 806, 6, 14}};
    for (const Band &b : bands) {
        for (long kHz = static_cast<long>(b.base * 1000); kHz <= static_cast<long>(b.high * 1000); kHz += 25) {
            const double f = kHz / 1000.0;
            const int expected = static_cast<int>((f - b.base) / b.width) + b.first;
            ASSERT_EQ(tvchannel::Channel(Variant::Network, b.region, kHz), expected) << b.region << " " << kHz;
            ASSERT_EQ(tvchannel::Channel(Variant::Legacy, b.region - 1, kHz), expected) << b.region << " " << kHz;
        }
    }
}

TEST(TvChannel, RegionOutsideTheRange)
{
    // The network program leaves its TV box as it was...
    EXPECT_EQ(ChannelText(Variant::Network, 0, 500000), std::nullopt);
    EXPECT_EQ(ChannelText(Variant::Network, 7, 500000), std::nullopt);
    EXPECT_EQ(ChannelText(Variant::Network, -1, 500000), std::nullopt);
    // ...the legacy program reads every other value as Taiwan.
    EXPECT_EQ(ChannelText(Variant::Legacy, 6, 890000), std::optional<std::string>("84"));
    EXPECT_EQ(ChannelText(Variant::Legacy, -3, 470000), std::optional<std::string>("14"));
    EXPECT_EQ(ChannelText(Variant::Legacy, 99, 469975), std::optional<std::string>(""));
}
