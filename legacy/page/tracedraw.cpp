#include "legacy/page/tracedraw.h"

#include <algorithm>
#include <cstdlib>

namespace kvtpage {

void PutPixel(PixelBuffer &b, int x, int y, std::uint32_t colour)
{
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return;
    b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.stride) + static_cast<size_t>(x)] = colour;
}

void DrawLine(PixelBuffer &b, int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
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
    for (size_t i = 1; i < points.size(); ++i)
        DrawLine(b, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour);
}

namespace {
void verticalSpan(PixelBuffer &b, int x, int lo, int hi, std::uint32_t colour)
{
    if (x < 0 || x >= b.width)
        return;
    lo = std::max(lo, 0);
    hi = std::min(hi, b.height - 1);
    for (int y = lo; y <= hi; ++y)
        b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.stride) + static_cast<size_t>(x)] = colour;
}
} // namespace

void DrawTrace(PixelBuffer &b, const std::vector<ChartPoint> &points, std::uint32_t colour)
{
    const size_t n = points.size();
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        int lo = points[i].y, hi = points[i].y;
        while (j + 1 < n && points[j + 1].x == points[i].x) {
            ++j;
            lo = std::min(lo, points[j].y);
            hi = std::max(hi, points[j].y);
        }
        if (j + 1 < n) {
            // The column's segments and the start of the line out of it
            // cover every pixel between the column's lowest and highest point.
            if (j > i)
                verticalSpan(b, points[i].x, lo, hi, colour);
            DrawLine(b, points[j].x, points[j].y, points[j + 1].x, points[j + 1].y, colour);
        } else {
            // The last column: its last point is an end point and stays out.
            for (size_t k = i + 1; k <= j; ++k)
                DrawLine(b, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, colour);
        }
        i = j + 1;
    }
}

} // namespace kvtpage
