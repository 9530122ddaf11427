#pragma once
#include "EditEx.h"
#include "PieWidget.h"
#include "detailcontrols.h"
#include "pageopening.h"
#include "pagewidgets.h"

#include <QImage>
#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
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
class TForm7 : public QWidget {
    Q_OBJECT
public:
    TForm7(ComLink &link, ReceiverTable &table, QWidget *parent = nullptr);

    // The opening for a slot; the antenna letter is what the receiver's
    // main-screen panel shows. False (hidden, main poll running again) when
    // it ended with a message.
    bool OpenDetailPageM4b(int slot, const std::string &antennaLetter);

    DetailPage Core;

    // --- components ------------------------------------------------------
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    QLabel *Image3, *Image4;                // spectrum and RF monitor charts
    QLabel *StaticText58, *StaticText59;    // spectrum axis labels
    QRadioButton *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6;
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

    // --- handlers -------------------------------------------------------
    void FormCreate();
    void FormClose();
    void Timer1Timer();
    void ShowMeters();
    void ShowDiversityPie();
    void ShowTvChannel();
    void EditEx1KeyPress(QChar &Key);
    void Edit1KeyPress(QChar &Key);
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click();
    void BitBtn17Click();
    void BitBtn18Click();
    void BitBtn21MouseDown();
    void BitBtn22MouseDown();
    void BitBtn3Click();
    void AntennaMouseDown(ClickLabel *label, msg::Antenna mode);
    void QorMouseDown();
    void EncryptionMouseDown(bool yes);
    void EncryptionMouseUp(bool yes);
    void AnimateQorTransfer();
    void DrawSquelchLine();
    void EraseSquelchLine();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void ShowGroupChannel();
    void ShowFrequencyChange(const DetailPage::FrequencyChange &c);
    void AfterGroupChannel(DetailPage::Outcome o, const QString &group, const QString &channel);
    void ShowEncryption(bool on);
    void ShowAntenna(pageopening::AntennaLabel which);
    void OfflineClose();
    void StartLevelTimer();
    bool FirmwareBelow15() const;
    int ScanStepKHz() const;
    void DrawSquelchRow(const QColor &c);
    void PaintCharts();
    template <typename F> void Guard(F body);

    QImage m_spectrum, m_monitor;
    int m_squelchRow = -1;
    unsigned m_generation = 0;
};

extern TForm7 *Form7;
