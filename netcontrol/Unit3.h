#pragma once
#include "EditEx.h"
#include "detailcontrols.h"
#include "pagewidgets.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

// The detail page of the K26 family: live bars and lamps, the settings
// controls, signal-drop counters and QOR. Built once, shown by an opening and
// hidden by its close.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3(ComLink &link, ReceiverTable &table, QWidget *parent = nullptr);

    // The opening of the page for a slot: false (page hidden, main poll
    // running again) when it ended with a message.
    bool OpenDetailPageK26(int slot);

    DetailPage Core;

    // --- components ------------------------------------------------------
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QLabel *Image1, *Image2;       // spectrum and RF monitor charts
    QRadioButton *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6;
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

    // --- handlers -------------------------------------------------------
    void FormCreate();
    void FormClose();
    void Timer2Timer();
    void ShowLevels();
    void ShowTvChannel();
    void Edit6KeyPress(QChar &Key);
    void Edit2KeyPress(QChar &Key);
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7MouseDown();
    void BitBtn8MouseDown();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click();
    void DrawSquelchLine();
    void EraseSquelchLine();

    bool QorWaiting = false;
    pagelevels::K26View View;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void ShowGroupChannel();
    void ShowFrequencyChange(const DetailPage::FrequencyChange &c);
    void AfterGroupChannel(DetailPage::Outcome o, const std::string &group, const std::string &channel);
    void OfflineClose();
    void SetCommandsEnabled(bool on);
    int ScanStepKHz() const;
    void DrawSquelchRow(const QColor &c);
    void PaintCharts();
    template <typename F> void Guard(F body);

    QImage m_spectrum, m_monitor;
    int m_squelchRow = -1;
    // Bumped by every close, so that a wait begun before it ends quietly.
    unsigned m_generation = 0;
};

extern TForm3 *Form3;
