/*
 * Draws the spectrum chart into a caller's 32-bit buffer: PutPixel clips single pixels, DrawLine
 * is an integer Bresenham line that stops before its end point, and DrawPolylineBySegments joins
 * points segment by segment. DrawTrace walks the points column by column, drawing each column's
 * run of points as one vertical span followed by the line out of the column, which keeps the work
 * near the chart's width.
 */
#include "legacy/page/tracedraw.h"

#include "legacy/page/pagenumbers.h"

#include <algorithm>
#include <cstdlib>

namespace kvtpage {

void PutPixel(PixelBuffer &b, int x, int y, std::uint32_t colour)
{
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return;
    // Rows are stride pixels apart, which may exceed the width.
    b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.stride) + static_cast<size_t>(x)] = colour;
}

void DrawLine(PixelBuffer &b, int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    // From (0,0) to (3,1): dx 3, dy -1, err 2; the loop sets (0,0), (1,0), (2,1) and stops at
    // (3,1) without drawing it.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // A line whose ends coincide draws nothing.
    while (x0 != x1 || y0 != y1) {
        PutPixel(b, x0, y0, colour);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void DrawPolylineBySegments(PixelBuffer &b, const std::vector<ChartPoint> &points, std::uint32_t colour)
{
    // Each segment leaves out its end, which the next segment starts on, so only the last point
    // stays undrawn.
    for (size_t i = 1; i < points.size(); ++i)
        DrawLine(b, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour);
}

namespace {
void verticalSpan(PixelBuffer &b, int x, int lo, int hi, std::uint32_t colour)
{
    if (x < 0 || x >= b.width)
        return;
    // Rows are clamped to the buffer; the column was checked above.
    lo = std::max(lo, 0);
    hi = std::min(hi, b.height - 1);
    for (int y = lo; y <= hi; ++y)
        b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.stride) + static_cast<size_t>(x)] = colour;
}
} // namespace

namespace {
// The trace through n points, point(i) giving each; see DrawTrace.
template <class PointOf>
void drawTrace(PixelBuffer &b, size_t n, PointOf point, std::uint32_t colour)
{
    size_t i = 0;
    while (i < n) {
        // Gathers the run of consecutive points sharing this point's x, with their lowest and
        // highest y.
        const ChartPoint first = point(i);
        ChartPoint last = first, next {};
        size_t j = i;
        int lo = first.y, hi = first.y;
        bool more = false;
        while (j + 1 < n) {
            next = point(j + 1);
            more = true;
            if (next.x != first.x)
                break;
            ++j;
            last = next;
            more = false;
            lo = std::min(lo, last.y);
            hi = std::max(hi, last.y);
        }
        if (more) {
            // The column's segments and the start of the line out of it
            // cover every pixel between the column's lowest and highest point.
            if (j > i)
                verticalSpan(b, first.x, lo, hi, colour);
            // The line out of the column starts at the column's last point, as the
            // segment-by-segment drawing would.
            DrawLine(b, last.x, last.y, next.x, next.y, colour);
        } else {
            // The last column: its last point is an end point and stays out.
            ChartPoint from = first;
            // In the final column, segments are drawn one by one so its last point stays undrawn.
            for (size_t k = i + 1; k <= j; ++k) {
                const ChartPoint to = point(k);
                DrawLine(b, from.x, from.y, to.x, to.y, colour);
                from = to;
            }
        }
        // The next run starts at the first point of the next column.
        i = j + 1;
    }
}
} // namespace

void DrawTrace(PixelBuffer &b, const std::vector<ChartPoint> &points, std::uint32_t colour)
{
    drawTrace(b, points.size(), [&points](size_t i) { return points[i]; }, colour);
}

void DrawTrace(PixelBuffer &b, const SpectrumSweep &sweep, int chartBottom, int chartHeight, std::uint32_t colour)
{
    const double xPerPoint = sweep.XPerPoint();
    drawTrace(
        b, sweep.Trace.size(),
        [&](size_t i) {
            // Computes each point from Trace on demand with the scale Polyline uses.
            return ChartPoint {PointX(static_cast<long>(i), xPerPoint), ChartY(sweep.Trace[i], chartBottom, chartHeight)};
        },
        colour);
}

} // namespace kvtpage
