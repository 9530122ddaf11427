#pragma once
#include <array>

// The RF level scale of the legacy receivers: a raw 8-bit reading maps onto
// 0..99, 33 units a decade of microvolts (0 = 1 uV, 99 = 1000 uV).
namespace kvt {

using LevelTableType = std::array<int, 256>;

// The fixed 256-entry table.
const LevelTableType &BuildLevelTable();

// Level of a main-screen panel bar: the raw reading, held to 0..255.
int MainScreenLevel(int raw);
// Level on the detail page and in the spectrum: the raw reading + 5, held to
// 0..255.
int DetailLevel(int raw);
// Table index of a squelch threshold: squelch x 255 / 99 + 16, rounded to the
// nearest (half to even), held to 0..255. Computed wide: a squelch of
// 129..255 (from a scan or a file) must not overflow.
int SquelchIndex(int squelch);
// Level of the squelch threshold line.
int SquelchLevelOf(int squelch);

// Antenna level of a scale value: dBm (single precision) and microvolts.
float LevelToDbm(int level);
double LevelToMicrovolts(int level);

} // namespace kvt
