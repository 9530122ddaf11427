#pragma once
#include "netcontrol/widgets/editex.h"
#include "netcontrol/pages/settingscontrols.h"
#include "netcontrol/pages/pageopening.h"
#include "netcontrol/pages/pagewidgets.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class ChartImage;
class MonitorTab;
class SpectrumTab;
class QLabel;
class QRadioButton;
class QTabWidget;
class QTimer;

// What the two detail page windows do alike: the settings controls
// (frequency box and steps, group and channel, name, squelch, mute), the
// threshold line on the two charts, the TV channel, the offline close and
// the frame of the opening and the close. Each family's form builds its own
// controls, hands the shared ones over below, and keeps its handlers under
// its own control names; those handlers call the routines here. What differs
// between the families is asked of the form through the virtual functions.
class DetailPageForm : public QWidget {
    Q_OBJECT
public:
    DetailPage Core;

    // Step of the frequency buttons: "25", "50", "100", "125" kHz.
    QRadioButton *RadioButton3 = nullptr, *RadioButton4 = nullptr, *RadioButton5 = nullptr,
                 *RadioButton6 = nullptr;

    // Sends the name box's text (padded to six) and shows what the receiver
    // then holds.
    void SendName();
    // The threshold line on both charts and the family's squelch indicator.
    void DrawSquelchLine();
    void EraseSquelchLine();
    // The TV channel of the frequency box for the region of the menu.
    void ShowTvChannel();

    // Runs at every close of the page, shown or hidden.
    virtual void FormClose() = 0;

protected:
    DetailPageForm(PageFamily family, ComLink &link, ReceiverTable &table, const QString &caption,
                   QWidget *parent);

    // --- what each family does its own way --------------------------------
    // The group and channel boxes from the page's texts.
    virtual void ShowGroupChannel() = 0;
    // The live display after a level poll.
    virtual void ShowLevelDisplay() = 0;
    // A tune the receiver did not confirm.
    virtual void TuneNotConfirmed() = 0;
    // The squelch indicator beside the charts (nothing: no threshold known).
    virtual void ShowSquelchIndicator(std::optional<float> dbuv) = 0;
    // The page's address as its address box shows it.
    virtual QString AddressText() const = 0;
    virtual void SetTvText(const QString &text) = 0;

    // --- the controls the shared routines work on (set by the form) -------
    QTabWidget *m_tabs = nullptr;
    ChartImage *m_spectrumImage = nullptr, *m_monitorImage = nullptr;
    // The spectrum and RF monitor tabs, and the switch of the controls that
    // start an exchange of their own (off while a sweep or recording runs).
    SpectrumTab *m_spectrumTab = nullptr;
    MonitorTab *m_monitorTab = nullptr;
    std::function<void(bool enabled)> m_exchangeControls;
    TEditEx *m_frequencyBox = nullptr;
    TEditEx *m_nameBox = nullptr;
    QTimer *m_levelTimer = nullptr;

    // Builders of the controls both pages have.
    void MakeStepButtons(QWidget *tab, int y);
    TEditEx *MakeNameBox(const QRect &geometry);

    // --- shared handlers ---------------------------------------------------
    void FrequencyKeyPress(QChar &Key);
    void StepFrequency(bool up);
    void StepGroup(bool up);
    void StepChannel(bool up);
    void NameKeyPress(QChar &Key);
    void SquelchStep(bool up);
    void ToggleMute();

    // --- opening and closing ------------------------------------------------
    // An opening that ended with a message: the message, and the line goes
    // back to the main screen's poll. False then.
    bool OpeningSucceeded(const pageopening::Result &r);
    // Shows the filled page on its first tab with the TV channel and fresh
    // charts carrying the threshold line.
    void ShowOpenedPage();
    // The level timer stops and the main screen polls again; a wait that
    // runs in a handler sees the close through Generation().
    void ClosePage();
    unsigned Generation() const { return m_generation; }
    // Both charts black, without a threshold line.
    void PaintCharts();
    // The level timer stopped, the address followed by "  Offline", closed.
    void OfflineClose();
    // Runs `action` once no sweep or recording has the line: a running one
    // is told to stop, and the action follows as soon as its loop has ended
    // (never with the loop still waiting to take its next step). A close of
    // the page drops an action still waiting.
    void AfterExchangeLoops(std::function<void()> action);
    // The sweep and the recording report their loop's start and end.
    void ExchangeLoopStarted();
    void ExchangeLoopEnded();
    // A loop without a timer of its own, after a step that got no answer:
    // on a closed or failed port every exchange comes back at once, so the
    // step waits as long as a silent receiver would have kept it, instead of
    // the loop spinning.
    void PaceWithoutLine();

    // An exception never crosses the event loop: it ends the handler with
    // its message, as a conversion error would.
    template <typename F> void Guard(F body)
    {
        try {
            body();
        } catch (const std::exception &e) {
            ShowMessage(QString::fromStdString(e.what()));
        }
    }
    void ShowMessage(const QString &text);

    void closeEvent(QCloseEvent *e) override;

private:
    friend class SpectrumTab;
    friend class MonitorTab;
    int ScanStepKHz() const;
    void ShowFrequencyChange(const DetailPage::FrequencyChange &c);
    void AfterGroupChannel(DetailPage::Outcome o);
    void DrawSquelchRow(const QColor &c);

    int m_squelchRow = -1;
    int m_loopsRunning = 0;
    std::function<void()> m_afterLoops;
    // Bumped by every close, so that a wait begun before it ends quietly.
    unsigned m_generation = 0;
};

QString ToQString(const std::string &s);
