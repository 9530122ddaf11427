#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "eqtool/eqcore/eqmodel.h"

namespace eqcore {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool StartsWithNoCase(const std::string& s, std::size_t pos, const char* word) {
  for (std::size_t i = 0; word[i] != 0; ++i) {
    if (pos + i >= s.size()) return false;
    char c = s[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// One "%lf": skips white space, reads a real as strtod would (decimal form,
// "inf", "infinity", "nan"). Out-of-range magnitudes become infinities, as
// with the C library. Returns false when no number starts here.
bool ScanReal(const std::string& s, std::size_t& pos, double& value) {
  while (pos < s.size() && IsSpace(s[pos])) ++pos;
  std::size_t i = pos;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (StartsWithNoCase(s, i, "inf")) {
    i += StartsWithNoCase(s, i, "infinity") ? 8 : 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    pos = i;
    return true;
  }
  if (StartsWithNoCase(s, i, "nan")) {
    value = std::nan("");
    pos = i + 3;
    return true;
  }
  const std::size_t start = i;
  int digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  double v = 0.0;
  auto res = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the exponent's sign.
    const std::string text(s, start, i - start);
    const auto ePos = text.find_first_of("eE");
    const bool tiny = ePos != std::string::npos && ePos + 1 < text.size() && text[ePos + 1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  pos = i;
  return true;
}

constexpr double kTargetLowestFrequency = 20.0;  // the grid's first point

}  // namespace

CurveReadResult ParseCurveText(const std::string& text, bool isTarget) {
  CurveReadResult result;
  CurveFileData& d = result.data;
  std::vector<bool> raised;
  std::size_t pos = 0;
  // Pairs as "%lf,%lf" reads them, until a read yields fewer than two numbers.
  for (;;) {
    double f = 0.0, level = 0.0;
    if (!ScanReal(text, pos, f)) break;
    if (pos >= text.size() || text[pos] != ',') break;
    ++pos;
    if (!ScanReal(text, pos, level)) break;
    if (d.count() == kMaxFilePoints) {
      result.error = CurveFileError::TooManyPoints;
      return result;
    }
    const int index = d.count();
    if (!std::isfinite(f) || (!isTarget && !(f > 0))) {
      result.error = CurveFileError::BadFrequency;
      result.errorPoint = index;
      return result;
    }
    if (!std::isfinite(level) || std::fabs(level) > kMaxLevelDb) {
      result.error = CurveFileError::BadLevel;
      result.errorPoint = index;
      return result;
    }
    bool wasRaised = false;
    if (isTarget && f < kTargetLowestFrequency) {
      f = kTargetLowestFrequency;
      wasRaised = true;
    }
    // Two neighbours whose log frequencies coincide would divide by zero in
    // the interpolation. Points raised to 20 Hz are the exception: the
    // resampler skips the empty intervals between them.
    if (index > 0 && !wasRaised && !raised.back() &&
        std::log10(f) == std::log10(d.frequency.back())) {
      result.error = CurveFileError::DuplicateFrequency;
      result.errorPoint = index;
      return result;
    }
    d.frequency.push_back(f);
    d.level.push_back(level);
    raised.push_back(wasRaised);
  }
  const int n = d.count();
  if (n < 2) {
    result.error = CurveFileError::TooFewPoints;
    return result;
  }
  // The high-end extension runs through the last two points.
  if (std::log10(d.frequency[static_cast<std::size_t>(n - 1)]) ==
      std::log10(d.frequency[static_cast<std::size_t>(n - 2)])) {
    result.error = CurveFileError::TooFewDistinctFrequencies;
    result.errorPoint = n - 1;
  }
  return result;
}

CurveReadResult ReadCurveFile(const std::string& path, bool isTarget) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    CurveReadResult r;
    r.error = CurveFileError::OpenFailed;
    return r;
  }
  // A full file of 22050 points takes well under a megabyte; reading stops
  // at the first non-pair anyway, so a huge file is read only as far as a
  // generous limit.
  constexpr std::size_t kMaxBytes = 64u << 20;
  std::string text;
  char buf[1 << 16];
  while (text.size() < kMaxBytes && in.read(buf, sizeof buf).gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) {
    CurveReadResult r;
    r.error = CurveFileError::OpenFailed;
    return r;
  }
  return ParseCurveText(text, isTarget);
}

std::string CurveFileErrorText(const CurveReadResult& result) {
  const std::string point = "point " + std::to_string(result.errorPoint + 1);
  switch (result.error) {
    case CurveFileError::None: return "";
    case CurveFileError::OpenFailed: return "Open Failed";
    case CurveFileError::TooFewPoints: return "has fewer than two points";
    case CurveFileError::TooManyPoints:
      return "has more than " + std::to_string(kMaxFilePoints) + " points";
    case CurveFileError::BadFrequency: return point + ": frequency is not a number above 0 Hz";
    case CurveFileError::BadLevel: return point + ": level is not a number within -1000..1000 dB";
    case CurveFileError::DuplicateFrequency: return point + ": same frequency as the point before";
    case CurveFileError::TooFewDistinctFrequencies:
      return "has fewer than two different frequencies at its end from 20 Hz up";
  }
  return "";
}

void NormaliseCurve(CurveFileData& data) {
  double reference = 0;
  for (int k = 0; k < data.count(); ++k)
    if (data.frequency[static_cast<std::size_t>(k)] - 1000 < 1) reference = data.level[static_cast<std::size_t>(k)];
  for (double& l : data.level) l = l - reference;
}

void ResampleCurve(const FrequencyGrid& grid, const CurveFileData& data, std::vector<double>& Y) {
  const int n = data.count();
  if (n < 2) return;  // refused by the reader
  std::vector<double> lf(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) lf[static_cast<std::size_t>(k)] = std::log10(data.frequency[static_cast<std::size_t>(k)]);
  auto f = [&](int k) { return data.frequency[static_cast<std::size_t>(k)]; };
  auto L = [&](int k) { return data.level[static_cast<std::size_t>(k)]; };
  auto LF = [&](int k) { return lf[static_cast<std::size_t>(k)]; };
  auto g = [&](int j) { return grid[j]; };

  // Low-end anchor: mean log frequency and mean level of the points below 100 Hz.
  int m = 0;
  while (m < n && f(m) < 100) ++m;
  double Lm = 0, Vm = 0;
  if (m > 0) {
    double sumLog = 0, sumLevel = 0;
    for (int k = 0; k < m; ++k) {
      sumLog += LF(k);
      sumLevel += L(k);
    }
    Lm = sumLog / m;
    Vm = sumLevel / m;
  }
  // With one point below 100 Hz the anchor is that very point and the line
  // through it is undefined: take the line through the first two points, as
  // when no point lies below 100 Hz.
  if (m == 0 || LF(0) - Lm == 0) {
    Lm = LF(1);
    Vm = L(1);
  }

  int j = 0;
  if (f(0) > g(0)) {
    for (; j < grid.gridCount && g(j) <= f(0); ++j)
      Y[static_cast<std::size_t>(j)] = Vm + (std::log10(g(j)) - Lm) * (L(0) - Vm) / (LF(0) - Lm);
  }
  for (; j < grid.gridCount; ++j) {
    const double gj = g(j);
    int found = -1;
    for (int k = 0; k <= n - 2; ++k) {
      // Points raised to 20 Hz leave empty intervals: skip them.
      if (f(k) <= gj && gj <= f(k + 1) && LF(k) != LF(k + 1)) {
        found = k;
        break;
      }
    }
    double y;
    if (found >= 0) {
      const int k = found;
      y = L(k) + (L(k + 1) - L(k)) * (std::log10(gj) - LF(k)) / (LF(k + 1) - LF(k));
    } else {
      y = L(n - 2) + (L(n - 1) - L(n - 2)) * (std::log10(gj) - LF(n - 2)) / (LF(n - 1) - LF(n - 2));
    }
    Y[static_cast<std::size_t>(j)] = y;
  }
}

std::string DisplayNameFromPath(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// ---------------------------------------------------------------------------

bool EqModel::LoadTargetCurve(const std::string& path) {
  targetPath = path;
  const std::string name = DisplayNameFromPath(path);
  CurveReadResult r = ReadCurveFile(path, true);
  if (r.error == CurveFileError::OpenFailed) {
    statusText = "Target File:" + name + " Open Failed  !!! \n";
    return false;
  }
  if (r.error != CurveFileError::None) {
    statusText = "Target File:" + name + " " + CurveFileErrorText(r) + "  !!! \n";
    return false;
  }
  lastFilePointCount = r.data.count();
  NormaliseCurve(r.data);
  plotReference = 0;
  plotMax = 20;
  plotMin = -20;
  ResampleCurve(grid, r.data, targetCurve);

  const int count = grid.gridCount;
  for (int i = 0; i < count; ++i) residualCurve[static_cast<std::size_t>(i)] = targetCurve[static_cast<std::size_t>(i)];
  ResetAutoFilters();
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    double r0 = residualCurve[k];
    for (int n = 0; n < kSectionCount; ++n) r0 -= bank[n].filterResponse[k];
    r0 -= sourceCurve[k];
    residualCurve[k] = r0;
    plottedResidual[k] = r0;
  }
  targetLoaded = true;
  // A load that worked leaves no earlier failure on the status line.
  statusText.clear();
  // The fitted sections are gone: the next start fits them again.
  autoTuneIndex = 0;
  fitDisplay.progress = 0;
  redrawPending = true;
  return true;
}

bool EqModel::LoadSourceCurve(const std::string& path) {
  sourcePath = path;
  const std::string name = DisplayNameFromPath(path);
  CurveReadResult r = ReadCurveFile(path, false);
  if (r.error == CurveFileError::OpenFailed) {
    statusText = "Mic File:" + name + " Load Failed  !!! \n";
    return false;
  }
  if (r.error != CurveFileError::None) {
    statusText = "Mic File:" + name + " " + CurveFileErrorText(r) + "  !!! \n";
    return false;
  }
  lastFilePointCount = r.data.count();
  sourcePointCount = r.data.count();
  NormaliseCurve(r.data);
  ResampleCurve(grid, r.data, sourceCurve);
  for (int i = 0; i < grid.gridCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    residualCurve[k] = targetCurve[k] - sourceCurve[k];
    plottedResidual[k] = residualCurve[k];
  }
  statusText.clear();
  redrawPending = true;
  return true;
}

}  // namespace eqcore
