#pragma once
#include "legacy/page/spectrum.h"

#include <cstdint>
#include <vector>

// Drawing of the spectrum chart into a 32-bit pixel buffer (the chart's back
// buffer). Lines follow the rule of the chart's original drawing: a line
// includes its start point and leaves out its end point, and a polyline is
// one line from each point to the next.
//
// A band of many thousand points on a chart a few hundred pixels wide puts
// dozens of points into each pixel column; the trace draws the run of such
// points as the one vertical span their segments cover, so the cost of a
// redraw follows the chart's width, not the band's size.
namespace kvtpage {

struct PixelBuffer {
    std::uint32_t *pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0; // pixels from one row to the next
};

// One pixel, ignored outside the buffer.
void PutPixel(PixelBuffer &b, int x, int y, std::uint32_t colour);
// A line from (x0, y0) to (x1, y1) without its end point, clipped.
void DrawLine(PixelBuffer &b, int x0, int y0, int x1, int y1, std::uint32_t colour);
// The polyline through the points in order, drawn segment by segment.
void DrawPolylineBySegments(PixelBuffer &b, const std::vector<ChartPoint> &points, std::uint32_t colour);
// The same picture as DrawPolylineBySegments, with the points of one pixel
// column drawn as one vertical span.
void DrawTrace(PixelBuffer &b, const std::vector<ChartPoint> &points, std::uint32_t colour);
// The sweep's trace as its Polyline would give it, without building the list.
void DrawTrace(PixelBuffer &b, const SpectrumSweep &sweep, int chartBottom, int chartHeight, std::uint32_t colour);

} // namespace kvtpage
