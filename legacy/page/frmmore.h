#pragma once
#include "legacy/page/pageexchanges.h"
#include "legacy/page/pageloops.h"
#include "legacy/page/pagesettings.h"
#include "legacy/page/pagesteps.h"
#include "legacy/page/spectrum.h"
#include "legacy/page/tracedraw.h"
#include "legacy/widgets/picturebox.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <optional>

// The detail page "Detail Functions" of one receiver: settings on the left,
// meters on the right, spectrum and RF recorder on the tabs below. Its steps
// run from the program's loop in run modes 2, 3 and 4.
namespace kvt {

// A chart picture: a back buffer the page draws into, and the red squelch
// line across it.
class ChartBox : public QWidget {
    Q_OBJECT
public:
    explicit ChartBox(QWidget *parent = nullptr);
    QImage image;
    int sqLineY = -1;
    void clear();
    kvtpage::PixelBuffer buffer();

signals:
    void mouseMoved(int buttons, double x);
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
};

// A round lamp (circle shape) in a fill colour or the button face.
class LampShape : public QWidget {
    Q_OBJECT
public:
    explicit LampShape(QWidget *parent = nullptr);
    void setFill(const kvtpage::MeterColour &c);
    kvtpage::MeterColour fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    kvtpage::MeterColour m_fill;
};

class frmMore : public QWidget {
    Q_OBJECT
public:
    explicit frmMore(QWidget *parent = nullptr);
    ~frmMore() override;

    // The one page; created on first use.
    static frmMore &instance();
    // Makes the main screen's detail buttons open this page.
    static void Install();

    void Form_Load();
    void Form_Unload(bool &Cancel);

    // --- steps of the run-mode loop ---------------------------------------
    void ReadOneAD();
    void RFRecorder();
    void ScanFreq();

    // --- handlers -------------------------------------------------------------
    void cmdExit_Click();
    void cmdWrite_Click() {}
    void cmdQor_Click();
    void cmdGroupDown_Click() { groupStep(false); }
    void cmdGroupUp_Click() { groupStep(true); }
    void cmdChanDown_Click() { channelStep(false); }
    void cmdChanUp_Click() { channelStep(true); }
    void cmdFreqDown_Click() { freqStep(false); }
    void cmdFreqUp_Click() { freqStep(true); }
    void txtFreq_KeyPress(int &KeyAscii);
    void txtRName_KeyPress(int &KeyAscii);
    void txtAddr_KeyPress(int &KeyAscii);
    void cmdSQ_MouseDown(bool up);
    void cmdSQ_Click();
    void Mute_Click();
    void DropRun_Click() { steps().drops.Run(); }
    void DropPause_Click() { steps().drops.Pause(); }
    void DropClear_Click();
    // The signal-drop counts in their labels, at the page's font size while
    // they fit and smaller when not, so that no count is cut.
    void ShowDropCounts(long countA, long countB);
    void RF_Run_Click();
    void RF_Stop_Click();
    void RF_Clear_Click();
    void OptHigh_Click() { steps().recorder.RecSpeed = 2.0; }
    void OptLow_Click() { steps().recorder.RecSpeed = 0.2; }
    void SP_Run_Click();
    void SP_Clear_Click();
    void SP_Peak_Click();
    void SP_Peak_Next_Click();
    void cmdNext_Click();
    void cmdPrev_Click();
    void OptionStep_Click(int stepCode);
    void PB_Spec_Click();
    void PB_Spec_MouseMove(int buttons, double x);
    void SSTab1_Click(int previousTab);

    // --- controls -----------------------------------------------------------
    QGroupBox *FrameA = nullptr, *FrameB = nullptr;
    QLineEdit *txtAddr = nullptr, *txtRName = nullptr, *txtGroup = nullptr, *txtChannel = nullptr, *TV = nullptr;
    QLineEdit *txtFreq = nullptr, *txtBandStart = nullptr, *txtBandStop = nullptr, *txtVer = nullptr;
    QPushButton *cmdGroupDown = nullptr, *cmdGroupUp = nullptr, *cmdChanDown = nullptr, *cmdChanUp = nullptr;
    QPushButton *cmdFreqDown = nullptr, *cmdFreqUp = nullptr;
    QPushButton *cmdQor = nullptr, *cmdWrite = nullptr, *cmdExit = nullptr;
    PictureBox *PB_RFA = nullptr, *PB_RFB = nullptr, *PB_Dev = nullptr, *PB_SQ = nullptr;
    LampShape *RFA_Ball = nullptr, *RFB_Ball = nullptr, *DEV_Ball = nullptr;
    QLabel *BatV = nullptr, *DropA = nullptr, *DropB = nullptr;
    QLabel *SquelchText = nullptr; // the squelch setting written on its bar
    QPushButton *DropRun = nullptr, *DropPause = nullptr, *DropClear = nullptr;
    QPushButton *cmdSQdec = nullptr, *cmdSQinc = nullptr, *Mute = nullptr;
    QTabWidget *SSTab1 = nullptr;
    ChartBox *PB_Spec = nullptr, *PB_RFRec = nullptr;
    QWidget *imgDiamond = nullptr;
    QLabel *lbBandStart = nullptr, *lbBandStop = nullptr, *lbSP_Freq = nullptr, *lbSP_dBm = nullptr,
           *lbSP_uV = nullptr, *SP_Elapsed = nullptr;
    QPushButton *SP_Run = nullptr, *SP_Clear = nullptr, *SP_Peak = nullptr, *SP_Peak_Next = nullptr;
    QPushButton *cmdPrev = nullptr, *cmdNext = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr, *Option3 = nullptr, *Option4 = nullptr;
    QRadioButton *optSingle = nullptr, *optCont = nullptr, *optHalt = nullptr;
    QLabel *lbRFA_dBm = nullptr, *lbRFA_uV = nullptr, *lbRFB_dBm = nullptr, *lbRFB_uV = nullptr, *RF_Elapsed = nullptr;
    QPushButton *RF_Run = nullptr, *RF_Stop = nullptr, *RF_Clear = nullptr;
    QRadioButton *OptLow = nullptr, *OptHigh = nullptr;

    // Page values (valid while the page is loaded).
    std::string AddrHex;
    kvtpage::GroupLimits limits;
    int ChartLeft = 0, ChartBottom = 0, ChartWidth = 0, ChartHeight = 0;
    bool loaded() const { return m_loaded; }

    // The answer to "Change Address ?" (a test may set it; asks when empty).
    std::function<bool()> ConfirmAddressChange;
    // The main screen re-applies its display mode (set by the menus).
    inline static std::function<void()> RefreshMainScreen;
    // Shows a message (a test may set it; a message box when empty).
    std::function<void(const QString &)> ShowMessage;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kvtpage::PageSteps &steps() { return *m_steps; }
    kvtpage::PageRecord &record();
    void message(const std::string &text);
    bool closing() const;
    void setCaption(const std::string &caption);
    void groupStep(bool up);
    void channelStep(bool up);
    void freqStep(bool up);
    void restoreSettingsBoxes();
    void ShowSquelch(int squelch);
    void showMeters(const kvtpage::PageSteps::Meters &m);
    void drawSpectrum();
    void markerAction(int tuneTimeout, bool tune);
    void closeLater();
    void buildFrameA();
    void buildFrameB();
    void buildTabs();

    class Line;
    std::unique_ptr<Line> m_line;
    std::unique_ptr<kvtpage::PageExchanges> m_ex;
    std::unique_ptr<kvtpage::PageSteps> m_steps;
    std::unique_ptr<kvtpage::SpectrumSweep> m_sweep;
    std::unique_ptr<kvtpage::SquelchHold> m_hold;
    int m_panel = 0;
    bool m_loaded = false;
    bool m_closing = false;
    // A squelch button is being pressed with the mouse (not with the key).
    bool m_squelchMousePress = false;
    double m_bandStartMHz = 0;
};

} // namespace kvt
