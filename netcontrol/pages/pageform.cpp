/*
 * Implements the routines that both detail page windows share on top of the DetailPage core. The
 * frequency, group and channel, name, squelch and mute handlers run inside Guard, call the core,
 * and then redraw through the family's virtual functions. The threshold line is drawn into both
 * chart images at m_squelchRow, which PaintCharts resets. Sweep and recording loops are counted so
 * that a deferred action runs only after all of them have ended. Every close bumps m_generation,
 * so work queued before it is dropped.
 */
#include "netcontrol/pages/pageform.h"

#include "common/tvchannel.h"
#include "netcontrol/pages/chartimage.h"
#include "netcontrol/pages/rfmonitor.h"
#include "netcontrol/pages/spectrum.h"
#include "netcontrol/widgets/pagemessage.h"
#include "netcontrol/program.h"
#include "netcontrol/link/comlink.h"
#include "platform/clock.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

QString ToQString(const std::string &s)
{
    return QString::fromStdString(s);
}

// A top-level window (Qt::Window) even when it has a parent; the core is built from the same link
// and table the family form receives.
DetailPageForm::DetailPageForm(PageFamily family, ComLink &link, ReceiverTable &table, const QString &caption,
                               QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Core(family, link, table)
{
    setWindowTitle(caption);
}

// --- building -----------------------------------------------------------

void DetailPageForm::MakeStepButtons(QWidget *tab, int y)
{
    // The buttons sit 55 px apart from x 40 (40, 95, 150, 205), and 25 kHz starts checked.
    MakeCaption(tab, QStringLiteral("Step"), 6, y, 30);
    RadioButton3 = new QRadioButton(QStringLiteral("25"), tab);
    RadioButton4 = new QRadioButton(QStringLiteral("50"), tab);
    RadioButton5 = new QRadioButton(QStringLiteral("100"), tab);
    RadioButton6 = new QRadioButton(QStringLiteral("125"), tab);
    int x = 40;
    for (QRadioButton *r : {RadioButton3, RadioButton4, RadioButton5, RadioButton6}) {
        r->setGeometry(x, y, 50, 20);
        x += 55;
    }
    RadioButton3->setChecked(true);
}

TEditEx *DetailPageForm::MakeNameBox(const QRect &geometry)
{
    auto *box = new TEditEx(this);
    box->SetDataType(TEditEx::tdText);
    box->SetAlignment(TEditEx::taLeftJustify);
    box->setMaxLength(6);
    box->setGeometry(geometry);
    return box;
}

void DetailPageForm::ShowMessage(const QString &text)
{
    pagemessage::Show(this, text);
}

int DetailPageForm::ScanStepKHz() const
{
    // Needs the buttons built by MakeStepButtons; when none of 50, 100 or 125 is checked, the step
    // is 25 kHz.
    if (RadioButton4->isChecked())
        return 50;
    if (RadioButton5->isChecked())
        return 100;
    if (RadioButton6->isChecked())
        return 125;
    return 25;
}

// --- frequency ------------------------------------------------------------

void DetailPageForm::ShowTvChannel()
{
    const auto kHz = KHzFromMHzText(m_frequencyBox->text().toStdString());
    if (!kHz)
        return;
    // A region the menu does not know leaves the box as it is.
    if (const auto text = tvchannel::ChannelText(tvchannel::Variant::Network, TvRegion, *kHz))
        SetTvText(ToQString(*text));
}

void DetailPageForm::ShowFrequencyChange(const DetailPage::FrequencyChange &c)
{
    // The frequency the page has accepted last (the new one after a tune).
    const QString accepted = ToQString(Core.FrequencyText);
    // Entries that never reached the receiver end here, with the box reset to the accepted
    // frequency; only Tune goes on to the outcome.
    switch (c.kind) {
    case FrequencyEntry::Restore:
        m_frequencyBox->setText(accepted);
        return;
    case FrequencyEntry::NotANumber:
        ShowMessage(QStringLiteral("'%1' is not a valid floating point value").arg(m_frequencyBox->text()));
        m_frequencyBox->setText(accepted);
        return;
    case FrequencyEntry::OutOfRange:
        ShowMessage(QStringLiteral("Frequency out of range !"));
        m_frequencyBox->setText(accepted);
        return;
    case FrequencyEntry::Tune:
        break;
    }
    // Every outcome puts the accepted text back, and only a confirmed tune refreshes group,
    // channel, levels and TV text.
    switch (c.tune.outcome) {
    case DetailPage::Outcome::Confirmed:
        m_frequencyBox->setText(accepted);
        ShowGroupChannel();
        // The level display follows the poll after the tune, also when that
        // poll went unanswered (it then shows the last levels again).
        ShowLevelDisplay();
        ShowTvChannel();
        return;
    case DetailPage::Outcome::NotConfirmed:
        m_frequencyBox->setText(accepted);
        TuneNotConfirmed();
        return;
    case DetailPage::Outcome::Refused:
        ShowMessage(QStringLiteral("Frequency out of range !"));
        m_frequencyBox->setText(accepted);
        return;
    }
}

void DetailPageForm::FrequencyKeyPress(QChar &Key)
{
    // Non-ASCII characters are passed on as 0; a zero result swallows the key by blanking Key, and
    // only Enter ('\r') sends the entry.
    const char k = FrequencyKey(Key.unicode() < 128 ? static_cast<char>(Key.unicode()) : 0);
    if (k == 0) {
        Key = QChar();
        return;
    }
    if (k != '\r')
        return;
    Guard([&] { ShowFrequencyChange(Core.EnterFrequencyText(m_frequencyBox->text().toStdString())); });
}

void DetailPageForm::StepFrequency(bool up)
{
    // During a sweep only the text changes: the sweep goes on from there.
    if (m_spectrumTab && m_spectrumTab->Running()) {
        m_spectrumTab->StepBoxOnly(up, ScanStepKHz());
        return;
    }
    // Otherwise the core steps from the box text by the checked step (e.g. 25 kHz), and the result
    // goes through ShowFrequencyChange just like a typed entry.
    Guard([&] { ShowFrequencyChange(Core.StepFrequency(m_frequencyBox->text().toStdString(), ScanStepKHz(), up)); });
}

// --- group and channel ------------------------------------------------------

void DetailPageForm::AfterGroupChannel(DetailPage::Outcome o)
{
    // The page's texts change only on the receiver's reply, so the boxes
    // show either the new values or, after a failure, the previous ones.
    ShowGroupChannel();
    if (o == DetailPage::Outcome::Confirmed) {
        m_frequencyBox->setText(ToQString(Core.FrequencyText));
        ShowTvChannel();
        return;
    }
    // Any other outcome means nothing changed: NotConfirmed when the receiver did not confirm,
    // otherwise there was no channel to step to.
    ShowMessage(o == DetailPage::Outcome::NotConfirmed
                    ? QStringLiteral("Group/Channel not changed: the receiver did not confirm it")
                    : QStringLiteral("Group/Channel not changed: no channel to step to"));
}

void DetailPageForm::StepGroup(bool up)
{
    Guard([&] { AfterGroupChannel(Core.GroupStep(up)); });
}

void DetailPageForm::StepChannel(bool up)
{
    Guard([&] { AfterGroupChannel(Core.ChannelStep(up)); });
}

// --- name -----------------------------------------------------------------

void DetailPageForm::NameKeyPress(QChar &Key)
{
    // Unlike the frequency box, the key is replaced by NameKey's result, so the box receives the
    // converted character.
    const char k = NameKey(Key.unicode() < 128 ? static_cast<char>(Key.unicode()) : 0);
    if (k == 0) {
        Key = QChar();
        return;
    }
    Key = QChar(k);
    if (k == '\r')
        SendName();
}

void DetailPageForm::SendName()
{
    Guard([&] {
        std::string name = m_nameBox->text().toStdString();
        // A short name is filled with blanks to six characters (e.g. "AB" becomes "AB    "), and
        // the padded text is shown before it is sent.
        if (name.size() < 6)
            name.resize(6, ' ');
        m_nameBox->setText(ToQString(name));
        const DetailPage::Outcome o = Core.SendName(name);
        if (o == DetailPage::Outcome::Refused)
            ShowMessage(QStringLiteral("Name not sent: it must be six characters of A-Z, 0-9, blank, * + - /"));
        else if (o == DetailPage::Outcome::NotConfirmed)
            ShowMessage(QStringLiteral("Name not changed: the receiver did not confirm it"));
        // Whatever the outcome, the box ends on the table's NameText, so a refused or unconfirmed
        // entry does not stay in the box.
        m_nameBox->setText(ToQString(Core.table().NameText));
    });
}

// --- squelch and mute ---------------------------------------------------------

void DetailPageForm::PaintCharts()
{
    // -1 marks that no line is drawn, so DrawSquelchRow does nothing until DrawSquelchLine sets a
    // row.
    m_squelchRow = -1;
    m_spectrumImage->Blacken();
    m_monitorImage->Blacken();
}

void DetailPageForm::DrawSquelchRow(const QColor &c)
{
    if (m_squelchRow < 0)
        return;
    for (ChartImage *chart : {m_spectrumImage, m_monitorImage}) {
        const int width = chart->Image().width();
        // A row below a chart's image is skipped for that chart only; on the other chart, the
        // changed one-pixel strip is shown.
        if (m_squelchRow >= chart->Image().height())
            continue;
        QPainter p(&chart->Buffer());
        p.setPen(c);
        p.drawLine(0, m_squelchRow, width, m_squelchRow);
        p.end();
        chart->Show(QRect(0, m_squelchRow, width, 1));
    }
}

void DetailPageForm::DrawSquelchLine()
{
    ReceiverTable &t = Core.table();
    const auto dbuv =
        pagelevels::SquelchThresholdDbuv(Core.IsK26(), t.SquelchThresholdText, t.CalibrationA(), t.CalibrationB());
    // A threshold that does not parse leaves m_squelchRow as it was, and the indicator receives no
    // value.
    if (dbuv) {
        // ChartRow is 155 - trunc(2.5 x dBuV), so 20 dBuV gives row 105.
        m_squelchRow = pagelevels::ChartRow(*dbuv);
        DrawSquelchRow(Qt::red);
    }
    ShowSquelchIndicator(dbuv);
}

void DetailPageForm::EraseSquelchLine()
{
    DrawSquelchRow(Qt::black);
}

void DetailPageForm::SquelchStep(bool up)
{
    Guard([&] {
        // The order matters: the old row is erased in black, the trace is redrawn over it, the
        // threshold is changed, and then the new row is drawn in red.
        EraseSquelchLine();
        // The trace gets back the pixels the erased line covered.
        if (m_spectrumTab)
            m_spectrumTab->DrawSpectrumTrace();
        if (up)
            Core.SquelchUp();
        else
            Core.SquelchDown();
        DrawSquelchLine();
    });
}

void DetailPageForm::ToggleMute()
{
    Guard([&] { Core.ToggleMute(); });
}

// --- opening and closing --------------------------------------------------------

bool DetailPageForm::OpeningSucceeded(const pageopening::Result &r)
{
    if (r.ok)
        return true;
    ShowMessage(ToQString(r.message));
    // The main screen's poll was stopped for this opening; an opening that
    // did not happen gives the line back to it.
    PollingEnabled = 1;
    return false;
}

void DetailPageForm::ShowOpenedPage()
{
    // Puts the page on tab 0 and brings it to the front, then blackens both charts before
    // DrawSquelchLine draws on them; the monitor and spectrum tabs, when present, start cleared.
    m_tabs->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
    ShowTvChannel();
    PaintCharts();
    DrawSquelchLine();
    if (m_monitorTab)
        m_monitorTab->ClearClick();
    if (m_spectrumTab)
        m_spectrumTab->ResetForOpening();
}

void DetailPageForm::closeEvent(QCloseEvent *e)
{
    FormClose();
    e->accept();
}

void DetailPageForm::ClosePage()
{
    m_levelTimer->stop();
    // A running sweep or recording ends with the close (see Generation()).
    if (m_spectrumTab)
        m_spectrumTab->StopAtNextCheck();
    if (m_monitorTab)
        m_monitorTab->StopRecording();
    PollingEnabled = 1;
    // A waiting action is dropped, and the raised generation makes any singleShot already queued
    // by ExchangeLoopEnded skip its action.
    m_afterLoops = nullptr;
    ++m_generation;
}

void DetailPageForm::AfterExchangeLoops(std::function<void()> action)
{
    // With no loop running, the action runs at once; otherwise only the last action given is kept,
    // replacing any earlier one, and the loops are told to stop.
    if (m_loopsRunning <= 0) {
        Guard(action);
        return;
    }
    if (m_spectrumTab)
        m_spectrumTab->StopAtNextCheck();
    if (m_monitorTab)
        m_monitorTab->StopRecording();
    m_afterLoops = std::move(action);
}

void DetailPageForm::ExchangeLoopStarted()
{
    ++m_loopsRunning;
}

void DetailPageForm::ExchangeLoopEnded()
{
    if (m_loopsRunning > 0)
        --m_loopsRunning;
    if (m_loopsRunning > 0 || !m_afterLoops)
        return;
    // After the loop has returned to the event loop, not inside it.
    const unsigned generation = m_generation;
    // The action is moved into the lambda and runs later only if no close happened and no new loop
    // started in the meantime.
    QTimer::singleShot(0, this, [this, generation, action = std::move(m_afterLoops)] {
        if (generation == m_generation && m_loopsRunning == 0)
            Guard(action);
    });
    m_afterLoops = nullptr;
}

void DetailPageForm::PaceWithoutLine()
{
    if (!Core.link().IsOpen())
        platform::sleepMs(ComLink::ReplyLimitMs);
}

void DetailPageForm::OfflineClose()
{
    // The timer stops first so that no further level poll starts; close() then goes through
    // closeEvent and FormClose.
    m_levelTimer->stop();
    ShowMessage(AddressText() + QStringLiteral("  Offline"));
    close();
}
