#pragma once
#include "netcontrol/pages/chartimage.h"
#include "netcontrol/pages/spectrumtrace.h"

#include <QObject>
#include <QPolygon>
#include <QString>

#include <functional>

class DetailPageForm;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class QWidget;

// What the two families' spectrum tabs do differently.
struct SpectrumLook {
    bool k26 = true;
    int width = 320;                 // trace and chart width
    QColor frame;                    // fill of the frame behind the chart
    QString placeholder;             // group/channel boxes while the marker moves
    QString clearMHz, clearUv, clearDbm;
    QString openingMHz;              // the marker readout after an opening
    bool markerStepReadsStep = false; // M4b: the marker steps read the step first
    bool stopStartsPoll = false;      // M4b: Stop lets the level poll run at once
    // Shows the placeholder in the family's group and channel boxes.
    std::function<void(const QString &)> showPlaceholder;
};

// The spectrum tab of a detail page: the sweep over the receiver's band, the
// trace, the marker with its readouts, Peak and Next P. The sweep runs inside
// the Run click with the page's level poll stopped and processes pending
// events once per round; Stop, Clear, Peak, the RF monitor's Run and the
// page's close end it through the caption, the Clear flag and the page's
// close count.
class SpectrumTab : public QObject {
    Q_OBJECT
public:
    SpectrumTab(DetailPageForm &form, QWidget *tab, const SpectrumLook &look);

    // --- components (the forms give them their own names) ---------------
    ChartFrame *PaintBox = nullptr;
    ChartImage *Image = nullptr;
    QPushButton *RunButton = nullptr, *PeakButton = nullptr, *ClearButton = nullptr, *NextButton = nullptr,
                *DownButton = nullptr, *UpButton = nullptr;
    QLabel *MarkerMHz = nullptr, *MarkerUv = nullptr, *MarkerDbm = nullptr, *ElapsedLabel = nullptr;
    QRadioButton *SingleButton = nullptr, *ContinuousButton = nullptr, *HaltButton = nullptr;

    // --- state -------------------------------------------------------------
    spectrum::Trace ScanPoints;
    int ScanIndex = 0;
    int MarkerX = 0;
    int PeakLevel = spectrum::NoSignalY;
    int ScanStepKHz = 25;
    long long ElapsedMs = 0;
    // Set by Clear; a running sweep takes it back one step and ends.
    bool ClearPressed = false;
    bool Dragging = false;

    // --- handlers ------------------------------------------------------------
    void RunStopClick();
    void PeakClick();
    void ClearClick();
    void NextPeakClick();
    void MarkerStepClick(bool up);
    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(Qt::MouseButton button, int x, int y);
    void ImageMouseUp(Qt::MouseButton button, int x, int y);
    void ReadScanStep();

    // --- routines -----------------------------------------------------------
    bool Running() const;
    // Ends a running sweep at its next check (the caption shows "Run").
    void StopAtNextCheck();
    void RunSweep();
    void DrawSpectrumTrace();
    void DrawMarker();
    void EraseMarker();
    void ShowMarkerLevel();
    // The opening's part: Clear, the marker drawn, ScanIndex 0, the readout
    // and the caption.
    void ResetForOpening();
    // The frequency step buttons while a sweep runs: the box, the page's
    // frequency text and the user-set mark change, nothing is tuned.
    void StepBoxOnly(bool up, int stepKHz);
    // The squelch row on the spectrum chart only (each round redraws it).
    void DrawSquelchRow();

    // One round's drawing: the entries first .. last changed (`before`
    // holds them as they were), the marker moved from the point `oldMarker`
    // to MarkerX. `full` erases and draws the whole trace; otherwise only
    // the segments whose columns the change touched, which gives the same
    // pixels as long as nothing else drew on the chart since the last round.
    void DrawRound(const std::vector<spectrum::TracePoint> &before, int first, int last,
                   spectrum::TracePoint oldMarker, bool full);

    int PointCount() const;
    const SpectrumLook &Look() const { return m_look; }

private:
    void DrawMarkerShape(QImage &image, int x, int y, const QColor &c);
    void DrawMarkerShape(QPainter &p, int x, int y, const QColor &c);
    void DrawSquelchRow(QPainter &p);
    void SetCaption(const QString &caption);
    void SetBox(long kHz);
    std::optional<long> BoxKHz() const;
    void ShowMarkerFrequency(const QString &mhz);
    void StartLevelPoll();
    // Tune and measure at f; false when the page closed meanwhile.
    bool Measure(long kHz, bool inSweep);
    void MoveMarkerTo(int entry);
    void DragTo(int x);
    void SetLocks(bool running);

    DetailPageForm &m_form;
    SpectrumLook m_look;
    // Kept between the sweep's rounds so that a round allocates nothing.
    std::vector<spectrum::TracePoint> m_before;
    QPolygon m_oldStrip, m_newStrip;
};
