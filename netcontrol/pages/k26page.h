#pragma once
#include "netcontrol/pages/pageform.h"
#include "netcontrol/pages/rfmonitor.h"
#include "netcontrol/pages/spectrum.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// The detail page of the K26 family: live bars and lamps, the settings
// controls, signal-drop counters and QOR. Built once, shown by an opening and
// hidden by its close.
class TForm3 : public DetailPageForm {
    Q_OBJECT
public:
    TForm3(ComLink &link, ReceiverTable &table, QWidget *parent = nullptr);

    // The opening of the page for a slot: false (page hidden, main poll
    // running again) when it ended with a message.
    bool OpenDetailPageK26(int slot);

    // --- components ------------------------------------------------------
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QLabel *Image1, *Image2;       // spectrum and RF monitor charts
    QWidget *Panel1;
    QLabel *StaticText49, *StaticText50, *StaticText51; // deviation, RF A, RF B bars
    QWidget *ProgressBar1, *ProgressBar2, *ProgressBar4;
    Lamp *Shape2, *Shape3, *Shape4;
    QLabel *StaticText26;          // battery
    QLineEdit *Edit10, *Edit11;    // signal drops A, B
    QPushButton *BitBtn9, *BitBtn10, *BitBtn11, *BitBtn12;
    QLineEdit *Edit1;              // address (read-only)
    TEditEx *Edit2;                // name
    QLineEdit *Edit3, *Edit4, *Edit5; // group, channel, TV
    TEditEx *Edit6;                // frequency
    QLineEdit *Edit7, *Edit8, *Edit9; // band start, band stop, version
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6;
    MouseDownButton *BitBtn7, *BitBtn8;
    QLabel *StaticText56, *StaticText39; // squelch bar and dB text
    QPushButton *BitBtn13, *BitBtn14;
    QLabel *StaticText40, *StaticText41; // spectrum axis labels
    QTimer *Timer2;

    // --- spectrum and RF monitor tabs ---------------------------------
    SpectrumTab *Spectrum;
    MonitorTab *Monitor;
    ChartFrame *PaintBox1, *PaintBox2;
    QPushButton *BitBtn18, *BitBtn19, *BitBtn20, *BitBtn21; // Run/Stop, Peak, Clear, Next P
    QPushButton *BitBtn22, *BitBtn23;                       // marker down, up
    QLabel *StaticText31, *StaticText32, *StaticText33;     // marker MHz, uV, dBm
    QLabel *Label10;                                        // sweep time
    QRadioButton *RadioButton7, *RadioButton8, *RadioButton9; // Single, Continuous, Halt
    QPushButton *BitBtn15, *BitBtn16, *BitBtn17;            // monitor Run, Stop, Clear
    QRadioButton *RadioButton1, *RadioButton2;              // Fast, Slow
    QLabel *StaticText27, *StaticText28, *StaticText29, *StaticText30; // A uV, A dBm, B uV, B dBm
    QLabel *Label6;                                         // recording time
    void BitBtn18Click() { Spectrum->RunStopClick(); }
    void BitBtn19Click() { Spectrum->PeakClick(); }
    void BitBtn20Click() { Spectrum->ClearClick(); }
    void BitBtn21Click() { Spectrum->NextPeakClick(); }
    void BitBtn22Click() { Spectrum->MarkerStepClick(false); }
    void BitBtn23Click() { Spectrum->MarkerStepClick(true); }
    void BitBtn15Click() { Monitor->RunClick(); }
    void BitBtn16Click() { Monitor->StopClick(); }
    void BitBtn17Click() { Monitor->ClearClick(); }

    // --- handlers -------------------------------------------------------
    void FormCreate();
    void FormClose() override;
    void Timer2Timer();
    void ShowLevels();
    void Edit6KeyPress(QChar &Key) { FrequencyKeyPress(Key); }
    void Edit2KeyPress(QChar &Key) { NameKeyPress(Key); }
    void BitBtn1Click() { StepGroup(false); }
    void BitBtn2Click() { StepGroup(true); }
    void BitBtn3Click() { StepChannel(false); }
    void BitBtn4Click() { StepChannel(true); }
    void BitBtn5Click() { StepFrequency(false); }
    void BitBtn6Click() { StepFrequency(true); }
    void BitBtn7MouseDown() { SquelchStep(true); }
    void BitBtn8MouseDown() { SquelchStep(false); }
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click() { ToggleMute(); }

    bool QorWaiting = false;
    pagelevels::K26View View;

protected:
    void ShowGroupChannel() override;
    void ShowLevelDisplay() override { ShowLevels(); }
    // An unconfirmed tune takes the receiver for offline.
    void TuneNotConfirmed() override { OfflineClose(); }
    void ShowSquelchIndicator(std::optional<float> dbuv) override;
    QString AddressText() const override;
    void SetTvText(const QString &text) override;

private:
    void SetCommandsEnabled(bool on);
};

extern TForm3 *Form3;
