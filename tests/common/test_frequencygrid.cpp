// The 660-point frequency axis both programs draw and fit on.
#include "common/frequencygrid.h"

#include <gtest/gtest.h>

TEST(FrequencyGrid, SampleValuesAndShape)
{
    const auto g = freqgrid::Build();
    const struct {
        int index;
        double hz;
    } samples[] = {{0, 20},     {80, 100},    {81, 101},    {200, 303},   {305, 800},   {330, 1000},
                   {331, 1009}, {400, 1906},  {425, 2400},  {524, 6000},  {580, 10000}, {581, 10102},
                   {600, 12247}, {620, 15000}, {654, 20946}, {659, 22000}};
    // Exact equality holds because every grid value is a whole number of hertz, which the loop
    // below checks.
    for (const auto &s : samples)
        EXPECT_EQ(g[static_cast<std::size_t>(s.index)], s.hz) << s.index;
    // Each point must exceed the one before, and casting to long and back must change nothing, so
    // no value has a fraction.
    for (int i = 1; i < freqgrid::kPoints; ++i) {
        EXPECT_LT(g[static_cast<std::size_t>(i) - 1], g[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(g[static_cast<std::size_t>(i)], static_cast<double>(static_cast<long>(g[static_cast<std::size_t>(i)])));
    }
}
