#pragma once
#include "netcontrol/pages/pagelevels.h"

#include <string>
#include <vector>

// The RF monitor's strip chart without a window: one trace per antenna that
// fills from the left and then scrolls, and the rows of the levels read.
namespace rfmonitor {

constexpr int EmptyY = 154;

struct MonitorPoint {
    int x = 0;
    int y = EmptyY;
};

// The chart row of a level in rows (trunc(2.5 x dBuV)): 155 - px, at least
// 5, or 154 for a level of at most one row.
int SampleRow(int px);
// Rows of a raw reading through a calibration: trunc(2.5 x dBuV).
int RawRows(int raw, RfPoint cal);

// Rows of both K26 antennas, the lower-calibrated one lifted onto the
// other's base first.
struct AntennaRows {
    int a = 0, b = 0;
};
AntennaRows K26Rows(const pagelevels::Levels &levels, RfPoint calA, RfPoint calB);
// The M4b's one RF reading with antenna A's calibration.
int M4bRows(const pagelevels::Levels &levels, RfPoint calA);

// One trace: entries 0 .. limit + 1 in use; `limit` samples fit before the
// chart scrolls (K26 320, M4b 360).
class MonitorTrace {
public:
    MonitorTrace(int limit, int room);
    void Clear();
    // Puts the newest sample's row into entry `n` (the sample count after
    // Count() has been raised); entries shift one to the left first when the
    // chart is full.
    void Put(int n, int y, bool scroll);
    int Limit() const { return m_limit; }
    const std::vector<MonitorPoint> &Points() const { return m_points; }

private:
    int m_limit;
    std::vector<MonitorPoint> m_points;
};

} // namespace rfmonitor
