/*
 * Converts between four-digit hexadecimal frequency codes and MHz and parses box text strictly. It
 * also derives the page's read-out texts, level conversions, elapsed times and chart coordinates.
 * The functions share no state, and those that round go through RoundHalfEven.
 */
#include "legacy/page/pagenumbers.h"

#include "common/numbertext.h"
#include "common/tvchannel.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvtpage {

namespace {
constexpr long kCodeBaseKHz = 65750;
constexpr long kStepKHz = 25;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

double RoundHalfEven(double x)
{
    const double down = std::floor(x);
    const double rest = x - down;
    if (rest > 0.5)
        return down + 1;
    if (rest < 0.5)
        return down;
    // At exactly a half, the even one of floor and floor + 1 wins: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::optional<double> NumberOf(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    const std::string_view t = text.substr(b, e - b);
    // Check the shape first: from_chars alone would take "inf" and "nan".
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < t.size() && isDigit(t[i]))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && isDigit(t[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // A leading plus is skipped because from_chars does not accept one. The shape check above
    // leaves only sign, digits, point and exponent, and guarantees at least one digit.
    const char *first = t.data() + (t[0] == '+' ? 1 : 0);
    double value = 0;
    const auto r = std::from_chars(first, t.data() + t.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

long HexValue(std::string_view text)
{
    static constexpr std::string_view kDigits = "123456789ABCDEF0";
    unsigned long value = 0;
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        const size_t pos = kDigits.find(c);
        // A character's place in the table plus one, modulo 16, is its value: '1' at place 0 gives
        // 1, 'F' gives 15, '0' at place 15 gives 0.
        const unsigned long d = pos == std::string_view::npos ? 0 : (pos + 1) % 16;
        value = (value * 16 + d) & 0xFFFFFFFFul; // a 32-bit value, as the line keeps it
    }
    return static_cast<long>(value);
}

std::string HexDigits(long value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (digits < 1)
        digits = 1;
    unsigned long v = value < 0 ? 0 : static_cast<unsigned long>(value);
    std::string text(static_cast<size_t>(digits), '0');
    // Digits fill from the right, so high digits beyond `digits` are lost: 0x12345 with 4 digits
    // gives "2345".
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[v % 16];
        v /= 16;
    }
    return text;
}

std::string_view Field(std::string_view reply, int first, int count)
{
    // The start is 0-based, and substr shortens a field that runs past the end: first 4, count 4
    // on a 6-character reply gives characters 4..6.
    const size_t start = static_cast<size_t>(first - 1);
    if (first < 1 || count < 1 || start >= reply.size())
        return {};
    return reply.substr(start, static_cast<size_t>(count));
}

// Example: code "0010" is 16 steps, and 16 x 25 + 65750 gives 66150 kHz.
long CodeKHz(std::string_view code) { return HexValue(code) * kStepKHz + kCodeBaseKHz; }

std::optional<double> ComputeFreq(std::string_view code)
{
    if (code.size() < 4)
        return std::nullopt;
    return static_cast<double>(CodeKHz(code)) / 1000.0;
}

std::string ComputeNA(double mhz)
{
    const double steps = RoundHalfEven((mhz * 1000.0 - kCodeBaseKHz) / kStepKHz);
    // Below the code base there is no code; the lowest one stands for it.
    const long n = steps < 0 ? 0 : steps > 0xFFFF ? static_cast<long>(std::fmod(steps, 65536.0)) : static_cast<long>(steps);
    return HexDigits(n, 4);
}

std::string FormatMHz(double mhz)
{
    // The magnitude is rounded to whole kHz before it is split. A value that rounds to 0 therefore
    // gets no minus sign.
    const long long kHz = std::llround(std::fabs(mhz) * 1000.0);
    char text[48];
    std::snprintf(text, sizeof text, "%s%03lld.%03lld", mhz < 0 && kHz != 0 ? "-" : "", kHz / 1000, kHz % 1000);
    return text;
}

std::string TvChannelText(int tvType, double mhz)
{
    const long kHz = static_cast<long>(RoundHalfEven(mhz * 1000.0));
    return tvchannel::ChannelText(tvchannel::Variant::Legacy, tvType, kHz).value_or(std::string());
}

std::string DbmText(int level)
{
    // Level 0 gives -107.0 dBm and level 99 gives -47.0. Level 50 gives 50 x 60 / 99 - 107 =
    // -76.7.
    const float dbm = static_cast<float>(level) * 60.0f / 99.0f - 107.0f;
    return numbertext::Fixed(static_cast<double>(dbm), 1) + "dBm";
}

namespace {
// The decade of a level (quotient in single precision, at most 2) and the
// part of it above the decade's first unit, scaled to 0..9.
int decadeOf(int level)
{
    const int d = static_cast<int>(std::floor(static_cast<float>(level) / 33.0f));
    return d > 2 ? 2 : d;
}
double powerOfTen(int d) { return d <= 0 ? 1.0 : d == 1 ? 10.0 : 100.0; }
} // namespace

long RecorderMicroVolt(int level)
{
    const int d = decadeOf(level);
    // Level 50 is in decade 1, and (50 - 33 - 1) x 0.27 = 4.32 rounds to 4, giving 10 x (1 + 4) =
    // 50 uV.
    double f = RoundHalfEven((level - 33 * d - 1) * 0.27);
    if (f < 0)
        f = 0;
    return static_cast<long>(powerOfTen(d) * (1 + f));
}

long MarkerMicroVolt(int level)
{
    const int d = decadeOf(level);
    // The fraction is rounded after scaling by the decade, not before: level 50 gives 10 +
    // round(43.2) = 53.
    double r = (level - 33 * d - 1) * 0.27;
    if (r < 0)
        r = 0;
    const double p = powerOfTen(d);
    return static_cast<long>(p + RoundHalfEven(p * r));
}

std::string MicroVoltText(long microVolt) { return std::to_string(microVolt) + "uV"; }

std::string FormatElapsed(float seconds)
{
    const float tenths = seconds * 10.0f;
    // Rounded tenths can reach 10 while the seconds stay cut: 1.96 s gives 20 tenths, folded to 0,
    // and shows 00:00:01:0.
    const long t = static_cast<long>(std::fmod(RoundHalfEven(tenths), 10.0));
    const double s = std::floor(static_cast<double>(seconds));
    const double minutes = std::floor(s / 60);
    const long hh = static_cast<long>(std::fmod(std::floor(minutes / 60), 60.0));
    const long mm = static_cast<long>(std::fmod(minutes, 60.0));
    const long ss = static_cast<long>(std::fmod(s, 60.0));
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%ld", hh, mm, ss, t);
    return text;
}

int ChartY(int level, int chartBottom, int chartHeight)
{
    // Example: level 50, bottom 250 and height 200 give 250 - floor(101.01) = 149.
    return chartBottom - static_cast<int>(std::floor(static_cast<double>(level) / 99.0 * chartHeight));
}

int PointX(long index, double xPerPoint) { return static_cast<int>(std::floor(static_cast<double>(index) * xPerPoint)); }

double ClockTenths(float secondsSinceMidnight)
{
    return std::floor(static_cast<double>(secondsSinceMidnight) * 10.0) / 10.0;
}

double ElapsedSince(double start, double now)
{
    const double e = now - start;
    // A negative span adds a day of seconds: start 86399.5 and now 0.5 give 1.0.
    return e < 0 ? e + 86400.0 : e;
}

} // namespace kvtpage
