// The receiver's coefficient word (EqCoefficient): signed 32-bit two's
// complement with 2^29 = 1.0, so it holds -4 up to just below 4. Both ways
// words leave Lumorin (the download into a receiver and the PIC file) make
// them here: a value that does not fit gets no word at all, never one that
// reads as another value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace eqcore {

inline constexpr double kWordScale = 536870912.0;  // 2^29 = 1.0
inline constexpr int kWordsPerSection = 5;         // b0, b1, b2, -a1, -a2

// A section's coefficients in the order the receiver takes them.
using SectionCoefficients = std::array<double, kWordsPerSection>;
using SectionWords = std::array<std::int32_t, kWordsPerSection>;

// trunc(2^29 x value), toward zero: nothing when the value does not fit
// the word or is not a number.
std::optional<std::int32_t> EqCoefficient(double value);

// The five words of a section, or nothing when any coefficient has none.
std::optional<SectionWords> MakeSectionWords(const SectionCoefficients& coefficients);

// Why a section has no words, for the status line: "section 30 (fc 6000 Hz,
// bw 22050 Hz, gain 20 dB) does not fit the receiver's range -4..4: b0
// 6.614, b1 -10.58, b2 4.307, -a1 0.3487, -a2 -0.09021".
std::string SectionOutOfRangeText(int section, double fc, double bw, double gain,
                                  const SectionCoefficients& coefficients);

}  // namespace eqcore
