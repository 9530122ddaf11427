/*
 * Builds a fixed table of kPoints frequencies: whole steps 20..100, then logarithmic pieces ending
 * exactly at 800, 1000, 2400, 6000, 10000, 15000 and 22000, each value rounded to a whole number.
 * The pieces from 100 to 1000 share 250 points, those from 1000 to 10000 another 250, and the last
 * two fill the rest of the table.
 */
#include "common/frequencygrid.h"

#include <cmath>
#include <cstddef>

namespace freqgrid {

namespace {
// One logarithmic piece: n points from just above fa up to exactly fb.
void AppendLogSegment(std::array<double, kPoints> &g, int &count, double fa, double fb, int n)
{
    const double la = std::log10(fa);
    const double lb = std::log10(fb);
    // count < kPoints stops writing at the array's end.
    for (int j = 1; j <= n && count < kPoints; ++j) {
        // floor(x + 0.5) rounds halves upward.
        g[static_cast<std::size_t>(count)] = std::floor(std::pow(10.0, la + (lb - la) * j / n) + 0.5);
        ++count;
    }
}
} // namespace

std::array<double, kPoints> Build()
{
    std::array<double, kPoints> values {};
    int count = 0;
    for (int f = 20; f <= 100; ++f)
        values[static_cast<std::size_t>(count++)] = f;

    using std::floor;
    using std::log10;
    // floor(250 × log10 8) = floor(225.77) gives 225, leaving 25 for 800..1000.
    const int n1 = static_cast<int>(floor(250 * (log10(800.0) - log10(100.0)) / (log10(1000.0) - log10(100.0))));
    AppendLogSegment(values, count, 100, 800, n1);
    AppendLogSegment(values, count, 800, 1000, 250 - n1);
    // n3 = floor(250 × log10 2.4) = 95, and n4 = floor(250 × log10 2.5) = 99, leaving 56 for
    // 6000..10000.
    const int n3 = static_cast<int>(floor(250 * (log10(2400.0) - log10(1000.0)) / (log10(10000.0) - log10(1000.0))));
    AppendLogSegment(values, count, 1000, 2400, n3);
    const int n4 = static_cast<int>(floor(250 * (log10(6000.0) - log10(2400.0)) / (log10(10000.0) - log10(1000.0))));
    AppendLogSegment(values, count, 2400, 6000, n4);
    AppendLogSegment(values, count, 6000, 10000, 250 - n4 - n3);
    const int n6 = static_cast<int>(floor((log10(15000.0) - log10(10000.0)) * (kPoints - count) /
                                          (log10(22000.0) - log10(10000.0))));
    AppendLogSegment(values, count, 10000, 15000, n6);
    AppendLogSegment(values, count, 15000, 22000, kPoints - count);
    return values;
}

} // namespace freqgrid
