/*
 * Maps raw 8-bit RF readings onto the 0..99 level scale through one fixed 256-entry table, and
 * converts levels to dBm and microvolts. Every lookup clamps its index to 0..255 before indexing,
 * so no input reaches outside the array.
 */
#include "leveltable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kvt {

const LevelTableType &BuildLevelTable()
{
    // A function-local static is built once, on the first call, and every caller shares the same
    // array.
    static const LevelTableType table = {
        0,  1,  1,  1,  1,  1,  1,  1,  1,  2,  2,  3,  3,  3,  3,  3,
        3,  4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  5,  6,
        7,  7,  7,  7,  7,  7,  7,  7,  8,  8,  8,  9,  10, 10, 10, 10,
        11, 11, 12, 12, 13, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
        24, 25, 27, 28, 29, 30, 32, 33, 34, 34, 34, 34, 34, 34, 34, 34,
        35, 35, 35, 35, 35, 35, 35, 35, 36, 36, 36, 36, 36, 36, 36, 36,
        37, 37, 37, 37, 37, 37, 37, 37, 38, 38, 38, 38, 38, 38, 38, 39,
        39, 39, 39, 39, 39, 39, 40, 40, 40, 40, 40, 40, 41, 41, 41, 41,
        41, 42, 42, 42, 42, 42, 43, 43, 43, 43, 44, 44, 44, 44, 44, 45,
        45, 45, 46, 46, 46, 47, 48, 48, 48, 48, 49, 49, 50, 50, 51, 51,
        52, 53, 53, 54, 55, 56, 57, 58, 59, 60, 61, 63, 64, 66, 66, 66,
        67, 67, 67, 68, 68, 68, 69, 69, 69, 69, 70, 70, 70, 71, 71, 71,
        71, 72, 72, 72, 72, 73, 73, 73, 74, 74, 74, 74, 75, 75, 75, 75,
        76, 76, 76, 77, 77, 77, 77, 78, 78, 78, 78, 79, 79, 79, 80, 80,
        80, 81, 81, 81, 82, 82, 82, 83, 83, 83, 84, 84, 85, 85, 85, 86,
        87, 87, 88, 88, 89, 89, 89, 90, 90, 91, 92, 92, 93, 94, 94, 99,
    };
    return table;
}

int MainScreenLevel(int raw)
{
    return BuildLevelTable()[static_cast<size_t>(std::clamp(raw, 0, 255))];
}

int DetailLevel(int raw)
{
    // The +5 is added before clamping: a raw reading of 252 gives index 257, which is held to 255.
    return BuildLevelTable()[static_cast<size_t>(std::clamp(raw + 5, 0, 255))];
}

int SquelchIndex(int squelch)
{
    // (squelch * 255 + 16 * 99) / 99 exactly; 99 is odd, so no remainder is
    // ever a half and rounding to nearest needs no tie rule.
    const std::int64_t num = static_cast<std::int64_t>(std::max(squelch, 0)) * 255 + 16 * 99;
    std::int64_t q = num / 99;
    if ((num % 99) * 2 > 99)
        q += 1;
    // Squelch 0 gives exactly 16; squelch 99 gives 271, which is held to 255.
    return static_cast<int>(std::clamp<std::int64_t>(q, 0, 255));
}

int SquelchLevelOf(int squelch)
{
    return BuildLevelTable()[static_cast<size_t>(SquelchIndex(squelch))];
}

float LevelToDbm(int level)
{
    // The scale is linear: level 0 gives -107 dBm and level 99 gives -47 dBm.
    return static_cast<float>(level) * 60.0f / 99.0f - 107.0f;
}

double LevelToMicrovolts(int level)
{
    // 33 levels make a decade: level 0 gives 1, 33 gives 10 and 99 gives 1000.
    return std::pow(10.0, level / 33.0);
}

} // namespace kvt
