#pragma once
#include "netcontrol/pages/chartimage.h"
#include "netcontrol/pages/monitortrace.h"

#include <QObject>
#include <QString>

class DetailPageForm;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// What the two families' RF monitor tabs do differently.
struct MonitorLook {
    bool k26 = true;
    int width = 320;     // chart width and samples before the chart scrolls
    int room = 350;      // entries of each trace
    QColor frame;        // fill behind the chart (none: the frame only)
    QString clearUv, clearDbm;
};

// The RF monitor tab of a detail page: a strip chart of the receiver's RF
// level at its tuned frequency (K26 both antennas, M4b its one reading),
// filling from the left and then scrolling. Recording runs inside the Run
// click with the level poll stopped and processes pending events after every
// sample; Stop, Clear, the spectrum's Run and the page's close end it
// through the running flag and the page's close count.
class MonitorTab : public QObject {
    Q_OBJECT
public:
    MonitorTab(DetailPageForm &form, QWidget *tab, const MonitorLook &look);

    // --- components ------------------------------------------------------
    ChartFrame *PaintBox = nullptr;
    ChartImage *Image = nullptr;
    QPushButton *RunButton = nullptr, *StopButton = nullptr, *ClearButton = nullptr;
    QRadioButton *FastButton = nullptr, *SlowButton = nullptr;
    // K26: A in uV / dBm, B in uV / dBm; M4b: the first pair only.
    QLabel *UvA = nullptr, *DbmA = nullptr, *UvB = nullptr, *DbmB = nullptr;
    QLabel *ElapsedLabel = nullptr;
    // M4b: samples skipped because the level read got no reply.
    QLabel *MissedLabel = nullptr;

    // --- state -------------------------------------------------------------
    rfmonitor::MonitorTrace MonitorPointsA, MonitorPointsB;
    int SampleCount = 0; // n: samples on the chart, at most the width
    long long ElapsedMs = 0;
    unsigned char RunningFlag = 0;
    int MissedReads = 0;

    // --- handlers ------------------------------------------------------------
    void RunClick();
    void StopClick() { StopRecording(); }
    void ClearClick();
    void RunMonitor();
    void StopRecording() { RunningFlag = 0; }

private:
    void DrawTraces(bool erase);
    void ShowReadout(QLabel *uv, QLabel *dbm, int y);
    void SetLocks(bool running);

    DetailPageForm &m_form;
    MonitorLook m_look;
};
