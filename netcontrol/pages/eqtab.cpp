#include "netcontrol/pages/eqtab.h"

#include "netcontrol/link/comlink.h"
#include "netcontrol/link/messages.h"
#include "netcontrol/pages/settingscontrols.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

namespace eqtab {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One number as "%lf" reads it (leading white space skipped, C locale).
bool ReadNumber(const std::string &s, std::size_t &pos, double &out)
{
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
    std::size_t p = pos;
    if (p < s.size() && s[p] == '+')
        ++p; // from_chars takes a sign only when it is "-"
    const auto r = std::from_chars(s.data() + p, s.data() + s.size(), out);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
        return false;
    if (r.ec == std::errc::result_out_of_range)
        out = HUGE_VAL; // beyond a double: not a usable number
    if (p > pos && s[p] == '-')
        return false;
    pos = static_cast<std::size_t>(r.ptr - s.data());
    return true;
}

} // namespace

void BuildEqFrequencyAxis(EqView &view)
{
    view.EqAxis = freqgrid::Build();
    view.EqCurve.fill(0.0);
    view.EqReferenceGain = 0.0;
    view.LevelMax = 20.0;
    view.LevelMin = -20.0;
}

bool LoadEqFile(EqView &view, const std::string &path)
{
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // 22 050 pairs fit in far less; a file beyond this is no preset file
    // and is not read into memory whole.
    constexpr std::streamoff kMaxBytes = 16 * 1024 * 1024;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxBytes)
        return false;
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return LoadEqText(view, text);
}

bool LoadEqText(EqView &view, const std::string &text)
{
    // The capsule model: one blank-delimited word.
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    std::string model = text.substr(start, pos - start);
    if (model.empty() || model.size() > static_cast<std::size_t>(kMaxModelChars))
        return false;
    std::replace(model.begin(), model.end(), '_', ' ');

    // Frequency, gain pairs until a line does not give two numbers.
    std::vector<double> F, G;
    for (;;) {
        std::size_t p = pos;
        double f = 0, g = 0;
        if (!ReadNumber(text, p, f) || p >= text.size() || text[p] != ',')
            break;
        ++p;
        if (!ReadNumber(text, p, g))
            break;
        pos = p;
        if (F.size() >= static_cast<std::size_t>(kMaxPairs))
            return false; // more pairs than the format allows
        F.push_back(f);
        G.push_back(g);
    }
    const int count = static_cast<int>(F.size());
    if (count < 2)
        return false;
    bool reaches100 = false;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (!std::isfinite(F[n]) || !std::isfinite(G[n]) || F[n] <= 0 || std::fabs(G[n]) > kMaxLevelDb)
            return false;
        if (i > 0 && F[n] <= F[n - 1])
            return false; // the frequencies must rise, or the lines divide by zero
        if (F[n] >= 100)
            reaches100 = true;
    }
    if (!reaches100)
        return false;

    // Gains relative to the last point below 1001 Hz.
    double reference = 0.0;
    for (int i = 0; i < count; ++i)
        if (F[static_cast<std::size_t>(i)] - 1000 < 1)
            reference = G[static_cast<std::size_t>(i)];
    for (double &g : G)
        g -= reference;

    // Low-end anchor: the mean of the leading points below 100 Hz, or the
    // second point when the first is already at 100 Hz or above.
    double anchorLog = 0, anchorGain = 0;
    int lows = 0;
    while (lows < count && F[static_cast<std::size_t>(lows)] < 100) {
        anchorLog += std::log10(F[static_cast<std::size_t>(lows)]);
        anchorGain += G[static_cast<std::size_t>(lows)];
        ++lows;
    }
    if (lows > 0) {
        anchorLog /= lows;
        anchorGain /= lows;
    } else {
        anchorLog = std::log10(F[1]);
        anchorGain = G[1];
    }

    EqView out = view;
    BuildEqFrequencyAxis(out);
    const auto &A = out.EqAxis;
    auto &E = out.EqCurve;
    int d = 0;
    if (F[0] > A[0]) {
        // Below the first point: the line through the anchor and the first
        // point, over the axis points up to the first frequency. With one
        // point below 100 Hz the anchor is that point: the curve stays level.
        const double span = std::log10(F[0]) - anchorLog;
        for (; d < kAxisPoints && A[static_cast<std::size_t>(d)] <= F[0]; ++d) {
            const auto n = static_cast<std::size_t>(d);
            E[n] = span == 0 ? G[0] : anchorGain + (std::log10(A[n]) - anchorLog) * (G[0] - anchorGain) / span;
        }
    }
    int i = 0; // the frequencies rise: the search goes on where it stopped
    for (; d < kAxisPoints; ++d) {
        const auto n = static_cast<std::size_t>(d);
        while (i < count - 2 && !(F[static_cast<std::size_t>(i)] <= A[n] && A[n] <= F[static_cast<std::size_t>(i) + 1]))
            ++i;
        const auto k = static_cast<std::size_t>(i);
        E[n] = G[k] + (G[k + 1] - G[k]) * (std::log10(A[n]) - std::log10(F[k])) / (std::log10(F[k + 1]) - std::log10(F[k]));
    }
    out.CapsuleText = model;
    view = out;
    return true;
}

PresetShown OpenEqPreset(EqView &view, int n, const std::string &folder)
{
    std::string path;
    if (n >= 0 && n <= 8)
        path = folder + "EQ" + std::to_string(n) + ".dat";
    else if (n == kUserPreset)
        view.CapsuleText = "User Define";
    else
        path = folder; // a folder opens as no preset file
    if (n != kUserPreset && LoadEqFile(view, path))
        return PresetShown::FromFile;
    BuildEqFrequencyAxis(view);
    return n == kUserPreset ? PresetShown::UserDefine : PresetShown::CantOpen;
}

std::string PresetText(int preset)
{
    std::string s = std::to_string(preset);
    return preset >= 0 && preset <= 9 ? "0" + s : s;
}

int PresetNumber(const std::string &text)
{
    int v = 0;
    if (text.empty() || text.size() > 2)
        return 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

int SteppedPreset(int preset, int max, bool up)
{
    int p = up ? preset + 1 : preset - 1;
    if (p > max)
        p = 0;
    if (p < 0)
        p = max;
    return p;
}

void SendEqPreset(DetailPage &page)
{
    const std::string cmd = msg::EqPresetCommand(page.Address, PresetNumber(page.EqPresetText));
    if (!cmd.empty())
        page.link().Exchange(cmd);
}

int StepEqPreset(DetailPage &page, bool up)
{
    const int p = SteppedPreset(PresetNumber(page.EqPresetText), PresetNumber(page.EqMaxText), up);
    page.EqPresetText = PresetText(p);
    SendEqPreset(page);
    return p;
}

double ChartHalfRange(const EqView &view)
{
    return std::max(std::fabs(view.LevelMax), std::fabs(view.LevelMin)) + 5.0;
}

int XOfFrequency(double f, int width)
{
    return static_cast<int>((std::log10(f) - std::log10(kChartLowHz)) / (std::log10(kChartHighHz) - std::log10(kChartLowHz))
                            * width);
}

int YOfGain(double g, const EqView &view, int height)
{
    const double R = ChartHalfRange(view);
    const double y = height - (g - view.EqReferenceGain + R) / (2 * R) * height;
    // A gain far off the chart is drawn at a bounded distance outside it.
    if (std::isnan(y))
        return height;
    return static_cast<int>(std::clamp(y, -10.0 * height, 11.0 * height));
}

} // namespace eqtab
