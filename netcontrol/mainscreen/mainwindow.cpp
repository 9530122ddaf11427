// Kvt2Net main screen (TForm1): menus, one panel per receiver slot, the round-robin poll and exit.
#include "netcontrol/mainscreen/mainwindow.h"

#include "netcontrol/mainscreen/splash.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/link/comlink.h"
#include "netcontrol/pages/detailpages.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/files/settingsfile.h"
#include "platform/savefile.h"
#include "netcontrol/mainscreen/displaymodes.h"
#include "netcontrol/link/messages.h"
#include "netcontrol/mainscreen/panel.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/messagechannel.h"
#include "netcontrol/program.h"
#include "netcontrol/widgets/okcancel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// The global main screen; the destructor clears it, and callers check it before use.
TForm1 *Form1 = nullptr;

namespace {
// Caption of every modal box the program shows.
const QString Caption = QStringLiteral("KVT2.Net");

QAction *AddItem(QMenu *menu, const QString &text, const QKeySequence &key = {})
{
    QAction *a = menu->addAction(text);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}
} // namespace

// The default boxes are built on the first call; a test can replace either function in the
// returned object.
Kvt2NetDialogs &Dialogs()
{
    static Kvt2NetDialogs d {
        [](const QString &text) {
            QMessageBox box(QMessageBox::NoIcon, Caption, text, QMessageBox::Ok);
            box.exec();
        },
        [] {
            return AskOkCancel(nullptr, Caption, QStringLiteral("Really Want To Quit ?"));
        }};
    return d;
}

namespace {
// Installed as PanelAntennaLetterSource; returns empty when there is no main screen.
std::string MainScreenAntennaLetter(int slot)
{
    return Form1 ? Form1->PanelAntennaLetter(slot) : std::string();
}
} // namespace

// Scan and Poll share the link and the table, and both use this form as their view. The client
// widget is watched, so mouse moves over empty space also update the selection.
TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
    , Scan(Link(), Table(), *this)
    , Poll(Link(), Table(), *this)
{
    setWindowTitle(QStringLiteral("KVT2.Net WB Main Screen"));
    setWindowIcon(QIcon(QStringLiteral(":/kvt2net/kvt2net.png")));
    m_client = new QWidget(this);
    m_client->setMouseTracking(true);
    m_client->installEventFilter(this);
    setCentralWidget(m_client);
    // 385 is the window height of 413 less 28 for the title bar, as in SetFormSize.
    resize(732, 413 - 28);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    CreateMenus();

    Button2 = new QPushButton(QStringLiteral("Screen1"), m_client);
    Button2->setGeometry(0, 328, 361, 30);
    Button3 = new QPushButton(QStringLiteral("Screen2"), m_client);
    Button3->setGeometry(360, 328, 361, 30);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    Timer1 = new QTimer(this);
    // Timer1 drives the round-robin poll every 70 ms; Timer2 blinks the names of offline receivers
    // every 300 ms.
    Timer1->setInterval(70);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(300);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    Table().setListener(this);
    PanelAntennaLetterSource = &MainScreenAntennaLetter;
    ComLink &link = Link();
    // The link fills the Serial Port submenu; only items 1..6 exist, so any other index is
    // ignored.
    link.AddComPortItem = [this](int index, const std::string &name) {
        if (index < 1 || index > 6)
            return;
        COMItems[static_cast<size_t>(index)]->setEnabled(true);
        COMItems[static_cast<size_t>(index)]->setText(QString::fromStdString(name));
    };
    link.CheckComPortItem = [this](int index) {
        if (index >= 1 && index <= 6)
            COMItems[static_cast<size_t>(index)]->setChecked(true);
    };
    link.UncheckComPortItem = [this](int index) {
        if (index >= 1 && index <= 6)
            COMItems[static_cast<size_t>(index)]->setChecked(false);
    };
}

// Detaches every callback that holds this form, so the link and the table no longer call into a
// destroyed window.
TForm1::~TForm1()
{
    Table().setListener(nullptr);
    ComLink &link = Link();
    link.AddComPortItem = nullptr;
    link.CheckComPortItem = nullptr;
    link.UncheckComPortItem = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateMenus()
{
    // A checkable item's handler decides the check mark itself: undo the
    // toggle that Qt makes before the handler runs.
    auto handler = [this](QAction *a, void (TForm1::*fn)()) {
        connect(a, &QAction::triggered, this, [this, a, fn] {
            if (a->isCheckable())
                a->setChecked(!a->isChecked());
            (this->*fn)();
        });
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    Load1 = AddItem(file, QStringLiteral("Load"), QKeySequence(Qt::CTRL | Qt::Key_L));
    Save1 = AddItem(file, QStringLiteral("Save "), QKeySequence(Qt::CTRL | Qt::Key_S));
    Exit1 = AddItem(file, QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_X));
    handler(Load1, &TForm1::Load1Click);
    handler(Save1, &TForm1::Save1Click);
    handler(Exit1, &TForm1::Exit1Click);

    QMenu *receiver = menuBar()->addMenu(QStringLiteral("Receiver"));
    AutoDetectReceivers1 = AddItem(receiver, QStringLiteral("Auto Detect Receivers"), QKeySequence(Qt::CTRL | Qt::Key_D));
    Reconnect1 = AddItem(receiver, QStringLiteral("Reconnect"), QKeySequence(Qt::CTRL | Qt::Key_C));
    HideUnusedPanel1 = AddItem(receiver, QStringLiteral("Hide Unused Panel"), QKeySequence(Qt::CTRL | Qt::Key_H));
    FullView1 = AddItem(receiver, QStringLiteral("Full View"), QKeySequence(Qt::CTRL | Qt::Key_F));
    HideUnusedPanel1->setCheckable(true);
    FullView1->setCheckable(true);
    handler(AutoDetectReceivers1, &TForm1::AutoDetectReceivers1Click);
    handler(Reconnect1, &TForm1::Reconnect1Click);
    handler(HideUnusedPanel1, &TForm1::HideUnusedPanel1Click);
    handler(FullView1, &TForm1::FullView1Click);

    QMenu *option = menuBar()->addMenu(QStringLiteral("Option"));
    SerialPort1 = option->addMenu(QStringLiteral("Serial Port"));
    for (int i = 1; i <= 6; ++i) {
        QAction *a = SerialPort1->addAction(QString());
        a->setEnabled(false);
        a->setCheckable(true);
        // The items only show state: a click changes nothing.
        connect(a, &QAction::triggered, a, [a] { a->setChecked(!a->isChecked()); });
        COMItems[static_cast<size_t>(i)] = a;
    }
    BaudRate1 = option->addMenu(QStringLiteral("Baud Rate"));
    BaudRate1->addAction(QStringLiteral("115200"))->setEnabled(false);
    QMenu *tv = option->addMenu(QStringLiteral("TV Channel"));
    Australia1 = AddItem(tv, QStringLiteral("Australia"));
    China1 = AddItem(tv, QStringLiteral("China"));
    Europe1 = AddItem(tv, QStringLiteral("Europe"));
    Japan1 = AddItem(tv, QStringLiteral("Japan"));
    Taiwan1 = AddItem(tv, QStringLiteral("Taiwan"));
    USA1 = AddItem(tv, QStringLiteral("USA"));
    // Regions are numbered 1..6 in menu order, Australia to USA; TvRegion and the stored setting
    // use these numbers.
    int region = 1;
    for (QAction *a : {Australia1, China1, Europe1, Japan1, Taiwan1, USA1}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a, region] {
            a->setChecked(!a->isChecked());
            SelectTvRegion(region);
        });
        ++region;
    }
    // Taiwan is checked until FormCreate reads the stored region.
    Taiwan1->setChecked(true);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    Content1 = AddItem(help, QStringLiteral("Content"), QKeySequence(Qt::CTRL | Qt::Key_O));
    About1 = AddItem(help, QStringLiteral("About"), QKeySequence(Qt::CTRL | Qt::Key_A));
    handler(Content1, &TForm1::Content1Click);
    handler(About1, &TForm1::About1Click);
}

// ---------------------------------------------------------------------------
// Start and end

void TForm1::FormCreate()
{
    // The scan progress form is shown during the first port search; a quit during the search
    // returns and leaves the forms as they are.
    if (Form4)
        Form4->show();
    Scan.EnumerateComPorts();
    if (ProgramEnding)
        return;
    if (Form4)
        Form4->hide();
    if (Form2) {
        Form2->hide();
        // The splash is hidden and its timer stopped once the search is done.
        Form2->Timer2->stop();
    }
    // The stored region is read and checked in the menu only after the search.
    TvRegion = ReadStoredTvRegion();
    CheckTvRegionItem();
}

// The EQ tool counts as present when it holds the line or its window exists; every handler that
// touches the port then returns without acting.
bool TForm1::EqToolWindowExists() const
{
    return EqToolHasTheLine() || platform::MessageChannel::windowExists(QStringLiteral("Lumorin.Net"));
}

// Called from closeEvent; false keeps the window open. Quitting is refused while the EQ tool is
// present or a scan runs, and also when the user cancels.
bool TForm1::FormCloseQuery()
{
    // A scan under way owns the line; the close waits for its end.
    if (EqToolWindowExists() || ScanRunning)
        return false;
    if (!Dialogs().askQuit())
        return false;
    Timer1->stop();
    return true;
}

// Sends the release command twice, 200 ms apart, then closes the port and stores the TV region. A
// failed store is only reported, with the path.
void TForm1::ReleaseAndClose()
{
    Timer1->stop();
    ComLink &link = Link();
    for (int i = 0; i < 2; ++i) {
        link.CommandBuffer = msg::ReleaseCommand();
        link.SendCommand();
        platform::sleepMs(200);
    }
    link.CloseComPort();
    std::string where;
    if (!StoreTvRegion(TvRegion, &where))
        Dialogs().message(QStringLiteral("Cannot write the TV region to \"%1\".")
                              .arg(QDir::toNativeSeparators(QString::fromStdString(where))));
}

void TForm1::FormClose()
{
    ReleaseAndClose();
    EndProgram();
}

void TForm1::Exit1Click()
{
    if (EqToolWindowExists() || ScanRunning)
        return;
    if (!Dialogs().askQuit())
        return;
    ReleaseAndClose();
    EndProgram();
}

// m_closing lets the next closeEvent pass without asking again. Closing the splash ends the
// program, since quitting on the last window is off; with no splash the application quits
// directly.
void TForm1::EndProgram()
{
    m_closing = true;
    // A sweep or a recording on an open page ends with the program.
    CloseDetailPages();
    Timer1->stop();
    Timer2->stop();
    if (Form2)
        Form2->close();
    else
        QCoreApplication::quit();
}

// The close button and every close() call come here. Once EndProgram has set m_closing, the close
// is accepted at once.
void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TForm1::ReceiverAddressError(int slot)
{
    // The receiver is already out of the poll; the bank goes on.
    MarkOffline(slot);
    // The address is read after MarkOffline, from the slot's table entry.
    const QString address = QString::fromStdString(Table().Address(slot));
    Dialogs().message(QStringLiteral("Error ! Check Receiver's Address %1").arg(address));
}

void TForm1::ReportError(const std::exception &e)
{
    // The exception's text is shown as it stands, in the program's message box.
    Dialogs().message(QString::fromStdString(e.what()));
}

// ---------------------------------------------------------------------------
// Discovery

void TForm1::ShowScanHeading(const std::string &text)
{
    if (Form4)
        Form4->Label1->setText(QString::fromStdString(text));
}

void TForm1::ShowScanProgress(int position, const std::string &skipText)
{
    if (!Form4)
        return;
    // Clamped to the bar's range of 0..64.
    Form4->ProgressBar1->setValue(std::clamp(position, 0, 64));
    Form4->Label2->setText(QString::fromStdString(skipText));
}

// Runs pending events inside the scan loop; this is how a SKIP click or a quit reaches a running
// scan.
void TForm1::ProcessEvents()
{
    QCoreApplication::processEvents();
}

// Every child of the panel is watched as well, because a mouse event goes to the child under the
// cursor. Both buttons act on the selected receiver, which the preceding mouse move has set.
void TForm1::WatchPanel(ReceiverPanel *panel)
{
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
    for (QWidget *w : panel->findChildren<QWidget *>()) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    connect(panel->speakerButton, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(panel->detailButton, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void TForm1::CreateK26Panel(int slot)
{
    auto *p = new ReceiverPanel(slot, ReceiverPanel::Family::K26, m_client);
    // A new panel goes at the build cursor (PanelColumn, PanelRow), one panel width per column and
    // 80 pixels per row; BuildPanel then moves the cursor on.
    p->move((PanelColumn - 1) * p->width(), PanelRow * 80);
    Panels[static_cast<size_t>(slot)] = p;
    WatchPanel(p);
}

void TForm1::CreateM4bPanel(int slot)
{
    auto *p = new ReceiverPanel(slot, ReceiverPanel::Family::M4b, m_client);
    p->move((PanelColumn - 1) * p->width(), PanelRow * 80);
    Panels[static_cast<size_t>(slot)] = p;
    WatchPanel(p);
}

void TForm1::BuildPanel(int slot, const std::string &family)
{
    if (!ReceiverTable::ValidSlot(slot))
        return;
    ReceiverPanel *old = Panels[static_cast<size_t>(slot)];
    // Only a rebuild after the first scan keeps the old panel's geometry, visibility and enabled
    // state. On the first scan any old panel is replaced and the cursor moves on.
    const bool replace = old && Scan.PanelsBuilt;
    const QRect oldGeometry = old ? old->geometry() : QRect();
    const bool oldVisible = old && old->isVisible();
    const bool oldEnabled = old && old->isEnabled();
    // The slot is set to null right after the delete and before the new panel is made.
    delete old;
    Panels[static_cast<size_t>(slot)] = nullptr;

    if (family == "M4b")
        CreateM4bPanel(slot);
    else
        CreateK26Panel(slot);
    ReceiverPanel *p = Panels[static_cast<size_t>(slot)];
    if (replace) {
        // A receiver of the other family found in a later scan gets its own
        // panel in the place of the old one.
        p->setGeometry(oldGeometry);
        p->setEnabled(oldEnabled);
        p->setVisible(oldVisible);
        return;
    }
    // The cursor wraps after column 8. From PanelColumn 1, eight builds end on column 8; the ninth
    // build sets column 0, adds a row and lands on column 1.
    if (PanelColumn > 7) {
        PanelColumn = 0;
        PanelRow += 1;
    }
    PanelColumn += 1;
}

// Empty for an invalid slot or a slot without a panel; the scan compares this with the model it
// found.
std::string TForm1::PanelFamily(int slot) const
{
    if (!ReceiverTable::ValidSlot(slot) || !Panels[static_cast<size_t>(slot)])
        return {};
    return Panels[static_cast<size_t>(slot)]->familyName().toStdString();
}

void TForm1::NoComPort()
{
    // Shown by the scan when probing found no port at all.
    Dialogs().message(QStringLiteral("Can't Open COM Port"));
}

void TForm1::PortNotOpened(const std::string &why)
{
    // `why` names the port and the reason, as the link gave them.
    Dialogs().message(QStringLiteral("Can't Open %1").arg(QString::fromStdString(why)));
}

void TForm1::PortConnected()
{
    // The poll starts once a port with receivers is open.
    Timer1->start();
}

void TForm1::ScanFinished()
{
    ShowScreen1();
    // Receivers taken out during the scan (address error) show offline.
    const ReceiverTable &t = Table();
    // MarkOffline also starts Timer2, so these names begin to blink.
    for (int s = 1; s <= t.ReceiverCount && ReceiverTable::ValidSlot(s); ++s)
        if (t.RxOffline[static_cast<size_t>(s)] == 1)
            MarkOffline(s);
}

// Prepares a new scan from nothing. It clears the offline marks, closes the port and blanks the
// bars, labels, lamps and speaker glyphs of the used panels. It then hides all 64 panels and
// resets the build cursor and PanelsBuilt, so the next scan builds every panel afresh from
// position one.
void TForm1::ResetPanelsForRescan()
{
    ReceiverTable &t = Table();
    t.RxOffline.fill(0);
    Link().CloseComPort();
    for (int s = 1; s <= t.ReceiverCount && s <= 64; ++s) {
        ReceiverPanel *p = Panels[static_cast<size_t>(s)];
        if (!p)
            continue;
        for (LevelBar *b : {p->bar1, p->bar2, p->bar3})
            b->setValue(0);
        p->nameLabel->hide();
        p->secondLabel->hide();
        for (PanelLamp *l : {p->lamp1, p->lamp2, p->lamp3})
            l->hide();
        p->speakerButton->setIcon(QIcon());
        p->speakerButton->setProperty("glyph", QString());
    }
    for (int s = 1; s <= 64; ++s)
        if (ReceiverPanel *p = Panels[static_cast<size_t>(s)])
            p->hide();
    PanelColumn = 1;
    PanelRow = 0;
    Scan.PanelsBuilt = false;
    // The count is cleared last; the blanking loop above still used the old count.
    t.ReceiverCount = 0;
}

// Refused while the EQ tool is present or a scan runs. Otherwise both timers stop and the detail
// pages close before the reset, and the progress form shows.
bool TForm1::BeginRescan()
{
    if (EqToolWindowExists() || ScanRunning)
        return false;
    Timer1->stop();
    Timer2->stop();
    CloseDetailPages();
    ResetPanelsForRescan();
    if (Form4)
        Form4->show();
    return true;
}

void TForm1::EndRescan()
{
    if (Form4)
        Form4->hide();
    // After a rescan the Full View mark is cleared and Screen1 is drawn afresh.
    FullView1->setChecked(false);
    ShowScreen1();
}

void TForm1::AutoDetectReceivers1Click()
{
    if (!BeginRescan())
        return;
    Scan.EnumerateComPorts();
    // A quit during the scan returns and leaves the progress form as it is.
    if (ProgramEnding)
        return;
    EndRescan();
}

void TForm1::Reconnect1Click()
{
    if (!BeginRescan())
        return;
    // Reconnect scans only the current port; the poll restarts only when receivers answered.
    const bool found = Scan.ReconnectCurrentPort();
    if (ProgramEnding)
        return;
    if (found)
        Timer1->start();
    EndRescan();
}

namespace {
// The main screen's side of applying a settings file.
class MainScreenLoadView : public settingsfile::LoadView {
public:
    explicit MainScreenLoadView(TForm1 &form) : m_form(form) {}
    void ShowName(int slot, const std::string &text) override { m_form.ShowName(slot, text); }
    void SetSpeakerGlyph(const std::string &statusText) override { m_form.SetSpeakerGlyph(statusText); }
    // A refusal to tune an offline receiver is shown as a plain message.
    void TuneOffline(const std::string &text) override { Dialogs().message(QString::fromStdString(text)); }

private:
    TForm1 &m_form;
};

// Returns the chosen .kvn path, or an empty string when the dialog is cancelled.
QString SettingsFileDialog(QWidget *parent, bool save)
{
    QFileDialog dialog(parent);
    dialog.setNameFilter(QStringLiteral("*.kvn"));
    dialog.setDefaultSuffix(QStringLiteral("kvn"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

void TForm1::Load1Click()
{
    // Needs at least one receiver, no scan and no EQ tool. Both timers stop during the dialog and
    // the load, and restart on every path after it, the error paths included.
    if (EqToolWindowExists() || ScanRunning || Table().ReceiverCount == 0)
        return;
    Timer1->stop();
    Timer2->stop();
    const QString path = SettingsFileDialog(this, false);
    if (!path.isEmpty()) {
        std::string bytes, error;
        // The read is limited to settingsfile::MaxFileBytes; a failed read is reported and nothing
        // is parsed.
        if (!platform::ReadWholeFile(path.toStdString(), settingsfile::MaxFileBytes, bytes, &error)) {
            Dialogs().message(QStringLiteral("Cannot read %1: %2").arg(path, QString::fromStdString(error)));
        } else {
            // Nothing of a file with a single bad line goes on the line.
            const settingsfile::ParsedFile file = settingsfile::ParseFile(bytes);
            try {
                settingsfile::LoadCheck check;
                check.refused = file.refused;
                // A file that failed to parse keeps its refusals and is never checked against the
                // receivers.
                if (file.ok())
                    check = settingsfile::CheckAgainstReceivers(Link(), Table(), file.lines);
                if (!check.ok()) {
                    Dialogs().message(QStringLiteral("%1 was not loaded; no setting was sent.\n%2")
                                          .arg(path, QString::fromStdString(settingsfile::RefusalText(check.refused))));
                } else {
                    MainScreenLoadView view(*this);
                    // Lines that did not answer during the check are passed to ApplySettings.
                    const settingsfile::LoadResult r =
                        settingsfile::ApplySettings(Link(), Table(), file.lines, &view, check.unanswered);
                    // A file that changed nothing says why, as does one that
                    // changed less than it holds. Settings sent that no
                    // receiver acknowledged changed nothing either.
                    const QString report = QString::fromStdString(settingsfile::LoadReport(r, file.lines));
                    // With no applied slots nothing was sent; with no taken slots the settings
                    // were sent but no receiver took them. Otherwise a message appears only when
                    // the report lists exceptions.
                    if (r.appliedSlots.empty())
                        Dialogs().message(QStringLiteral("%1 was not loaded; no setting was sent.\n%2").arg(path, report));
                    else if (r.takenSlots.empty())
                        Dialogs().message(
                            QStringLiteral("%1 was not loaded; no receiver took any of its settings.\n%2").arg(path, report));
                    else if (!report.isEmpty())
                        Dialogs().message(QStringLiteral("%1 was loaded, with these exceptions:\n%2").arg(path, report));
                }
            } catch (const std::exception &e) {
                ReportError(e);
            }
        }
    }
    Timer1->start();
    Timer2->start();
}

void TForm1::Save1Click()
{
    if (EqToolWindowExists() || ScanRunning || Table().ReceiverCount == 0)
        return;
    Timer1->stop();
    Timer2->stop();
    settingsfile::SaveResult result;
    bool write = false;
    // Collects the settings again each time the user picks Retry. Save the Others keeps only the
    // answered lines; any other choice ends without writing.
    for (;;) {
        result = settingsfile::CollectSettings(Link(), Table());
        if (result.complete()) {
            write = true;
            break;
        }
        // A line of a receiver that did not answer would carry another
        // receiver's values, or a field that does not fit: it is never
        // written. The user may try again, or save the others without it.
        QMessageBox box(QMessageBox::Question, Caption,
                        QStringLiteral("The settings of these receivers cannot be saved:\n%1\nRetry asks them again; "
                                       "Save the Others writes the file without them.")
                            .arg(QString::fromStdString(settingsfile::ProblemText(result.problems))),
                        QMessageBox::Retry | QMessageBox::Cancel, this);
        QPushButton *others = box.addButton(QStringLiteral("Save the Others"), QMessageBox::AcceptRole);
        others->setObjectName(QStringLiteral("SaveOthers"));
        box.setDefaultButton(QMessageBox::Retry);
        box.exec();
        if (box.clickedButton() == others) {
            result.lines = settingsfile::AnsweredLines(result);
            // With no answered line left, nothing is written and the reason is shown.
            write = !result.lines.empty();
            if (!write)
                Dialogs().message(QStringLiteral("Nothing was saved: no receiver's settings can be saved.\n%1")
                                      .arg(QString::fromStdString(settingsfile::ProblemText(result.problems))));
            break;
        }
        // Any button other than Retry, or the box closed, ends the loop with write still false.
        if (box.clickedButton() != box.button(QMessageBox::Retry))
            break;
    }
    if (write) {
        const QString path = SettingsFileDialog(this, true);
        std::string error;
        // A cancelled save dialog writes nothing and shows nothing.
        if (!path.isEmpty()
            && !platform::WriteFileReplacing(path.toStdString(), settingsfile::FormatFile(result.lines), &error))
            Dialogs().message(QStringLiteral("%1 was not saved (%2); the file on disk is unchanged.")
                                  .arg(path, QString::fromStdString(error)));
    }
    Timer1->start();
    Timer2->start();
}

// ---------------------------------------------------------------------------
// Panels and polling

void TForm1::Timer1Timer()
{
    // m_inPoll stops a tick from entering the poll again while one is running, for example when
    // events run inside Poll.Tick.
    if (m_inPoll || ScanRunning || ProgramEnding)
        return;
    // While the EQ tool has the port, nobody is marked offline. Any other
    // closed or failed port (a line unplugged, a port not opened again after
    // the tool) reads as silence: the receivers go offline, each try costing
    // no wait, and the 70 ms ticks keep the pace.
    if (PollingEnabled != 1 || EqToolWindowExists())
        return;
    // PollingEnabled is set to 0 when a detail page opens, so ticks do nothing until it is 1
    // again.
    m_inPoll = true;
    Poll.Tick();
    m_inPoll = false;
}

void TForm1::Timer2Timer()
{
    // The blinking also stops while the EQ tool is present.
    if (EqToolWindowExists())
        return;
    const ReceiverTable &t = Table();
    for (int s = 1; s <= t.ReceiverCount && s <= 64; ++s) {
        ReceiverPanel *p = Panels[static_cast<size_t>(s)];
        if (!p || t.RxOffline[static_cast<size_t>(s)] != 1)
            continue;
        // Offline names switch between red and silver text on white at each 300 ms tick.
        const QColor text = p->nameTextColour() == PanelColour::Red ? PanelColour::Silver : PanelColour::Red;
        p->setNameColours(text, PanelColour::White);
    }
}

// Disables both buttons and zeroes the bars, and starts Timer2 if it is not running. The table's
// offline flag is left as it is.
void TForm1::MarkOffline(int slot)
{
    ReceiverPanel *p = ReceiverTable::ValidSlot(slot) ? Panels[static_cast<size_t>(slot)] : nullptr;
    if (p) {
        p->speakerButton->setEnabled(false);
        p->detailButton->setEnabled(false);
    }
    if (!Timer2->isActive())
        Timer2->start();
    if (p)
        for (LevelBar *b : {p->bar1, p->bar2, p->bar3})
            b->setValue(0);
}

void TForm1::MarkOnline(int slot)
{
    ReceiverPanel *p = ReceiverTable::ValidSlot(slot) ? Panels[static_cast<size_t>(slot)] : nullptr;
    if (!p)
        return;
    // Restores white text on green.
    p->setNameColours(PanelColour::White, PanelColour::Green);
    p->speakerButton->setEnabled(true);
    p->detailButton->setEnabled(true);
}

void TForm1::ReceiverLabelDblClick()
{
    // While the EQ tool may hold the port, the click neither asks nor takes
    // the port back.
    if (ScanRunning || EqToolWindowExists())
        return;
    // The slot comes from the mouse move that arrived with the double click.
    Poll.Reactivate(Table().SelectedIndex);
}

void TForm1::ReceiverLabelMouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (!Form6)
        return;
    // The right button opens Display Select at the cursor; any other button closes it.
    if (button == Qt::RightButton) {
        Form6->move(globalPos);
        Form6->show();
    } else {
        Form6->close();
    }
}

void TForm1::FormMouseDown()
{
    if (Form6)
        Form6->close();
}

void TForm1::BitBtn1Click()
{
    if (EqToolWindowExists() || ScanRunning)
        return;
    // Nothing happens when the mouse is over no used receiver.
    if (Table().SelectedAddress.empty())
        return;
    Poll.ToggleMute();
}

void TForm1::BitBtn2Click()
{
    if (EqToolWindowExists() || ScanRunning)
        return;
    ReceiverTable &t = Table();
    if (t.SelectedAddress.empty() || !ReceiverTable::ValidSlot(t.SelectedIndex))
        return;
    // The open pages close first. Polling is switched off only when a K26 or M4b page opens; a
    // slot of another model opens nothing.
    try {
        CloseDetailPages();
        const std::string &model = t.RxModel[static_cast<size_t>(t.SelectedIndex)];
        if (model == "K26") {
            PollingEnabled = 0;
            OpenDetailPageK26(t.SelectedIndex);
        } else if (model == "M4b") {
            PollingEnabled = 0;
            OpenDetailPageM4b(t.SelectedIndex);
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// Walks up from the widget under the point to the first ReceiverPanel. Only a panel placed
// directly on the client area selects its slot; anything else selects 0 and clears the address.
void TForm1::FormMouseMove(const QPoint &clientPos)
{
    ReceiverTable &t = Table();
    int index = 0;
    for (QWidget *w = m_client->childAt(clientPos); w; w = w->parentWidget()) {
        if (auto *p = qobject_cast<ReceiverPanel *>(w)) {
            if (p->parentWidget() == m_client)
                index = p->slot();
            break;
        }
        if (w == m_client)
            break;
    }
    t.SelectedIndex = index;
    // The address is copied only for a slot within the receiver count; an empty address stops the
    // panel buttons.
    if (index >= 1 && index <= 64 && index <= t.ReceiverCount)
        t.SelectedAddress = t.RxAddress[static_cast<size_t>(index)];
    else
        t.SelectedAddress.clear();
    // The hit test leaves every panel without a caption.
    for (int s = 1; s <= 64; ++s)
        if (ReceiverPanel *p = Panels[static_cast<size_t>(s)]; p && !p->caption().isEmpty())
            p->setCaption(QString());
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QMainWindow::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QMainWindow::eventFilter(watched, event);
    auto *m = static_cast<QMouseEvent *>(event);
    // A position from a child widget is mapped into client coordinates before the hit test.
    const QPoint clientPos = w == m_client ? m->position().toPoint() : w->mapTo(m_client, m->position().toPoint());
    // Every watched move, press or double click updates the selection first, so the handlers below
    // act on the slot under the cursor.
    FormMouseMove(clientPos);
    if (type == QEvent::MouseMove)
        return false;
    if (w == m_client) {
        if (type == QEvent::MouseButtonPress)
            FormMouseDown();
        return false;
    }
    auto *panel = qobject_cast<ReceiverPanel *>(w->parentWidget());
    // Only the name label's presses and double clicks are handled; clicks on other children pass
    // on.
    if (panel && w == panel->nameLabel) {
        if (type == QEvent::MouseButtonPress)
            ReceiverLabelMouseDown(m->button(), m->globalPosition().toPoint());
        else
            ReceiverLabelDblClick();
        // Taken here: passed on, the click would reach the form and close
        // the pop-up it has just opened.
        return true;
    }
    return false;
}

QPixmap TForm1::LoadGlyph(const std::string &statusText)
{
    // Status bits 0 or 1 give the speaker-on bitmap and 2 or 3 the off bitmap, loaded from the
    // program's directory.
    const int s = statusText.empty() ? 0 : (static_cast<unsigned char>(statusText[0]) & 3);
    const QString name = (s == 0 || s == 1) ? QStringLiteral("sp_on.bmp") : QStringLiteral("sp_off.bmp");
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QPixmap glyph;
    if (!glyph.load(path, "BMP")) {
        // Told once; the buttons then go without a glyph.
        if (!m_glyphErrorShown) {
            m_glyphErrorShown = true;
            Dialogs().message(QStringLiteral("Cannot open file \"%1\".").arg(QDir::toNativeSeparators(path)));
        }
        return {};
    }
    return glyph;
}

void TForm1::SetSpeakerGlyph(const std::string &statusText)
{
    const int s = statusText.empty() ? 0 : (static_cast<unsigned char>(statusText[0]) & 3);
    // The name is worked out again to tag the button; when the load fails the button still gets an
    // empty icon and the name.
    const QString name = (s == 0 || s == 1) ? QStringLiteral("sp_on.bmp") : QStringLiteral("sp_off.bmp");
    const QPixmap glyph = LoadGlyph(statusText);
    // Applies to the selected slot's panel, and the same glyph goes to the open detail page.
    const int slot = Table().SelectedIndex;
    if (ReceiverTable::ValidSlot(slot)) {
        if (ReceiverPanel *p = Panels[static_cast<size_t>(slot)]) {
            p->speakerButton->setIcon(QIcon(glyph));
            p->speakerButton->setProperty("glyph", name);
        }
    }
    SetDetailPageMuteGlyph(glyph);
}

void TForm1::ShowName(int slot, const std::string &text)
{
    // An invalid slot or a missing panel is skipped without a message.
    if (!ReceiverTable::ValidSlot(slot))
        return;
    ReceiverPanel *p = Panels[static_cast<size_t>(slot)];
    if (!p)
        return;
    p->setNameText(QString::fromStdString(text));
    p->nameLabel->show();
    p->setNameColours(PanelColour::White, PanelColour::Green);
}

void TForm1::ShowK26Levels(int slot, const K26PanelLevels &lv)
{
    if (!ReceiverTable::ValidSlot(slot))
        return;
    ReceiverPanel *p = Panels[static_cast<size_t>(slot)];
    // Levels for a slot whose panel is of the other family are ignored.
    if (!p || p->family() != ReceiverPanel::Family::K26)
        return;
    p->afBar()->setValue(lv.afBar);
    p->barA()->setValue(lv.barA);
    p->barB()->setValue(lv.barB);
    p->setSecondText(QString::fromStdString(lv.batteryText));
    // With the battery off, the second label shows, the battery lamp hides and the RF lamp turns
    // red. Otherwise the battery lamp shows and the RF lamp is lime.
    if (lv.batteryOff) {
        p->secondLabel->show();
        p->batteryLamp()->hide();
        p->rfLamp()->setColour(PanelColour::Red);
    } else {
        p->batteryLamp()->show();
        p->rfLamp()->setColour(PanelColour::Lime);
    }
    p->rfLamp()->show();
    p->pilotLamp()->show();
}

void TForm1::ShowM4bLevels(int slot, const M4bPanelLevels &lv)
{
    if (!ReceiverTable::ValidSlot(slot))
        return;
    ReceiverPanel *p = Panels[static_cast<size_t>(slot)];
    if (!p || p->family() != ReceiverPanel::Family::M4b)
        return;
    p->afBar()->setValue(lv.afBar);
    p->rfBar()->setValue(lv.rfBar);
    p->setSecondText(QString::fromStdString(lv.modeText));
    p->batteryBar()->setValue(lv.batteryBar);
}

std::string TForm1::PanelAntennaLetter(int slot) const
{
    if (!ReceiverTable::ValidSlot(slot))
        return {};
    const ReceiverPanel *p = Panels[static_cast<size_t>(slot)];
    if (!p || p->family() != ReceiverPanel::Family::M4b)
        return {};
    // The M4b panel's second label text, as it stands; any other family gives an empty string.
    return p->secondLabel->text().toStdString();
}

// ---------------------------------------------------------------------------
// Layouts and display modes

void TForm1::SetFormSize(int width, int height)
{
    // The sizes are those of the whole window; Qt sizes the window without
    // its title bar.
    m_formSize = QSize(width, height);
    resize(width, height - 28);
}

void TForm1::Place(int slot, int position)
{
    // The panel goes into a 90 by 80 grid cell; a slot without a panel is skipped.
    if (ReceiverPanel *p = Panels[static_cast<size_t>(slot)])
        p->setGeometry(GridLeft(position), GridTop(position), GridCellWidth, GridCellHeight);
}

namespace {
void Apply(ReceiverPanel *p, const PanelPlacement &pl)
{
    if (!p)
        return;
    // A placement with keepVisibility set still has its visibility applied here.
    p->setEnabled(pl.enabled);
    p->setVisible(pl.visible);
}

// The button of the screen being shown is in the heavy system face, the
// other in the dialog face. Where those faces are not installed the
// substitute keeps the difference by weight.
void MarkCurrentScreen(QPushButton *current, QPushButton *other)
{
    QFont heavy = current->font();
    heavy.setFamily(QStringLiteral("@System"));
    heavy.setBold(true);
    current->setFont(heavy);
    QFont plain = other->font();
    plain.setFamily(QStringLiteral("MS Sans Serif"));
    plain.setBold(false);
    other->setFont(plain);
}
} // namespace

void TForm1::ShowScreen1()
{
    const int count = Table().ReceiverCount;
    const bool hide = HideUnusedPanel1->isChecked();
    // Position k takes slot k, and slot k + 32 gets the default placement, which hides and
    // disables it.
    for (int k = 1; k <= 32; ++k) {
        Place(k, k);
        Apply(Panels[static_cast<size_t>(k + 32)], PanelPlacement {});
        Apply(Panels[static_cast<size_t>(k)], ScreenPlacement(1, k, count, hide));
    }
    // 730 by 410 is the whole window, so the client is 382 high.
    SetFormSize(730, 410);
    Button2->show();
    Button3->show();
    MarkCurrentScreen(Button2, Button3);
}

void TForm1::ShowScreen2()
{
    const int count = Table().ReceiverCount;
    const bool hide = HideUnusedPanel1->isChecked();
    for (int k = 1; k <= 32; ++k)
        Apply(Panels[static_cast<size_t>(k)], PanelPlacement {});
    for (int k = 33; k <= 64; ++k) {
        // Slot k goes to position k − 32, so slot 33 sits top left.
        Place(k, k - 32);
        Apply(Panels[static_cast<size_t>(k)], ScreenPlacement(2, k, count, hide));
    }
    SetFormSize(730, 410);
    Button2->show();
    Button3->show();
    MarkCurrentScreen(Button3, Button2);
}

void TForm1::LayoutAllPanels()
{
    for (int s = 1; s <= 64; ++s) {
        Place(s, s);
        if (ReceiverPanel *p = Panels[static_cast<size_t>(s)]) {
            p->setEnabled(true);
            p->show();
        }
    }
}

// The check mark works as a toggle. When it is already set, the view goes back to Screen1.
// Otherwise the window grows to 690 high, every slot sits at the grid position of its number and
// the screen buttons hide. The move to (150, 20) happens either way.
void TForm1::FullView1Click()
{
    move(150, 20);
    LayoutAllPanels();
    if (FullView1->isChecked()) {
        FullView1->setChecked(false);
        ShowScreen1();
        return;
    }
    SetFormSize(730, 690);
    const int count = Table().ReceiverCount;
    const bool hide = HideUnusedPanel1->isChecked();
    for (int s = 1; s <= 64; ++s) {
        const PanelPlacement pl = FullViewPlacement(s, count, hide);
        Place(s, pl.position);
        Apply(Panels[static_cast<size_t>(s)], pl);
    }
    FullView1->setChecked(true);
    Button2->hide();
    Button3->hide();
}

// Also a toggle. Switching off shows all 64 panels again in Full View, or redraws Screen1.
// Switching on puts each slot at its number's position and hides the panels above the receiver
// count.
void TForm1::HideUnusedPanel1Click()
{
    const int count = Table().ReceiverCount;
    if (HideUnusedPanel1->isChecked()) {
        HideUnusedPanel1->setChecked(false);
        if (FullView1->isChecked()) {
            for (int s = 1; s <= 64; ++s) {
                Place(s, s);
                if (ReceiverPanel *p = Panels[static_cast<size_t>(s)])
                    p->show();
            }
        } else {
            ShowScreen1();
        }
        return;
    }
    for (int s = 1; s <= 64; ++s) {
        Place(s, s);
        if (s > count)
            if (ReceiverPanel *p = Panels[static_cast<size_t>(s)])
                p->hide();
    }
    HideUnusedPanel1->setChecked(true);
}

void TForm1::ShowGroupChannel()
{
    if (ScanRunning)
        return;
    ReceiverTable &t = Table();
    try {
        // Reads each receiver's version status for its StatusChar, then builds the group and
        // channel text. A throw stops the remaining slots and is reported once.
        for (int s = 1; s <= t.ReceiverCount && s <= 64; ++s) {
            t.ReadVersionStatus(s);
            const size_t i = static_cast<size_t>(s);
            const std::string text = GroupChannelLabel(t.StatusChar, t.RxGroup[i], t.RxChannel[i]);
            if (ReceiverPanel *p = Panels[i])
                p->setNameText(QString::fromStdString(text));
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TForm1::ShowFrequency()
{
    ReceiverTable &t = Table();
    try {
        // Uses the stored RxFrequency codes and asks the receivers nothing.
        for (int s = 1; s <= t.ReceiverCount && s <= 64; ++s) {
            const size_t i = static_cast<size_t>(s);
            const std::string text = FrequencyLabel(t.RxFrequency[i]);
            if (ReceiverPanel *p = Panels[i])
                p->setNameText(QString::fromStdString(text));
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TForm1::ShowAddressName()
{
    const ReceiverTable &t = Table();
    for (int s = 1; s <= t.ReceiverCount && s <= 64; ++s) {
        const size_t i = static_cast<size_t>(s);
        if (ReceiverPanel *p = Panels[i])
            p->setNameText(QString::fromStdString(AddressNameLabel(t.RxAddress[i], t.RxName[i])));
    }
}

// ---------------------------------------------------------------------------
// TV region, help, About

void TForm1::UncheckTvRegionItems()
{
    for (QAction *a : {Australia1, China1, Europe1, Japan1, Taiwan1, USA1})
        a->setChecked(false);
}

void TForm1::CheckTvRegionItem()
{
    QAction *items[] = {Australia1, China1, Europe1, Japan1, Taiwan1, USA1};
    // A region outside 1..6 leaves the marks as they are.
    if (TvRegion < 1 || TvRegion > 6)
        return;
    UncheckTvRegionItems();
    items[TvRegion - 1]->setChecked(true);
}

void TForm1::SelectTvRegion(int region)
{
    TvRegion = region;
    CheckTvRegionItem();
}

void TForm1::Content1Click()
{
    // KVTHelp.chm is looked for in the current directory, not the program's directory.
    platform::openDocument(QDir::current().absoluteFilePath(QStringLiteral("KVTHelp.chm")));
}

void TForm1::About1Click()
{
    // The About box is only shown; it is never created here.
    if (Form5)
        Form5->show();
}
