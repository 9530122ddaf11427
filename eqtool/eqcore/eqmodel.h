// Numeric core of Lumorin: frequency grid, equaliser sections, response
// curves, manual rows, Preset EQ and Reset. Plain C++, no Qt: the window
// (Unit1) owns one EqModel and shows what it holds.
//
// Conventions:
// - Every grid-sized array holds kArraySize doubles, of which the first
//   grid.gridCount (660 after BuildFrequencyGrid) are used.
// - Arithmetic is double precision, formulas are evaluated left to right as
//   written and sums run in index order: the fit's choices depend on the last
//   bit of a double.
// - Texts meant for the status bar are stored in EqModel::statusText; they keep
//   their trailing line feed where the literal has one.
// - Numbers meant for an edit are formatted with FormatNumber (eqformat.h).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace eqcore {

inline constexpr int kArraySize = 22050;      // capacity of every grid-sized array
inline constexpr int kGridPoints = 660;       // points of the frequency grid
inline constexpr int kSectionCount = 32;      // sections of the equaliser bank
inline constexpr int kFittedSections = 26;    // sections 0..25 are fitted
inline constexpr int kFirstManualSection = 26;  // rows 1..6 are sections 26..31
inline constexpr int kManualRows = 6;
inline constexpr int kDisplayPoints = 301;    // points of a section's display curve
inline constexpr int kMaxFilePoints = 22050;  // points a curve file may hold
inline constexpr double kSampleRate = 44100.0;
inline constexpr double kHighShelfBw = 22050.0;  // bandwidth that selects a high shelf

// Raised when a manual row's text is not a number (the class library's
// conversion error). The operation that was converting stops there; the
// window shows what() in an error box.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Frequency grid and trigonometric table

struct FrequencyGrid {
  std::vector<double> values = std::vector<double>(kArraySize, 0.0);
  int gridCount = 0;  // 0 until built; 660 after Build()

  // Fills the 660 whole-hertz values 20..22000 (81 linear points, then seven
  // logarithmic segments) and sets gridCount = 660.
  void Build();
  double operator[](int i) const { return values[static_cast<std::size_t>(i)]; }

  // Index 0..659 of the grid point nearest to x; on a tie the lower index.
  // Always searches all 660 points (the grid must have been built).
  int NearestGridIndex(double x) const;
};

// cos(2*pi*f/44100) and sin(2*pi*f/44100) for the whole frequencies f = 0..22049.
struct TrigTable {
  std::vector<double> cosTable;
  std::vector<double> sinTable;
  void Fill();
  bool filled() const { return !cosTable.empty(); }
};

// ---------------------------------------------------------------------------
// Section design

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
struct Biquad {
  std::array<double, 3> numerator{1.0, 0.0, 0.0};    // b0, b1, b2
  std::array<double, 3> denominator{1.0, 0.0, 0.0};  // 1, a1, a2
};

// Designs one section at 44 100 Hz. bw == 0: low shelf; bw == 22050: high
// shelf; otherwise peaking with Q = fc / bw. gain == 0: pass-through (1,0,0)/(1,0,0).
Biquad DesignEqFilter(double fc, double bw, double gain);

// Level in dB of a section at the point (c, s) = (cos w, sin w) of the unit circle.
double SectionLevelDb(const Biquad& q, double c, double s);
// |H|^2 there, of which SectionLevelDb is 10 log10: the level is a finite
// number exactly when this is above 0 and finite.
double SectionPowerRatio(const Biquad& q, double c, double s);
// The TrigTable entry a grid frequency takes its level from: its whole
// hertz, kept inside the table (a grid read from a project could hold
// anything).
std::size_t TrigTableEntry(double frequency);
// Whether the section's level is a finite number at each of the given
// TrigTable entries, as ComputeFilterResponse evaluates it. A gain of some
// 3100 dB overflows there though its coefficients are finite numbers.
bool SectionLevelsAreFinite(const Biquad& q, const std::vector<std::size_t>& entries);

struct DisplayPoint {
  double frequency = 0.0;  // Hz
  double level = 0.0;      // dB
};

struct EqSection {
  double filterFc = 20.0;   // centre frequency, Hz
  double filterBw = 0.0;    // bandwidth, Hz (0 low shelf, 22050 high shelf)
  double filterGain = 0.0;  // dB; 0 makes the section flat
  std::array<double, 3> filterNumerator{0.0, 0.0, 0.0};
  std::array<double, 3> filterDenominator{0.0, 0.0, 0.0};
  std::vector<double> filterResponse = std::vector<double>(kArraySize, 0.0);  // dB per grid point
  std::array<DisplayPoint, kDisplayPoints> displayCurve{};  // for the lower graph
};

struct EqFilterBank {
  std::array<EqSection, kSectionCount> sections;
  EqSection& operator[](int n) { return sections[static_cast<std::size_t>(n)]; }
  const EqSection& operator[](int n) const { return sections[static_cast<std::size_t>(n)]; }
};

// ---------------------------------------------------------------------------
// Curve files ("%lf,%lf" lines of frequency in Hz and level in dB)

struct CurveFileData {
  std::vector<double> frequency;
  std::vector<double> level;
  int count() const { return static_cast<int>(frequency.size()); }
};

enum class CurveFileError {
  None,
  OpenFailed,      // file cannot be opened
  TooFewPoints,    // fewer than two points read
  TooManyPoints,   // more than kMaxFilePoints
  BadFrequency,    // a frequency <= 0 (source) or not finite
  BadLevel,        // a level not finite or beyond +-kMaxLevelDb
  DuplicateFrequency,  // two neighbouring points at the same frequency
  TooFewDistinctFrequencies,  // target: fewer than two different frequencies once raised to 20 Hz
};


inline constexpr double kMaxLevelDb = 1000.0;

struct CurveReadResult {
  CurveFileError error = CurveFileError::None;
  int errorPoint = -1;  // 0-based index of the offending point, -1 if none
  CurveFileData data;   // the points read (frequencies below 20 Hz raised for a target)
};

// Reason for an error, as it follows the file name in the status text,
// e.g. "has fewer than two points".
std::string CurveFileErrorText(const CurveReadResult& result);

// Reads and checks a curve file. isTarget raises frequencies below 20 Hz to
// 20 Hz while reading. Reading stops silently at the first place that is not
// a number pair; the points read so far are checked and used.
CurveReadResult ReadCurveFile(const std::string& path, bool isTarget);
// Same on text already in memory (tests).
CurveReadResult ParseCurveText(const std::string& text, bool isTarget);

// Subtracts the reference level (last point below 1001 Hz, else 0) from every level.
void NormaliseCurve(CurveFileData& data);

// Resamples a checked curve onto the grid: log-frequency interpolation,
// straight-line extensions at both ends. out must hold kArraySize values.
void ResampleCurve(const FrequencyGrid& grid, const CurveFileData& data, std::vector<double>& out);

// Text of the name edit for a path: after the last '\' or '/', up to the last dot.
std::string DisplayNameFromPath(const std::string& path);

// ---------------------------------------------------------------------------
// Manual rows (sections 26..31) and the three track bars

struct ManualRow {
  std::string frequencyText = "0";  // kHz
  std::string qText = "0";
  std::string gainText = "0";      // dB
};

inline constexpr int kFcBarMax = 659;
inline constexpr int kBwBarMax = 20000;
inline constexpr int kGainBarMin = -2000;
inline constexpr int kGainBarMax = 2000;

struct ManualEqState {
  std::array<ManualRow, kManualRows> rows;  // rows[0] is row 1
  int selectedRow = 1;                      // 1..6, 0 = none selected
  int fcBar = 0;                            // grid index 0..659
  int bwBar = 0;                            // 0..20000 (Q x 100)
  int gainBar = 0;                          // -2000..2000 (dB x 100)
  bool barsBusy = false;
  bool barsEnabled = true;     // the three bars
  bool selectorsEnabled = true;  // the six row selectors
};

// ---------------------------------------------------------------------------
// What the window shows of the fit (read-only edits, progress bar, caption)

enum class FitSpeed { Normal = 0, Fast = 1 };

struct FitDisplay {
  std::string sectionNumberText = "0";  // Edit5: 1-based number of the section being fitted
  std::string fcText = "0";             // Edit2: centre frequency, kHz
  std::string qText = "0";              // Edit3: Q (two decimals)
  std::string gainText = "0";           // Edit4: gain, dB (two decimals)
  int progress = 0;                     // ProgressBar1, 0..100
  std::string doneLabel;                // Label1: "" while running, "Done" at the end
  // The hidden trial edits (Edit38..Edit40): the last trial's values.
  double trialFc = 0.0, trialBw = 0.0, trialGain = 0.0;
};

// ---------------------------------------------------------------------------
// The model

class EqModel {
 public:
  // Program-start state: all curves zero, filterFc = 20, filterBw = filterGain = 0,
  // grid not built, trigonometric table filled.
  EqModel();

  // --- data (names as the window and the project files use them) ---------
  FrequencyGrid grid;
  TrigTable trig;
  EqFilterBank bank;
  std::vector<double> targetCurve = std::vector<double>(kArraySize, 0.0);
  std::vector<double> sourceCurve = std::vector<double>(kArraySize, 0.0);
  std::vector<double> eqTotal = std::vector<double>(kArraySize, 0.0);
  std::vector<double> residualCurve = std::vector<double>(kArraySize, 0.0);
  std::vector<double> plottedResidual = std::vector<double>(kArraySize, 0.0);
  std::vector<double> sourcePlusEq = std::vector<double>(kArraySize, 0.0);

  double plotMax = 20.0, plotMin = -20.0, plotReference = 0.0;
  bool redrawPending = false;  // set by every change of a curve; the 2 s timer redraws and clears it
  bool curvesDrawn = false;    // set by the painter; cleared by the curve-file commands

  bool targetLoaded = false;
  std::string targetPath, sourcePath;  // full paths last chosen (any length)
  int lastFilePointCount = 0;          // points of the last curve file read
  int sourcePointCount = 0;            // points of the last source file read

  int autoTuneIndex = 0;  // next section to fit, 0..26 (26 = complete)
  FitSpeed fitSpeed = FitSpeed::Normal;
  FitDisplay fitDisplay;

  ManualEqState manual;

  std::string statusText;  // the status bar's simple text

  // Counts ApplyManualEq runs: the manual EQ redraws at once, so the window
  // redraws whenever this changed during an operation.
  std::uint64_t manualApplyCount = 0;

  // --- grid and sections ---------------------------------------------------
  // Builds the grid, resets the plot scale to 20/-20/0, zeroes targetCurve,
  // and sets the frequency bar's range (0..659, fixed here).
  void BuildFrequencyGrid();
  int NearestGridIndex(double x) const { return grid.NearestGridIndex(x); }
  // Designs section n, stores its coefficients, grid response and display
  // curve. Does not store fc/bw/gain into the bank.
  void ComputeFilterResponse(int n, double fc, double bw, double gain);
  // Display curve of a section (301 points, trigonometry computed directly).
  static void ComputeDisplayCurve(const Biquad& q, double fc,
                                  std::array<DisplayPoint, kDisplayPoints>& out);
  void ResetAllFilters();   // all 32 sections: responses zero, fc 20, bw 0, gain 0; eqTotal, sourcePlusEq zero
  void ResetAutoFilters();  // sections 0..25 only
  void RecomputeEqTotal();  // eqTotal = sum of the 32 responses (section order)
  void ComputeSourcePlusEq();  // sourcePlusEq = sourceCurve + eqTotal (the painter calls it)

  // --- curve files ---------------------------------------------------------
  // "Load Target Mic File" after the dialog: reads path, fills targetCurve,
  // clears sections 0..25, recomputes the residual, sets targetLoaded and
  // redrawPending. Also sets autoTuneIndex = 0 and the progress to 0, so that
  // the next start fits the new target. On failure the curves stay as they
  // were, statusText says why, and false is returned; on success statusText
  // is emptied, so no earlier failure stays. Caller: clear curvesDrawn
  // before, and refuse while a fit runs.
  bool LoadTargetCurve(const std::string& path);
  // "Load Source Mic File" after the dialog (the caller checks targetLoaded
  // first and shows the message box). On failure statusText says why, the
  // curves are unchanged and false is returned (the window empties Edit24);
  // on success statusText is emptied.
  bool LoadSourceCurve(const std::string& path);

  // --- manual rows ---------------------------------------------------------
  // All of these convert row texts and throw ConversionError for a text that
  // is not a number; the state is then as far as the operation got.
  void ClampManualEqEdits();
  void ApplyManualEq();
  void SelectRow(int row);  // RadioButtonNClick, row 1..6
  // Bar moves, by the user or the program. A move to the current position
  // does nothing; otherwise the position is clamped to the bar's range and,
  // unless barsBusy, the value goes into the selected row and ApplyManualEq runs.
  void SetFcBar(int position);
  void SetBwBar(int position);
  void SetGainBar(int position);
  // Enter in a row edit: true when the text was not empty and ApplyManualEq ran.
  bool RowEditEnter(int row, const std::string& currentText);

  // --- commands ------------------------------------------------------------
  void PresetEq();  // Button17Click
  void Reset();     // Button16Click (menu "Reset" follows it with PresetEq)

  // Sum of the responses of sections 26..31 (the "Save Manual EQ" curve).
  std::vector<double> ManualEqCurve() const;
};

// Key filter of the manual row edits: digits, backspace (8), '-', '.' and
// Enter (13) pass; any other key becomes 0.
int FilterNumericKey(int key);

}  // namespace eqcore
