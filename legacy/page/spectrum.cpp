/*
 * Keeps a sweep's state: Trace holds one level per band point (bandSteps + 1 points, 0.025 MHz
 * apart), ScanIndex is both sweep and marker position, and PeakOrder lists point indices sorted by
 * level. The page records a level at ScanIndex, then calls Advance. Run invalidates the order so
 * Peak sorts before using it. Every marker move recomputes MarkerX from ScanIndex with the x scale
 * fixed at construction.
 */
#include "legacy/page/spectrum.h"

#include "legacy/page/pagenumbers.h"

#include <cmath>
#include <utility>

namespace kvtpage {

bool BandStepsAcceptable(long bandSteps) { return bandSteps >= 1 && bandSteps <= kMaxBandSteps; }

// An unacceptable count falls back to 1, so the scale never divides by zero; 400 steps on a
// 600-pixel chart give 1.5 pixels per point.
SpectrumSweep::SpectrumSweep(long bandSteps, int chartWidth)
    : m_bandSteps(BandStepsAcceptable(bandSteps) ? bandSteps : 1),
      m_xPerPoint(static_cast<double>(chartWidth) / static_cast<double>(m_bandSteps))
{
    // Both band edges are points, hence one entry more than the step count.
    Trace.assign(static_cast<size_t>(m_bandSteps) + 1, 0);
    PeakOrder.assign(static_cast<size_t>(m_bandSteps) + 1, 0);
}

void SpectrumSweep::Clear()
{
    std::fill(Trace.begin(), Trace.end(), 0);
    std::fill(PeakOrder.begin(), PeakOrder.end(), 0);
    PeakOrderValid = true;
    ScanIndex = 0;
    MarkerX = 0;
}

double SpectrumSweep::PointMHz(double bandStartMHz, long index) { return bandStartMHz + index * 0.025; }

void SpectrumSweep::Record(int levelMax)
{
    // A zero reading is stored as 1, so a measured point differs from an unmeasured 0.
    Trace[static_cast<size_t>(ScanIndex)] = static_cast<std::int16_t>(levelMax == 0 ? 1 : levelMax);
}

bool SpectrumSweep::LastOfPass() const
{
    // The next grid point after ScanIndex: StepCode 4 at index 397 gives 400, which ends the pass
    // for a band of 398 steps.
    const long next = (ScanIndex / StepCode + 1) * StepCode;
    return next > m_bandSteps;
}

void SpectrumSweep::Advance()
{
    // Steps one point at a time up to the next multiple of StepCode, setting each point reached to
    // 1; from 8 with StepCode 4, points 9 to 12 read 1 and 12 is measured next.
    do {
        ++ScanIndex;
        MarkerX = PointX(ScanIndex, m_xPerPoint);
        if (ScanIndex > m_bandSteps)
            break;
        Trace[static_cast<size_t>(ScanIndex)] = 1;
    } while (ScanIndex % StepCode != 0);
    // Past the band the next pass starts at point 0, replacing the marker x computed for the point
    // past the end.
    if (ScanIndex > m_bandSteps) {
        ScanIndex = 0;
        MarkerX = 0;
    }
}

std::vector<ChartPoint> SpectrumSweep::Polyline(int chartBottom, int chartHeight) const
{
    std::vector<ChartPoint> points;
    points.reserve(Trace.size());
    for (long i = 0; i <= m_bandSteps; ++i)
        points.push_back({PointX(i, m_xPerPoint), ChartY(Trace[static_cast<size_t>(i)], chartBottom, chartHeight)});
    return points;
}

void SpectrumSweep::placeMarker() { MarkerX = PointX(ScanIndex, m_xPerPoint); }

void SpectrumSweep::Next()
{
    ScanIndex = ScanIndex + 1 > m_bandSteps ? 0 : ScanIndex + 1;
    placeMarker();
}

void SpectrumSweep::Prev()
{
    if (ScanIndex > 0)
        --ScanIndex;
    placeMarker();
}

void SpectrumSweep::MouseMove(double x)
{
    const double whole = RoundHalfEven(x);
    // Rounds half to even, then clamps to 0..1e9 so the int conversion cannot overflow.
    MouseX = whole < 0 ? 0 : whole > 1e9 ? 1000000000 : static_cast<int>(whole);
}

void SpectrumSweep::ToMouse()
{
    // At 1.5 pixels per point, mouse x 100 gives floor(66.7) = point 66; points past the band
    // clamp to the last.
    const long i = static_cast<long>(std::floor(MouseX / m_xPerPoint));
    ScanIndex = i > m_bandSteps ? m_bandSteps : i;
    placeMarker();
}

bool SpectrumSweep::Peak()
{
    const bool sorted = !PeakOrderValid;
    if (sorted) {
        for (long i = 0; i <= m_bandSteps; ++i)
            PeakOrder[static_cast<size_t>(i)] = static_cast<std::int16_t>(i);
        SortPeakOrder(0, m_bandSteps);
    }
    // The sort is ascending, so the last position holds the highest level.
    PeakPos = m_bandSteps;
    PeakOrderValid = true;
    ScanIndex = PeakOrder[static_cast<size_t>(PeakPos)];
    placeMarker();
    return sorted;
}

bool SpectrumSweep::PeakNext()
{
    if (!PeakOrderValid)
        return false;
    // Moving down the ascending order gives the next lower level; below position 0 it wraps to the
    // highest.
    PeakPos = PeakPos - 1 < 0 ? m_bandSteps : PeakPos - 1;
    ScanIndex = PeakOrder[static_cast<size_t>(PeakPos)];
    placeMarker();
    return true;
}

void SpectrumSweep::SortPeakOrder(long lo, long hi)
{
    // Each call sorts its range, then the two parts in the order that the
    // partition chose; the parts may share one element, so that order is
    // kept. An explicit stack keeps a degenerate band from exhausting the
    // call stack.
    std::vector<std::pair<long, long>> pending {{lo, hi}};
    // The level of the point held at sort position pos.
    auto level = [this](long pos) { return Trace[static_cast<size_t>(PeakOrder[static_cast<size_t>(pos)])]; };
    while (!pending.empty()) {
        const auto [l, h] = pending.back();
        pending.pop_back();
        if (l >= h)
            continue;
        // Partitions around the level of the middle position: lower levels end at or before j,
        // higher at or after i.
        const long mid = (l + h) / 2;
        const int pivot = level(mid);
        long i = l, j = h;
        while (i < j) {
            while (level(i) < pivot)
                ++i;
            while (level(j) > pivot)
                --j;
            if (i > j)
                break;
            std::swap(PeakOrder[static_cast<size_t>(i)], PeakOrder[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
        // Pushed in reverse: the first part to sort is taken first.
        if (j < mid) {
            pending.push_back({i, h});
            pending.push_back({l, j});
        } else {
            pending.push_back({l, j});
            pending.push_back({i, h});
        }
    }
}

} // namespace kvtpage
