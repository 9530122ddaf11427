#pragma once
#include "netcontrol/widgets/pie.h"
#include "netcontrol/pages/pageform.h"
#include "netcontrol/pages/eqhandover.h"
#include "netcontrol/pages/eqtab.h"
#include "netcontrol/pages/rfmonitor.h"
#include "netcontrol/pages/spectrum.h"

#include <QVector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

// The line the QOR transfer animation draws from the receiver's picture to
// the transmitter's, over the page.
class TransferLine : public QWidget {
    Q_OBJECT
public:
    explicit TransferLine(QWidget *parent);
    void SetLine(const QPoint &from, int redTo, int whiteTo);
    void Clear();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPoint m_from;
    int m_redTo = -1;
    int m_whiteTo = -1;
};

// The detail page of the M4b family: segment meters, the diversity pie,
// antenna, QOR and encryption label-buttons and the settings controls.
class TForm7 : public DetailPageForm {
    Q_OBJECT
public:
    TForm7(ComLink &link, ReceiverTable &table, QWidget *parent = nullptr);

    // The opening for a slot; the antenna letter is what the receiver's
    // main-screen panel shows. False (hidden, main poll running again) when
    // it ended with a message.
    bool OpenDetailPageM4b(int slot, const std::string &antennaLetter);

    // --- components ------------------------------------------------------
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    QLabel *Image3, *Image4;                // spectrum and RF monitor charts
    // --- spectrum and RF monitor tabs -----------------------------------
    SpectrumTab *Spectrum;
    MonitorTab *Monitor;
    ChartFrame *PaintBox1, *PaintBox2;
    QPushButton *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn7;     // Run/Stop, Peak, Clear, Next P
    QPushButton *BitBtn19, *BitBtn20;                       // marker down, up
    QLabel *StaticText60, *StaticText61, *StaticText62;     // marker MHz, uV, dBm
    QLabel *StaticText64;                                   // sweep time
    QRadioButton *RadioButton7, *RadioButton8, *RadioButton9; // Single, Continuous, Halt
    QPushButton *BitBtn8, *BitBtn9, *BitBtn10;              // monitor Run, Stop, Clear
    QRadioButton *RadioButton1, *RadioButton2;              // Fast, Slow
    QLabel *StaticText72, *StaticText73, *StaticText75;     // monitor uV, dBm, time
    void BitBtn4Click() { Spectrum->RunStopClick(); }
    void BitBtn5Click() { Spectrum->PeakClick(); }
    void BitBtn6Click() { Spectrum->ClearClick(); }
    void BitBtn7Click() { Spectrum->NextPeakClick(); }
    void BitBtn19Click() { Spectrum->MarkerStepClick(false); }
    void BitBtn20Click() { Spectrum->MarkerStepClick(true); }
    void BitBtn8Click() { Monitor->RunClick(); }
    void BitBtn9Click() { Monitor->StopClick(); }
    void BitBtn10Click() { Monitor->ClearClick(); }
    QLabel *StaticText58, *StaticText59;    // spectrum axis labels
    QLabel *Image1, *Image2;                // receiver and transmitter pictures
    QVector<QLabel *> RfSegments, AfSegments, BatterySegments, SquelchSegments; // bottom to top
    QLabel *Shape1;
    PieWidget *Pie1;
    ClickLabel *StaticText45, *StaticText46, *StaticText47;   // A, Diversity, B
    ClickLabel *StaticText138, *StaticText141;                // QOR
    ClickLabel *StaticText139, *StaticText142;                // YES
    ClickLabel *StaticText140, *StaticText143;                // NO
    QLabel *StaticText28;                   // address
    TEditEx *Edit1;                         // name (text mode)
    QLabel *StaticText31, *StaticText32;    // group, channel
    QPushButton *BitBtn11, *BitBtn12, *BitBtn13, *BitBtn14;
    TEditEx *EditEx1;                       // frequency
    QPushButton *BitBtn18, *BitBtn17;       // step down, up
    QLabel *StaticText38, *StaticText39;    // band start, stop
    QLabel *StaticText35;                   // TV channel
    QLabel *StaticText43, *StaticText42;    // version, band code
    QLabel *StaticText23;                   // EQ preset
    MouseDownButton *BitBtn22, *BitBtn21;   // squelch down, up
    QPushButton *BitBtn3;                   // mute
    QTimer *Timer1;
    TransferLine *Transfer;

    // --- "Microphone EQ" tab (m4beqtab.cpp) ------------------------------
    QLabel *Image6 = nullptr;               // the EQ chart
    QLabel *Image5 = nullptr;               // blue frame behind it
    QWidget *PaintBox3 = nullptr;           // tab background
    QLabel *StaticText90 = nullptr;         // capsule model
    QPushButton *BitBtn15 = nullptr, *BitBtn16 = nullptr; // next, previous preset
    QPushButton *BitBtn1 = nullptr;         // "Lumorin"
    QTimer *Timer2 = nullptr;               // EQ tool watch, 500 ms
    eqtab::EqView Eq;                       // EqAxis, EqCurve, EqReferenceGain
    EqToolHandOver HandOver;
    // Where the preset files lie (the program's folder, with separator).
    QString PresetFolder;

    // --- handlers -------------------------------------------------------
    void FormCreate();
    void FormClose() override;
    void Timer1Timer();
    void ShowMeters();
    void ShowDiversityPie();
    void EditEx1KeyPress(QChar &Key) { FrequencyKeyPress(Key); }
    void Edit1KeyPress(QChar &Key) { NameKeyPress(Key); }
    void BitBtn11Click() { StepGroup(false); }
    void BitBtn12Click() { StepGroup(true); }
    void BitBtn13Click() { StepChannel(false); }
    void BitBtn14Click() { StepChannel(true); }
    void BitBtn17Click() { StepFrequency(true); }
    void BitBtn18Click() { StepFrequency(false); }
    void BitBtn21MouseDown() { SquelchStep(true); }
    void BitBtn22MouseDown() { SquelchStep(false); }
    void BitBtn3Click() { ToggleMute(); }
    void AntennaMouseDown(ClickLabel *label, msg::Antenna mode);
    void QorMouseDown();
    void EncryptionMouseDown(bool yes);
    void EncryptionMouseUp(bool yes);
    void AnimateQorTransfer();

    // EqPresetCommand with the page's preset text (the settings file uses it).
    void SendEqPreset() { eqtab::SendEqPreset(Core); }
    void BitBtn15Click();
    void BitBtn16Click();
    void OpenEqPreset(int n);
    bool LoadEqFile(const QString &path);
    void BuildEqFrequencyAxis();
    void RedrawEq();
    void DrawEqGrid(QImage &chart);
    void DrawEqLevelLine(QImage &chart, double level);
    void DrawEqCurve(QImage &chart);
    void PaintBox3Paint(QPainter &canvas);
    void BitBtn1Click();
    void Timer2Timer();
    bool IsLumorinRunning() const;
    void PageControl1Change(int index);

protected:
    void ShowGroupChannel() override;
    void ShowLevelDisplay() override;
    // The page says so and keeps the previous frequency.
    void TuneNotConfirmed() override;
    void ShowSquelchIndicator(std::optional<float> dbuv) override;
    QString AddressText() const override;
    void SetTvText(const QString &text) override;

private:
    void ShowEncryption(bool on);
    void ShowAntenna(pageopening::AntennaLabel which);
    bool FirmwareBelow15() const;
    void BuildEqTab();
};

extern TForm7 *Form7;
