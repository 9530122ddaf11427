/*
 * Saves and loads a project as plain text, one value per line, and edits the group slots it
 * carries. FormatProject writes the paths, manual rows, flags, group slots, curves, every
 * section's response, coefficients and parameters, and the plot limits in one fixed order.
 * ParseProject reads them back in that same order through Reader, which tracks line numbers for
 * its messages. It checks counts and levels, and refuses a project whose sections the design
 * cannot make. ApplyProject then puts parsed data into a model working on copies, so a load either
 * takes effect as a whole or not at all.
 */
#include "eqtool/eqcore/projectfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/frequencygrid.h"
#include "eqtool/eqcore/eqformat.h"

namespace eqcore {

// Fixed notation with six decimals. The largest finite double needs 309 digits before the point,
// so 400 chars hold any finite value with its sign, point and decimals.
std::string FixedSix(double value) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  return std::string(buf, res.ptr);
}

namespace {

// --- writing -----------------------------------------------------------------

class Writer {
 public:
  // Once any Real value is not finite, finite_ stays false, and FormatProject then refuses the
  // whole text.
  void Real(double v) {
    if (!std::isfinite(v)) finite_ = false;
    out_ += FixedSix(v);
    out_ += '\n';
  }
  void Whole(long long v) {
    out_ += std::to_string(v);
    out_ += '\n';
  }
  void Text(const std::string& s) {
    out_ += s;
    out_ += '\n';
  }
  // A path is its byte length on one line and its bytes on the next; an empty path gives "0" and
  // an empty line.
  void Path(const std::string& p) {
    Whole(static_cast<long long>(p.size()));
    Text(p);
  }
  bool finite() const { return finite_; }
  std::string& text() { return out_; }

 private:
  std::string out_;
  bool finite_ = true;
};

// --- reading -----------------------------------------------------------------

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

// Reads the project text token by token and counts lines, so that the first error can name the
// line it stands on.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // The next blank-delimited token; empty at the end of the text.
  std::string_view Token() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) Advance();
    // The line is taken after the leading blanks are skipped, so it is the line where the token
    // starts.
    tokenLine_ = line_;
    const std::size_t start = pos_;
    while (pos_ < s_.size() && !IsSpace(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // Accepts any finite number, reading a single decimal comma as a point; inf and nan are refused.
  bool Real(double& v, const char* what) {
    const std::string_view t = Token();
    if (t.empty()) return Fail(std::string("the file ends before ") + what);
    if (!TryParseNumber(PointForComma(t), v) || !std::isfinite(v))
      return Fail(std::string(what) + " is not a number: \"" + Clip(t) + "\"");
    return true;
  }

  bool Whole(long long& v, long long lo, long long hi, const char* what) {
    const std::string_view t = Token();
    if (t.empty()) return Fail(std::string("the file ends before ") + what);
    std::string_view body = t;
    if (body[0] == '+') body.remove_prefix(1);  // from_chars takes "-" but not "+"
    const char* end = body.data() + body.size();
    // A lone "+" or "+-5" is refused here, since after the plus is stripped from_chars would take
    // the minus.
    const auto res = body.empty() || (t[0] == '+' && body[0] == '-')
                         ? std::from_chars_result{body.data(), std::errc::invalid_argument}
                         : std::from_chars(body.data(), end, v);
    // The whole token must be the number: "12abc" stops at the letters and fails.
    if (res.ec != std::errc() || res.ptr != end)
      return Fail(std::string(what) + " is not a whole number: \"" + Clip(t) + "\"");
    if (v < lo || v > hi)
      return Fail(std::string(what) + " " + std::to_string(v) + " lies outside " + std::to_string(lo) + ".." +
                  std::to_string(hi));
    return true;
  }

  bool Int(int& v, int lo, int hi, const char* what) {
    long long w = 0;
    // The range check against int bounds comes before the cast, so the cast keeps the value.
    if (!Whole(w, lo, hi, what)) return false;
    v = static_cast<int>(w);
    return true;
  }

  // Length, line end, that many bytes, line end.
  bool Path(std::string& path, const char* what) {
    int length = 0;
    if (!Int(length, 0, kMaxProjectPath, what)) return false;
    // A zero length reads no path line and leaves the caller's path as it was; the next Token
    // skips the empty line that follows.
    if (length == 0) return true;
    // The bytes start right after the length's line end, which may have a \r before it, so a path
    // may hold blanks.
    if (!LineEnd()) return Fail(std::string("no line end after the length of the ") + what);
    if (s_.size() - pos_ < static_cast<std::size_t>(length))
      return Fail(std::string("the file ends inside the ") + what);
    const std::string_view p = s_.substr(pos_, static_cast<std::size_t>(length));
    // A newline or NUL inside the counted bytes means the stored length runs past the path's own
    // line.
    if (p.find('\n') != std::string_view::npos || p.find('\0') != std::string_view::npos)
      return Fail(std::string("the ") + what + " is shorter than its length");
    pos_ += p.size();
    // Errors from here on name the path's line, not the length's.
    tokenLine_ = line_;
    // e.g. "3" followed by "abc" and a line end reads abc, while "3" followed by "abcd" fails
    // here.
    if (!LineEnd()) return Fail(std::string("the ") + what + " is longer than its length");
    path.assign(p);
    return true;
  }

  // Anything after the last value makes the project invalid.
  bool AtEnd() {
    if (!Token().empty()) return Fail("more values than a project holds");
    return true;
  }

  // The line of the last token read.
  int TokenLine() const { return tokenLine_; }

  // Only the first failure is kept, so a later Fail in the same read does not hide its cause; both
  // return false so that callers can return the result directly.
  bool FailAt(int line, const std::string& why) {
    if (error_.empty()) {
      error_ = why;
      errorLine_ = line;
    }
    return false;
  }

  bool Fail(const std::string& why) {
    if (error_.empty()) {
      error_ = why;
      errorLine_ = tokenLine_;
    }
    return false;
  }
  const std::string& error() const { return error_; }
  int errorLine() const { return errorLine_; }

 private:
  void Advance() {
    // Only skipped blanks pass through here, so only the newlines between tokens are counted;
    // tokens and path bytes never hold one.
    if (s_[pos_] == '\n') ++line_;
    ++pos_;
  }
  bool LineEnd() {
    if (pos_ < s_.size() && s_[pos_] == '\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '\n') {
      Advance();
      return true;
    }
    return false;
  }
  // Messages show at most 40 characters of a bad token.
  static std::string Clip(std::string_view t) { return std::string(t.substr(0, 40)); }
  // A writer that follows a decimal-comma locale writes "1,500000": one
  // comma and no point is read as the decimal point. Anything else is left
  // for the number check to refuse.
  static std::string PointForComma(std::string_view t) {
    std::string out(t);
    const std::size_t comma = out.find(',');
    // e.g. "1,500000" becomes "1.500000", while "1,5,0" and "1.5,0" stay as they are.
    if (comma != std::string::npos && out.find(',', comma + 1) == std::string::npos &&
        out.find('.') == std::string::npos)
      out[comma] = '.';
    return out;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1, tokenLine_ = 1;
  std::string error_;
  int errorLine_ = 0;
};

// Calls f once for each section entry of each slot, slot by slot.
template <typename Slots, typename F>
void EachSlotSection(Slots& slots, F f) {
  for (auto& slot : slots)
    for (auto& v : slot) f(v);
}

// Why a section's parameters lie outside what the design takes; empty when
// they are fine. `which` says the offending value: 0 fc, 1 bw, 2 gain.
// Centre frequencies below 20 Hz are raised to 20 Hz when a project is
// applied, so they are taken as 20 here.
std::string SectionRangeError(double fc, double bw, double gain, const std::vector<std::size_t>& gridEntries,
                              int& which) {
  const double f = fc < 20 ? 20 : fc;
  if (f > kSampleRate / 2) {
    which = 0;
    return "the centre frequency " + FormatNumber(fc) + " Hz lies above " + FormatNumber(kSampleRate / 2) + " Hz";
  }
  if (bw < 0) {
    which = 1;
    return "the bandwidth " + FormatNumber(bw) + " Hz is negative";
  }
  // Bandwidths 0 and kHighShelfBw are markers, not widths, and skip the Q test. The test is
  // written as !(<=) so that an infinite Q from a tiny bandwidth also fails.
  if (bw != 0 && bw != kHighShelfBw && !(f / bw <= kMaxSectionQ)) {
    which = 1;
    return "the bandwidth " + FormatNumber(bw) + " Hz gives a Q above " + FormatNumber(kMaxSectionQ);
  }
  // The section is designed at the raised frequency, as it would be after loading.
  const Biquad q = DesignEqFilter(f, bw, gain);
  for (const auto* c : {&q.numerator, &q.denominator})
    for (double v : *c)
      if (!std::isfinite(v)) {
        which = 2;
        return "the gain " + FormatNumber(gain) + " dB gives a section the design cannot make";
      }
  // Finite coefficients may still give levels that overflow (from some
  // 3100 dB): the fit, the manual EQ and the sums they feed would fill with
  // inf. Checked where their responses are computed: on this project's
  // grid and on the grid the window builds itself.
  if (!SectionLevelsAreFinite(q, gridEntries)) {
    which = 2;
    return "the gain " + FormatNumber(gain) + " dB gives levels beyond what can be computed";
  }
  return {};
}

}  // namespace

// Any failure returns with ok false and no text. The write order below must stay the order
// ParseProject reads.
ProjectWriteResult FormatProject(const EqModel& model, const ProjectGroup& group, const ProjectExtras& extras) {
  ProjectWriteResult out;
  for (const std::string* p : {&model.targetPath, &model.sourcePath}) {
    // Reader::Path counts bytes up to one line end, so a path with a line end, or one over the
    // limit, could not be read back.
    if (p->size() > static_cast<std::size_t>(kMaxProjectPath) || p->find('\n') != std::string::npos) {
      out.error = "the path " + *p + " is longer than 511 bytes or holds a line end";
      return out;
    }
  }
  Writer w;
  w.Path(model.targetPath);
  w.Path(model.sourcePath);
  for (const ManualRow& row : model.manual.rows) {
    double f = 0, q = 0, g = 0;
    // The gain goes into the file as typed; it must read back as one number.
    if (!TryParseNumber(row.frequencyText, f) || !TryParseNumber(row.qText, q) ||
        !TryParseNumber(row.gainText, g) || row.gainText.empty() ||
        row.gainText.find_first_of(" \t\r\n\v\f") != std::string::npos) {
      out.error = "a manual row holds a text that is not a number";
      return out;
    }
    w.Real(f);
    // The bandwidth is written in Hz, computed from the kHz frequency: 1 kHz at Q 2 writes 500. Q
    // 0 and Q 200 write the 0 and kHighShelfBw markers that ApplyManualEq uses.
    w.Real(q == 0 ? 0.0 : q == 200 ? kHighShelfBw : f * 1000 / q);
    w.Text(row.gainText);
  }
  w.Whole(extras.spareFlag);
  w.Whole(model.curvesDrawn ? 1 : 0);
  // Group parameters are written slot by slot, each slot with all its sections; denominators,
  // numerators and coefficient words follow in the same way.
  for (const auto* slots : {&group.groupFc, &group.groupBw, &group.groupGain})
    for (const auto& slot : *slots)
      for (double v : slot) w.Real(v);
  for (const auto* slots : {&group.groupDenominator, &group.groupNumerator})
    for (const auto& slot : *slots)
      for (const auto& sec : slot)
        for (double v : sec) w.Real(v);
  for (const auto& slot : group.groupWords)
    for (const auto& sec : slot)
      for (std::int32_t v : sec) w.Whole(v);
  w.Whole(model.targetLoaded ? 1 : 0);
  // Only the first gridCount points of each curve and response are written, after the count that
  // tells the reader how many to expect.
  const int n = model.grid.gridCount;
  w.Whole(n);
  w.Whole(model.sourcePointCount);
  w.Whole(model.lastFilePointCount);
  for (const std::vector<double>* c : {&model.grid.values, &model.targetCurve, &model.sourceCurve,
                                       &model.residualCurve, &model.plottedResidual, &model.sourcePlusEq,
                                       &model.eqTotal})
    for (int i = 0; i < n; ++i) w.Real((*c)[static_cast<std::size_t>(i)]);
  // Each section's response comes first, then all denominators, all numerators, and the fc, bw and
  // gain lists, each over every section in bank order.
  for (const EqSection& s : model.bank.sections)
    for (int i = 0; i < n; ++i) w.Real(s.filterResponse[static_cast<std::size_t>(i)]);
  for (const EqSection& s : model.bank.sections)
    for (double v : s.filterDenominator) w.Real(v);
  for (const EqSection& s : model.bank.sections)
    for (double v : s.filterNumerator) w.Real(v);
  for (const EqSection& s : model.bank.sections) w.Real(s.filterFc);
  for (const EqSection& s : model.bank.sections) w.Real(s.filterBw);
  for (const EqSection& s : model.bank.sections) w.Real(s.filterGain);
  w.Real(model.plotMax);
  w.Real(model.plotMin);
  w.Real(model.plotReference);
  // The check is made once, at the end: a non-finite value anywhere loses the whole text.
  if (!w.finite()) {
    out.error = "the project holds a value that is not a finite number";
    return out;
  }
  out.ok = true;
  out.text = std::move(w.text());
  return out;
}

// Reads in the order FormatProject writes. Every failure ends the parse through done, which copies
// the first error and its line.
ProjectReadResult ParseProject(const std::string& text) {
  ProjectReadResult out;
  ProjectData& d = out.data;
  Reader r(text);
  auto done = [&](bool ok) {
    out.ok = ok;
    if (!ok) {
      out.error = r.error();
      out.errorLine = r.errorLine();
    }
    return out;
  };
  if (!r.Path(d.targetPath, "target path") || !r.Path(d.sourcePath, "source path")) return done(false);
  // Each row carries its frequency, its bandwidth in Hz and its gain as plain numbers.
  for (auto& row : d.rows) {
    if (!r.Real(row.frequency, "a row's frequency") || !r.Real(row.bandwidth, "a row's bandwidth") ||
        !r.Real(row.gain, "a row's gain"))
      return done(false);
  }
  int curvesDrawn = 0, targetLoaded = 0;
  // Flags take any int, and any nonzero value counts as set.
  if (!r.Int(d.extras.spareFlag, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "the spare flag") ||
      !r.Int(curvesDrawn, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "the drawn flag"))
    return done(false);
  d.curvesDrawn = curvesDrawn != 0;
  bool ok = true;
  // Once a read fails, ok stays false and the remaining reads in these loops are skipped, so the
  // first error is the one reported.
  auto real = [&](double& v) { ok = ok && r.Real(v, "a group value"); };
  // Where each section parameter stood, for the range check after reading.
  using Lines = std::array<std::array<int, kSectionCount>, kGroupSlots>;
  Lines groupLines[3] = {};
  ProjectGroup::Slots<double>* groupParams[3] = {&d.group.groupFc, &d.group.groupBw, &d.group.groupGain};
  for (int p = 0; p < 3; ++p)
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(kGroupSlots); ++slot)
      for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
        real((*groupParams[p])[slot][i]);
        // The line of each group parameter is kept, so a range error found later points at that
        // value's own line.
        groupLines[p][slot][i] = r.TokenLine();
      }
  auto coeffs = [&](std::array<double, 3>& c) {
    for (double& v : c) real(v);
  };
  EachSlotSection(d.group.groupDenominator, coeffs);
  EachSlotSection(d.group.groupNumerator, coeffs);
  EachSlotSection(d.group.groupWords, [&](std::array<std::int32_t, kWordsPerSection>& words) {
    for (std::int32_t& w : words) {
      long long v = 0;
      ok = ok && r.Whole(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                         "a coefficient word");
      w = static_cast<std::int32_t>(v);
    }
  });
  if (!ok) return done(false);
  if (!r.Int(targetLoaded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "the target flag") ||
      !r.Int(d.gridCount, 0, kArraySize, "the grid count") ||
      !r.Int(d.sourcePointCount, 0, kMaxFilePoints, "the source point count") ||
      !r.Int(d.lastFilePointCount, 0, kMaxFilePoints, "the file point count"))
    return done(false);
  d.targetLoaded = targetLoaded != 0;
  // The grid count sets how many values each curve and response holds below; a count of 0 gives
  // empty curves.
  const auto n = static_cast<std::size_t>(d.gridCount);
  // Levels in dB, within what the fit and the graphs take: a level far
  // beyond would let the sums made of it (the residual, the EQ total, the
  // fit's cost) overflow, and the project could no longer be saved.
  auto level = [&](double& v, const std::string& what, double limit) {
    if (!r.Real(v, what.c_str())) return false;
    if (std::fabs(v) > limit)
      return r.Fail(what + " " + FormatNumber(v) + " dB lies beyond " + FormatNumber(limit) + " dB");
    return true;
  };
  static const char* const kCurveNames[] = {"the frequency grid", "the target curve", "the source curve",
                                            "the residual curve", "the plotted residual", "the source plus EQ",
                                            "the EQ total"};
  // Curve indices follow the write order: 0 grid, 1 target, 2 source, then 3..6 residual, plotted
  // residual, source plus EQ and EQ total.
  for (std::size_t c = 0; c < d.curves.size(); ++c) {
    d.curves[c].resize(n);
    for (double& v : d.curves[c]) {
      // The grid holds frequencies, not levels.
      // The target and the source stand as read; the others are their sums.
      if (c == 0 ? !r.Real(v, "a curve value")
                 : !level(v, std::string("a value of ") + kCurveNames[c],
                          c <= 2 ? kMaxProjectLevelDb : kMaxProjectSumDb))
        return done(false);
    }
  }
  // Each response holds gridCount levels, each within kMaxProjectLevelDb.
  for (std::size_t s = 0; s < d.responses.size(); ++s) {
    d.responses[s].resize(n);
    for (double& v : d.responses[s])
      if (!level(v, "a response value of section " + std::to_string(s), kMaxProjectLevelDb)) return done(false);
  }
  // Coefficients only need to be finite.
  for (auto* cs : {&d.denominator, &d.numerator})
    for (auto& c : *cs)
      for (double& v : c)
        if (!r.Real(v, "a section coefficient")) return done(false);
  std::array<int, kSectionCount> sectionLines[3] = {};
  std::array<double, kSectionCount>* sectionParams[3] = {&d.fc, &d.bw, &d.gain};
  for (int p = 0; p < 3; ++p)
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
      if (!r.Real((*sectionParams[p])[i], "a section parameter")) return done(false);
      sectionLines[p][i] = r.TokenLine();
    }
  // AtEnd makes trailing values an error rather than ignoring them.
  if (!r.Real(d.plotMax, "the plot maximum") || !r.Real(d.plotMin, "the plot minimum") ||
      !r.Real(d.plotReference, "the plot reference") || !r.AtEnd())
    return done(false);

  // Every section parameter within what the design takes, before anything
  // is applied: a value beyond it would stop the load half-way.
  std::vector<std::size_t> gridEntries;
  // Table entries from this project's grid and from the window's own grid, sorted and deduplicated
  // so that each entry is checked once per section.
  for (const double f : d.curves[0]) gridEntries.push_back(TrigTableEntry(f));
  for (const double f : freqgrid::Build()) gridEntries.push_back(TrigTableEntry(f));
  std::sort(gridEntries.begin(), gridEntries.end());
  gridEntries.erase(std::unique(gridEntries.begin(), gridEntries.end()), gridEntries.end());
  // Group slots are checked before the bank. The first bad section ends the parse, with the line
  // of whichever value SectionRangeError named through which.
  for (std::size_t slot = 0; slot < static_cast<std::size_t>(kGroupSlots); ++slot)
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
      int which = 0;
      const std::string why = SectionRangeError(d.group.groupFc[slot][i], d.group.groupBw[slot][i],
                                                d.group.groupGain[slot][i], gridEntries, which);
      if (!why.empty()) {
        r.FailAt(groupLines[which][slot][i],
                 "group slot " + std::to_string(slot) + " section " + std::to_string(i) + ": " + why);
        return done(false);
      }
    }
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
    int which = 0;
    const std::string why = SectionRangeError(d.fc[i], d.bw[i], d.gain[i], gridEntries, which);
    if (!why.empty()) {
      r.FailAt(sectionLines[which][i], "section " + std::to_string(i) + ": " + why);
      return done(false);
    }
  }
  return done(true);
}

void ApplyProject(const ProjectData& d, EqModel& model, ProjectGroup& groupOut, ProjectExtras& extrasOut) {
  // Built on copies and put in place only at the end: a project that fails
  // half-way leaves everything as it was.
  EqModel m = model;
  ProjectGroup group = groupOut;
  ProjectExtras extras = extrasOut;
  // An empty path in the file keeps the model's current path.
  if (!d.targetPath.empty()) m.targetPath = d.targetPath;
  if (!d.sourcePath.empty()) m.sourcePath = d.sourcePath;
  for (int r = 0; r < kManualRows; ++r) {
    const ProjectData::Row& row = d.rows[static_cast<std::size_t>(r)];
    ManualRow& edit = m.manual.rows[static_cast<std::size_t>(r)];
    edit.frequencyText = FormatNumber(row.frequency);
    double q = 0;
    if (row.bandwidth == kHighShelfBw)
      q = 200;
    else if (row.bandwidth != 0)
      q = std::floor(row.frequency * 1000 / row.bandwidth * 100 + 0.5) * 0.01;
    edit.qText = FormatNumber(q);
    edit.gainText = FormatNumber(row.gain);
  }
  extras = d.extras;
  m.curvesDrawn = d.curvesDrawn;
  group = d.group;
  m.targetLoaded = d.targetLoaded;
  m.grid.gridCount = d.gridCount;
  m.sourcePointCount = d.sourcePointCount;
  m.lastFilePointCount = d.lastFilePointCount;
  std::vector<double>* curves[] = {&m.grid.values, &m.targetCurve,     &m.sourceCurve, &m.residualCurve,
                                   &m.plottedResidual, &m.sourcePlusEq, &m.eqTotal};
  // Each curve is zeroed over its whole length before the gridCount values are copied, so no point
  // past the count keeps an old value; the responses below are handled the same way.
  for (std::size_t c = 0; c < d.curves.size(); ++c) {
    std::fill(curves[c]->begin(), curves[c]->end(), 0.0);
    std::copy(d.curves[c].begin(), d.curves[c].end(), curves[c]->begin());
  }
  for (int s = 0; s < kSectionCount; ++s) {
    EqSection& sec = m.bank[s];
    const auto i = static_cast<std::size_t>(s);
    std::fill(sec.filterResponse.begin(), sec.filterResponse.end(), 0.0);
    std::copy(d.responses[i].begin(), d.responses[i].end(), sec.filterResponse.begin());
    // Coefficients are taken as stored, not redesigned from fc, bw and gain.
    sec.filterDenominator = d.denominator[i];
    sec.filterNumerator = d.numerator[i];
    sec.filterFc = d.fc[i];
    sec.filterBw = d.bw[i];
    sec.filterGain = d.gain[i];
  }
  m.plotMax = d.plotMax;
  m.plotMin = d.plotMin;
  m.plotReference = d.plotReference;

  m.manual.selectedRow = 0;
  // Frequencies below 20 Hz are raised to 20 Hz, the value SectionRangeError checked them at.
  for (int s = 0; s < kSectionCount; ++s)
    if (m.bank[s].filterFc < 20) m.bank[s].filterFc = 20;
  // The lower graph draws each section's own curve, from its coefficients.
  for (int s = 0; s < kSectionCount; ++s) {
    Biquad q;
    q.numerator = m.bank[s].filterNumerator;
    q.denominator = m.bank[s].filterDenominator;
    EqModel::ComputeDisplayCurve(q, m.bank[s].filterFc, m.bank[s].displayCurve);
  }
  // Row texts are rebuilt from the manual sections: fc is snapped to the grid and written in kHz,
  // and Q is fc/bw with the 0 and 200 markers, e.g. 1000 Hz with 250 Hz gives 4.
  for (int r = 1; r <= kManualRows; ++r) {
    const EqSection& sec = m.bank[kFirstManualSection - 1 + r];
    ManualRow& edit = m.manual.rows[static_cast<std::size_t>(r - 1)];
    edit.frequencyText = FormatNumber(m.grid[m.NearestGridIndex(sec.filterFc)] * 0.001);
    const double q = sec.filterBw == 0 ? 0 : sec.filterBw == kHighShelfBw ? 200 : sec.filterFc / sec.filterBw;
    edit.qText = FormatNumber(q);
    edit.gainText = FormatNumber(sec.filterGain);
  }
  // Selecting row 1 moves the bars to its values, and each bar that changes rewrites row 1 and
  // applies the EQ. The three moves after it act only where they land on a position other than the
  // one SelectRow left.
  m.SelectRow(1);
  const EqSection& first = m.bank[kFirstManualSection];
  m.SetFcBar(m.NearestGridIndex(std::floor(first.filterFc)));
  m.SetBwBar(first.filterBw == 0              ? 0
             : first.filterBw == kHighShelfBw ? kBwBarMax
                                              : static_cast<int>(std::trunc(first.filterFc / first.filterBw * 100)));
  m.SetGainBar(static_cast<int>(std::trunc(first.filterGain * 100)));
  m.manual.selectedRow = 1;
  // The final apply recomputes the manual sections' responses, the EQ total and both residual
  // curves from the rows, replacing the residual read from the file.
  m.ApplyManualEq();
  m.redrawPending = true;
  // The model, the group and the extras are replaced only here.
  model = std::move(m);
  groupOut = group;
  extrasOut = extras;
}

// Copies the parsed bank's fc, bw and gain into one slot and redesigns its coefficients. The
// slot's coefficient words are left as they were, and a slot outside 0..kGroupSlots-1 is ignored.
void SetGroupSlot(ProjectGroup& group, int slot, const ProjectData& data) {
  if (slot < 0 || slot >= kGroupSlots) return;
  const auto s = static_cast<std::size_t>(slot);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i) {
    group.groupFc[s][i] = data.fc[i];
    group.groupBw[s][i] = data.bw[i];
    group.groupGain[s][i] = data.gain[i];
    const Biquad q = DesignEqFilter(data.fc[i], data.bw[i], data.gain[i]);
    group.groupNumerator[s][i] = q.numerator;
    group.groupDenominator[s][i] = q.denominator;
  }
}

// Zeroes every array of the slot, coefficient words included.
void ClearGroupSlot(ProjectGroup& group, int slot) {
  if (slot < 0 || slot >= kGroupSlots) return;
  const auto s = static_cast<std::size_t>(slot);
  group.groupFc[s] = {};
  group.groupBw[s] = {};
  group.groupGain[s] = {};
  group.groupNumerator[s] = {};
  group.groupDenominator[s] = {};
  group.groupWords[s] = {};
}

// A slot counts as holding a project when any section's fc, bw or gain is nonzero; coefficients
// and words are not looked at.
bool GroupSlotHoldsProject(const ProjectGroup& group, int slot) {
  if (slot < 0 || slot >= kGroupSlots) return false;
  const auto s = static_cast<std::size_t>(slot);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSectionCount); ++i)
    if (group.groupFc[s][i] != 0 || group.groupBw[s][i] != 0 || group.groupGain[s][i] != 0) return true;
  return false;
}

}  // namespace eqcore
