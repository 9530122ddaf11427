// Lumorin main window: Reset, Preset EQ, the six manual rows with their
// bars, selectors and key filter.
#include "eqtool/mainwindow.h"
#include "eqtool/about.h"
#include "eqtool/eqcore/eqformat.h"
#include "platform/launcher.h"
#include "platform/messagechannel.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <exception>

// ---------------------------------------------------------------------------
// Reset, Preset EQ and the manual rows

void TForm1::Button16Click()
{
    // Does nothing while a fit or a download runs, so neither reset clears state that the running
    // job still reads.
    if (fit.isRunning() || m_downloading)
        return;
    // guarded shows a throw from Reset in an error box, and the widgets below are still refreshed
    // from whatever state the model holds.
    guarded([&] { model.Reset(); });
    Edit1->clear();
    Edit24->clear();
    {
        // The blocker silences any change signal setRange emits when it clamps the bar's value.
        // The next lines then set the bar from the model's own value.
        const QSignalBlocker block(FcBar);
        FcBar->setRange(0, eqcore::kFcBarMax);
    }
    // Marks the model for a full redraw, which showFitDisplay presumably picks up, because a reset
    // changes the curves as well as the rows.
    model.redrawPending = true;
    pullRowsFromModel();
    showFitDisplay();
    showStatus(model.statusText);
}

void TForm1::Button17Click()
{
    if (fit.isRunning() || m_downloading)
        return;
    // Copies the typed rows and the selected row into the model first, so the preset starts from
    // what is on screen and not from stale model text.
    pushRowsToModel();
    const auto applied = model.manualApplyCount;
    guarded([&] { model.PresetEq(); });
    pullRowsFromModel();
    // manualApplyCount rises only when the model applied new manual settings, so the graphs are
    // redrawn just when something changed.
    if (model.manualApplyCount != applied)
        RedrawCurves();
}

// Copies the widget state into the model's manual state. The same push, act, pull and compare
// order is used by every manual-row handler below.
void TForm1::pushRowsToModel()
{
    eqcore::ManualEqState &m = model.manual;
    for (std::size_t r = 0; r < m.rows.size(); ++r) {
        m.rows[r].frequencyText = rowFrequency[r]->text().toStdString();
        m.rows[r].qText = rowQ[r]->text().toStdString();
        m.rows[r].gainText = rowGain[r]->text().toStdString();
    }
    // selectedRow is 1-based and 0 means no row is selected. If several buttons were somehow
    // checked, the loop leaves the last one.
    m.selectedRow = 0;
    for (std::size_t r = 0; r < rowSelectors.size(); ++r)
        if (rowSelectors[r]->isChecked())
            m.selectedRow = static_cast<int>(r) + 1;
}

// Copies the model's manual state back into the widgets. syncing stays true for the whole
// write-back.
void TForm1::pullRowsFromModel()
{
    const eqcore::ManualEqState &m = model.manual;
    // While a fit runs, every row edit, selector and bar is disabled, whatever the model's enable
    // flags say.
    const bool idle = !fit.isRunning();
    syncing = true;
    // Writes only texts that differ, so an edit whose text is already right is left as it is.
    auto set = [](QLineEdit *e, const std::string &text) {
        const QString t = QString::fromStdString(text);
        if (e->text() != t)
            e->setText(t);
    };
    for (std::size_t r = 0; r < m.rows.size(); ++r) {
        set(rowFrequency[r], m.rows[r].frequencyText);
        set(rowQ[r], m.rows[r].qText);
        set(rowGain[r], m.rows[r].gainText);
        for (QLineEdit *e : {rowFrequency[r], rowQ[r], rowGain[r]})
            e->setEnabled(idle);
    }
    // No row selected is a legal state; exclusive radio buttons cannot show
    // it unless the exclusivity is lifted for the change.
    for (std::size_t r = 0; r < rowSelectors.size(); ++r) {
        QRadioButton *rb = rowSelectors[r];
        const bool on = m.selectedRow == static_cast<int>(r) + 1;
        if (rb->isChecked() != on) {
            rb->setAutoExclusive(false);
            rb->setChecked(on);
            rb->setAutoExclusive(true);
        }
        // A selector is enabled only when no fit runs and the model allows selection; the bars
        // below follow the same rule with barsEnabled.
        rb->setEnabled(idle && m.selectorsEnabled);
    }
    FcBar->setValue(m.fcBar);
    BwBar->setValue(m.bwBar);
    GainBar->setValue(m.gainBar);
    for (QSlider *s : {FcBar, BwBar, GainBar})
        s->setEnabled(idle && m.barsEnabled);
    syncing = false;
}

// row is 1-based, as RadioButton1Click..RadioButton6Click pass 1..6.
void TForm1::rowSelected(int row)
{
    // During a fit a click is undone: pulling the model's state puts the old selection back on the
    // buttons.
    if (fit.isRunning()) {
        pullRowsFromModel();
        return;
    }
    pushRowsToModel();
    const auto applied = model.manualApplyCount;
    guarded([&] { model.SelectRow(row); });
    pullRowsFromModel();
    if (model.manualApplyCount != applied)
        RedrawCurves();
}

void TForm1::RadioButton1Click() { rowSelected(1); }
void TForm1::RadioButton2Click() { rowSelected(2); }
void TForm1::RadioButton3Click() { rowSelected(3); }
void TForm1::RadioButton4Click() { rowSelected(4); }
void TForm1::RadioButton5Click() { rowSelected(5); }
void TForm1::RadioButton6Click() { rowSelected(6); }

// move runs between the push and the pull, so the model sees current row texts and the widgets
// show its result.
void TForm1::barMoved(const std::function<void()> &move)
{
    if (fit.isRunning()) {
        pullRowsFromModel();
        return;
    }
    pushRowsToModel();
    const auto applied = model.manualApplyCount;
    guarded(move);
    pullRowsFromModel();
    if (model.manualApplyCount != applied)
        RedrawCurves();
}

void TForm1::FcBarChange()
{
    // The position is read before the call. The lambda runs synchronously inside barMoved, so
    // capturing pos by reference stays valid.
    const int pos = FcBar->value();
    barMoved([&] { model.SetFcBar(pos); });
}

void TForm1::BwBarChange()
{
    const int pos = BwBar->value();
    barMoved([&] { model.SetBwBar(pos); });
}

void TForm1::GainBarChange()
{
    const int pos = GainBar->value();
    barMoved([&] { model.SetGainBar(pos); });
}

namespace {

// The character a key press types, as the class library's key-press event
// sees it; -1 for keys that type nothing (arrows, Delete, function keys),
// which the edit handles as usual.
int typedCharacter(const QKeyEvent *ke)
{
    // Return and Enter become 13 and Backspace 8, the codes FilterNumericKey and
    // manualEditKeyPress test.
    switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return -1;
    default:
        break;
    }
    const QString t = ke->text();
    if (t.isEmpty())
        return -1;
    const char16_t c = t.at(0).unicode();
    // A typed DEL character is treated like the Delete key and left to the edit.
    if (c == 0x7f)
        return -1;
    return static_cast<int>(c);
}

} // namespace

// Returning true swallows the key press; returning false lets the edit process it normally.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    // Finds which of the eighteen row edits received the key; key presses in any other widget fall
    // through to the base filter.
    for (std::size_t r = 0; r < rowFrequency.size(); ++r) {
        QLineEdit *rowEdits[3] = {rowFrequency[r], rowQ[r], rowGain[r]};
        for (int c = 0; c < 3; ++c) {
            if (watched != rowEdits[c])
                continue;
            int key = typedCharacter(static_cast<QKeyEvent *>(event));
            // Keys that type nothing, such as arrows, reach the edit unchanged.
            if (key < 0)
                return false;
            const int typed = key;
            // The index runs row by row, three edits per row. For example, the third row's Q edit
            // has r = 2 and c = 1, so the index is 3·2+1 = 7, which calls Edit13KeyPress for row
            // 3.
            rowEditKeyPress(3 * static_cast<int>(r) + c, key);
            // A filtered key never reaches the edit; Enter has been handled.
            return key == 0 || typed == 13;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::rowEditKeyPress(int index, int &Key)
{
    // A plain call per edit: a call through a table of pointers to members
    // was miscompiled under the sanitizers' bounds checks.
    switch (index) {
    case 0: Edit6KeyPress(Key); break;
    case 1: Edit7KeyPress(Key); break;
    case 2: Edit8KeyPress(Key); break;
    case 3: Edit9KeyPress(Key); break;
    case 4: Edit10KeyPress(Key); break;
    case 5: Edit11KeyPress(Key); break;
    case 6: Edit12KeyPress(Key); break;
    case 7: Edit13KeyPress(Key); break;
    case 8: Edit14KeyPress(Key); break;
    case 9: Edit15KeyPress(Key); break;
    case 10: Edit16KeyPress(Key); break;
    case 11: Edit17KeyPress(Key); break;
    case 12: Edit18KeyPress(Key); break;
    case 13: Edit19KeyPress(Key); break;
    case 14: Edit20KeyPress(Key); break;
    case 15: Edit21KeyPress(Key); break;
    case 16: Edit22KeyPress(Key); break;
    case 17: Edit23KeyPress(Key); break;
    default: break;
    }
}

// row is 1-based. Key comes back as 0 when FilterNumericKey rejects it, and the event filter then
// drops the key.
void TForm1::manualEditKeyPress(QLineEdit *edit, int row, int &Key)
{
    Key = eqcore::FilterNumericKey(Key);
    // Only Enter commits the edit, and only when it holds text and no fit runs; every other
    // accepted key just types.
    if (Key != 13 || edit->text().isEmpty() || fit.isRunning())
        return;
    pushRowsToModel();
    const auto applied = model.manualApplyCount;
    guarded([&] { model.RowEditEnter(row, edit->text().toStdString()); });
    pullRowsFromModel();
    if (model.manualApplyCount != applied)
        RedrawCurves();
}

// Edits 6..8 are row 1's frequency, Q and gain; each later group of three edits belongs to the
// next row, up to Edit21..Edit23 for row 6.
void TForm1::Edit6KeyPress(int &Key) { manualEditKeyPress(Edit6, 1, Key); }
void TForm1::Edit7KeyPress(int &Key) { manualEditKeyPress(Edit7, 1, Key); }
void TForm1::Edit8KeyPress(int &Key) { manualEditKeyPress(Edit8, 1, Key); }
void TForm1::Edit9KeyPress(int &Key) { manualEditKeyPress(Edit9, 2, Key); }
void TForm1::Edit10KeyPress(int &Key) { manualEditKeyPress(Edit10, 2, Key); }
void TForm1::Edit11KeyPress(int &Key) { manualEditKeyPress(Edit11, 2, Key); }
void TForm1::Edit12KeyPress(int &Key) { manualEditKeyPress(Edit12, 3, Key); }
void TForm1::Edit13KeyPress(int &Key) { manualEditKeyPress(Edit13, 3, Key); }
void TForm1::Edit14KeyPress(int &Key) { manualEditKeyPress(Edit14, 3, Key); }
void TForm1::Edit15KeyPress(int &Key) { manualEditKeyPress(Edit15, 4, Key); }
void TForm1::Edit16KeyPress(int &Key) { manualEditKeyPress(Edit16, 4, Key); }
void TForm1::Edit17KeyPress(int &Key) { manualEditKeyPress(Edit17, 4, Key); }
void TForm1::Edit18KeyPress(int &Key) { manualEditKeyPress(Edit18, 5, Key); }
void TForm1::Edit19KeyPress(int &Key) { manualEditKeyPress(Edit19, 5, Key); }
void TForm1::Edit20KeyPress(int &Key) { manualEditKeyPress(Edit20, 5, Key); }
void TForm1::Edit21KeyPress(int &Key) { manualEditKeyPress(Edit21, 6, Key); }
void TForm1::Edit22KeyPress(int &Key) { manualEditKeyPress(Edit22, 6, Key); }
void TForm1::Edit23KeyPress(int &Key) { manualEditKeyPress(Edit23, 6, Key); }
