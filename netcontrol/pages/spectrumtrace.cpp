/*
 * Implements the arithmetic behind the spectrum trace: it maps between frequencies, entries and
 * chart columns on the 25 kHz grid, and it keeps a fixed-size store of points. Clear or Prepare
 * lays the store out, and Store then fills it during a sweep. Peak and NextPeak compare entries 1
 * .. count against entry 0's level; a smaller y is a stronger signal, since rows count down from
 * NoSignalY. The readout helpers turn a chart row into dB, dBm and uV text.
 */
#include "netcontrol/pages/spectrumtrace.h"

#include "common/framing.h"
#include "common/numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace spectrum {

bool BandFits(int pointCount)
{
    return pointCount >= 1 && pointCount < TraceRoom;
}

std::string BandRefusal(int pointCount)
{
    return "The band of this receiver has " + std::to_string(pointCount)
        + " points: the spectrum can show 1 to " + std::to_string(TraceRoom - 1) + ".";
}

int EntryX(int i, int width, int count)
{
    if (count <= 0)
        return 0;
    // The product is taken in long long so that i x width cannot overflow int; e.g. i 40, width
    // 320, count 400 gives 12800 / 400 = 32.
    return static_cast<int>(static_cast<long long>(i) * width / count);
}

int EntryOfKHz(long kHz, long bandStartKHz, int count)
{
    if (count < 1)
        return 0;
    const long offset = kHz - bandStartKHz;
    // Below the band start there is no entry to its left: entry 1.
    const long entry = offset < 0 ? 1 : offset / GridKHz + 1;
    return static_cast<int>(std::clamp<long>(entry, 1, count));
}

long KHzOfEntry(int entry, long bandStartKHz)
{
    return bandStartKHz + static_cast<long>(entry - 1) * GridKHz;
}

long KHzAtX(int x, int width, long bandStartKHz, int count)
{
    if (width <= 0 || count < 1)
        return bandStartKHz;
    x = std::clamp(x, 0, width);
    // e.g. x 160 on a 320-wide chart with count 400 gives 200 steps, so start + 5000 kHz; x =
    // width gives count steps, the band stop.
    return bandStartKHz + static_cast<long>(static_cast<long long>(x) * count / width) * GridKHz;
}

Trace::Trace()
    : m_points(TraceRoom)
{
}

void Trace::Clear(int count, int width)
{
    m_width = width;
    m_count = BandFits(count) ? count : 0;
    // With m_count 0, Store writes nothing and Peak and NextPeak look only at entry 0, which is
    // reset here to no signal.
    if (m_count == 0) {
        m_points[0] = TracePoint {0, NoSignalY};
        return;
    }
    // The loop includes entry count itself; BandFits keeps count below TraceRoom, so that index
    // stays inside m_points.
    for (int i = 0; i <= m_count; ++i)
        m_points[static_cast<size_t>(i)] = TracePoint {EntryX(i, width, m_count), NoSignalY};
}

void Trace::Prepare(int width)
{
    m_width = width;
    // The second condition stops before 3x + 2 would pass the room, so a very wide chart fills
    // only as many triples as fit.
    for (int x = 0; x <= width && 3 * x + 2 < TraceRoom; ++x) {
        for (int k = 0; k < 3; ++k)
            m_points[static_cast<size_t>(3 * x + k)] = TracePoint {x, NoSignalY};
    }
}

const TracePoint &Trace::At(int i) const
{
    return m_points[static_cast<size_t>(std::clamp(i, 0, TraceRoom - 1))];
}

int Trace::Store(int previous, int index, int y)
{
    if (m_count == 0)
        return 0;
    // An index past count is written into entry count rather than beyond the band.
    index = std::clamp(index, 0, m_count);
    m_points[static_cast<size_t>(index)].y = y;
    int lowest = index;
    // Fills a gap the sweep skipped; e.g. previous 4 and index 8 (a 100 kHz step) give entries 5
    // .. 8 the same y and return 5.
    if (index > previous + 1) {
        for (int i = std::max(previous + 1, 0); i < index; ++i)
            m_points[static_cast<size_t>(i)].y = y;
        lowest = std::max(previous + 1, 0);
    }
    return lowest;
}

int Trace::Peak(int &peakLevel) const
{
    peakLevel = m_points[0].y;
    int best = 1;
    for (int i = 1; i <= m_count; ++i) {
        if (m_points[static_cast<size_t>(i)].y < peakLevel) {
            peakLevel = m_points[static_cast<size_t>(i)].y;
            best = i;
        }
    }
    return best;
}

std::optional<int> Trace::NextPeak(int &peakLevel) const
{
    const int floor = m_points[0].y;
    const int last = peakLevel;
    int level = floor;
    std::optional<int> best;
    for (int i = 1; i <= m_count; ++i) {
        const int y = m_points[static_cast<size_t>(i)].y;
        // Kept only if stronger than entry 0, strictly weaker than the last peak and the strongest
        // so far; e.g. floor 155, last 40, entries 30, 60, 90: 30 fails, 60 wins.
        if (y < floor && y > last && y < level) {
            level = y;
            best = i;
        }
    }
    peakLevel = level;
    return best;
}

float RowDb(int y)
{
    // e.g. y 55 gives 100 x 0.4 = 40 dB.
    return static_cast<float>(NoSignalY - y) * 0.4f;
}

std::string FixedText(double value, int precision, int decimals)
{
    // Round to the significant digits first, then write the decimals.
    if (value != 0.0 && std::isfinite(value)) {
        // e.g. 12.3456 at precision 3: magnitude 2, scale 10, 123.456 rounds to 123, so 12.3; zero
        // and non-finite values skip the logarithm.
        const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
        const double scale = std::pow(10.0, precision - magnitude);
        value = std::round(value * scale) / scale;
    }
    std::string s = numbertext::Fixed(value, decimals);
    if (s == "-0.0")
        s = "0.0";
    return s;
}

std::string DbmText(int y)
{
    // e.g. y 55: 40 - 107 gives -67.0dBm.
    return FixedText(static_cast<double>(RowDb(y) - 107.0f), 3, 1) + "dBm";
}

std::string UvText(int y)
{
    // e.g. y 55: 10^(40 x 0.05) = 100.0uV.
    return FixedText(static_cast<double>(std::pow(10.0f, RowDb(y) * 0.05f)), 4, 1) + "uV";
}

std::string ElapsedText(long long ms)
{
    if (ms < 0)
        ms = 0;
    const long long s = ms / 1000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
    return buf;
}

std::optional<bool> AboveThreshold(bool k26, const std::string &thresholdText, const pagelevels::Levels &levels,
                                   RfPoint calA, RfPoint calB)
{
    const auto thr = frame::parseHex(thresholdText);
    if (!thr)
        return std::nullopt;
    if (!k26)
        return *thr < levels[1];
    // K26 tests both aligned readings from levels[1] and levels[2]; M4b tests only levels[1].
    const auto [a, b] = pagelevels::AlignedRaw(levels[1], levels[2], calA, calB);
    return *thr < a || *thr < b;
}

MarkerShape Marker(int x, int y)
{
    // The tip is repeated as the fifth point so that a polyline through the points closes all four
    // sides.
    return MarkerShape {{{x, y}, {x + 3, y - 3}, {x, y - 6}, {x - 3, y - 3}, {x, y}}};
}

} // namespace spectrum
