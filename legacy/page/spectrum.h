#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The detail page's spectrum sweep without a window: the band's points and
// their levels, the sweep position and step, the marker's point, and the
// order of the points by level for "Peak" and "Next P". The page's form
// measures a point through the line, hands its level here and draws what
// this computes.
namespace kvtpage {

// Band step counts the page can sweep: the sweep and peak positions are
// 16-bit, so a band holds at most 32 767 steps; a band of no steps has no
// chart scale.
constexpr long kMaxBandSteps = 32767;
inline constexpr const char *kWrongBandSteps = "Wrong 'BAND STEPS' !";
bool BandStepsAcceptable(long bandSteps);

struct ChartPoint {
    int x = 0, y = 0;
};

class SpectrumSweep {
public:
    // bandSteps must be acceptable; chartWidth is the chart's inner width.
    SpectrumSweep(long bandSteps, int chartWidth);

    long BandSteps() const { return m_bandSteps; }
    double XPerPoint() const { return m_xPerPoint; }

    // "Clear": every level and the order 0, position and marker at point 0,
    // the (all-zero) order counts as valid.
    void Clear();
    // "25", "50", "100", "125": StepCode 1, 2, 4, 5.
    void SetStep(int stepCode) { StepCode = stepCode; }

    // The frequency of point i in MHz and its code.
    static double PointMHz(double bandStartMHz, long index);

    // The level measured at the sweep position (a measured point holds at
    // least 1).
    void Record(int levelMax);
    // No point of the step grid is left at or below BandSteps after the
    // sweep position: a single sweep stops here.
    bool LastOfPass() const;
    // A halting sweep stops at a level above 1 and above the squelch.
    static bool Halts(int levelMax, int squelchLevel) { return levelMax > 1 && levelMax > squelchLevel; }
    // On to the next point of the step grid; points passed over read 1;
    // past the band back to point 0.
    void Advance();

    // The trace as drawn: point i at (PointX(i), ChartY(Trace(i))).
    std::vector<ChartPoint> Polyline(int chartBottom, int chartHeight) const;

    // --- marker -----------------------------------------------------------
    // Each sets ScanIndex and MarkerX; the form then shows the marker at
    // Trace(ScanIndex).
    void Next();                // ">": past the last point to point 0
    void Prev();                // "<": stays at point 0
    void MouseMove(double x);   // keeps the mouse x (whole pixels, at least 0)
    void ToMouse();             // the point under the kept mouse x
    // "Peak": sorts when the order is not valid (the sweep must then stop:
    // returns true) and goes to the highest point.
    bool Peak();
    // "Next P": the next lower point, after the lowest the highest again;
    // false (nothing happens) while the order is not valid.
    bool PeakNext();
    // "Run" makes the order invalid.
    void Invalidate() { PeakOrderValid = false; }

    int MarkerLevel() const { return Trace[static_cast<size_t>(ScanIndex)]; }

    // The quicksort of the points by level, in this exact order of steps
    // (ties therefore keep a fixed order).
    void SortPeakOrder(long lo, long hi);

    std::vector<std::int16_t> Trace;
    std::vector<std::int16_t> PeakOrder;
    bool PeakOrderValid = true;
    long PeakPos = 0;
    long ScanIndex = 0;
    int StepCode = 1;
    int MarkerX = 0;
    int MouseX = 0;

private:
    void placeMarker();

    long m_bandSteps;
    double m_xPerPoint;
};

} // namespace kvtpage
