#pragma once
#include <array>

// The 660 whole-hertz frequencies between 20 Hz and 22 000 Hz on which the
// EQ tool judges an equaliser and the network program draws an EQ preset:
// 20..100 Hz one per hertz, then seven logarithmic pieces of about 250
// points a decade, each ending exactly on its upper frequency. Both programs
// take it from here so that their curves lie on the same points.
namespace freqgrid {

inline constexpr int kPoints = 660;

// Fills the 660 values in rising order. The piece sizes are computed at run
// time from their formulas, not stored.
std::array<double, kPoints> Build();

} // namespace freqgrid
