// The spectrum trace's drawing: lines without their end point, and the
// column-merged trace giving exactly the picture of drawing every segment.
#include "legacy/page/tracedraw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace kvtpage;

namespace {

// Each canvas owns a zeroed width-by-height pixel array and a PixelBuffer over it whose stride is
// the width; any nonzero pixel counts as drawn, and row renders one line as '#' and '.'.
struct Canvas {
    // pixels is declared before buffer, so pixels.data() already points at the array when buffer
    // is built from it.
    Canvas(int w, int h) : pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0), buffer {pixels.data(), w, h, w} {}
    std::vector<std::uint32_t> pixels;
    PixelBuffer buffer;
    bool at(int x, int y) const { return pixels[static_cast<size_t>(y * buffer.stride + x)] != 0; }
    std::string row(int y) const
    {
        std::string s;
        for (int x = 0; x < buffer.width; ++x)
            s += at(x, y) ? '#' : '.';
        return s;
    }
};

} // namespace

TEST(Lines, StartDrawnEndLeftOut)
{
    Canvas c(6, 3);
    // From x 0 to x 5: pixels 0..4 are set and the end point 5 is left out.
    DrawLine(c.buffer, 0, 1, 5, 1, 1);
    EXPECT_EQ(c.row(1), "#####.");
    Canvas v(3, 5);
    DrawLine(v.buffer, 1, 4, 1, 0, 1); // upwards: 4..1
    EXPECT_FALSE(v.at(1, 0));
    EXPECT_TRUE(v.at(1, 1));
    EXPECT_TRUE(v.at(1, 4));
    Canvas dot(2, 2);
    DrawLine(dot.buffer, 1, 1, 1, 1, 1); // no length, nothing drawn
    EXPECT_EQ(dot.row(1), "..");
}

TEST(Lines, ClippedAtTheEdges)
{
    Canvas c(4, 4);
    // A diagonal that starts and ends outside the 4 by 4 canvas still sets each of the four pixels
    // on it.
    DrawLine(c.buffer, -3, -3, 8, 8, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(c.at(i, i)) << i;
    DrawTrace(c.buffer, {{-5, 2}, {-5, 9}, {10, -4}, {10, 3}}, 2); // no write outside
    EXPECT_EQ(c.pixels.size(), 16u);
}

TEST(Trace, MergedColumnsGiveTheSamePicture)
{
    std::mt19937 rng(11);
    const struct {
        long points;
        int width, height;
    } cases[] = {{3, 40, 30}, {40, 40, 30}, {41, 40, 30}, {1000, 57, 40}, {4001, 357, 166}, {32767, 551, 166}};
    for (const auto &c : cases) {
        for (int levels : {2, 100}) {
            // The cases run from fewer points than columns up to 32767 points on 551 columns,
            // where many points share a column; both drawings of the same polyline must match
            // pixel for pixel.
            SpectrumSweep s(c.points, c.width);
            std::uniform_int_distribution<int> level(0, levels - 1);
            for (auto &t : s.Trace)
                t = static_cast<std::int16_t>(level(rng));
            const auto polyline = s.Polyline(c.height - 1, c.height - 7);
            Canvas bySegment(c.width, c.height), merged(c.width, c.height);
            DrawPolylineBySegments(bySegment.buffer, polyline, 0xFF00FF00u);
            DrawTrace(merged.buffer, polyline, 0xFF00FF00u);
            ASSERT_EQ(bySegment.pixels, merged.pixels) << c.points << " points on " << c.width << " pixels";
            Canvas fromSweep(c.width, c.height);
            DrawTrace(fromSweep.buffer, s, c.height - 1, c.height - 7, 0xFF00FF00u);
            ASSERT_EQ(bySegment.pixels, fromSweep.pixels) << c.points << " points on " << c.width << " pixels";
        }
    }
}

TEST(Trace, LastPointIsAnEndPoint)
{
    Canvas c(3, 6);
    // The last segment runs up from y 5 and, like any line, stops short of its end at y 1.
    DrawTrace(c.buffer, {{0, 5}, {2, 5}, {2, 1}}, 1); // last column: 5 down to 2
    EXPECT_TRUE(c.at(2, 5));
    EXPECT_TRUE(c.at(2, 2));
    EXPECT_FALSE(c.at(2, 1));
}
