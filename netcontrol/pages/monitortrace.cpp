/*
 * Turns RF readings into strip-chart rows and keeps one antenna's trace. A level becomes rows at
 * 2.5 per dBuV, and rows become a chart row counted down from 155. MonitorTrace stores one point
 * per sample and scrolls once it is full.
 */
#include "netcontrol/pages/monitortrace.h"

#include <algorithm>
#include <cmath>

namespace rfmonitor {

int SampleRow(int px)
{
    if (px <= 1)
        return EmptyY;
    return std::max(155 - px, 5);
}

int RawRows(int raw, RfPoint cal)
{
    return static_cast<int>(std::trunc(RfDbuv(raw, cal) * 2.5f));
}

AntennaRows K26Rows(const pagelevels::Levels &levels, RfPoint calA, RfPoint calB)
{
    const auto [a, b] = pagelevels::AlignedRaw(levels[1], levels[2], calA, calB);
    return {RawRows(a, calA), RawRows(b, calB)};
}

int M4bRows(const pagelevels::Levels &levels, RfPoint calA)
{
    return RawRows(levels[1], calA);
}

MonitorTrace::MonitorTrace(int limit, int room)
    : m_limit(limit)
    , m_points(static_cast<size_t>(std::max(room, limit + 2)))
{
    Clear();
}

void MonitorTrace::Clear()
{
    for (int i = 0; i <= m_limit; ++i)
        m_points[static_cast<size_t>(i)] = MonitorPoint {i, EmptyY};
}

void MonitorTrace::Put(int n, int y, bool scroll)
{
    if (scroll) {
        for (int j = 0; j <= m_limit; ++j)
            m_points[static_cast<size_t>(j)].y = m_points[static_cast<size_t>(j + 1)].y;
    }
    n = std::clamp(n, 0, m_limit);
    m_points[static_cast<size_t>(n)] = MonitorPoint {n, y};
}

} // namespace rfmonitor
