/*
 * Main window holding 64 receiver panels, shown as two paged screens or one full view. It also
 * handles the scan and reconnect commands, the poll of live receivers, mute, the detail page and
 * the QOR wait on a pilot lamp. Form_Load reads the Function preferences, builds the panels, sizes
 * the receiver table to them, registers ReadAllAD as the RunMainPoll step and runs the first auto
 * detect. Panel i shows table entry i; scans pack receivers from the front, so panels
 * 0..ReceiverCount-1 are the live ones. Auto detect and reconnect are queued while module1() is
 * busy and run afterwards from a zero-interval timer.
 */
#include "frmmain.h"

#include "frmabout.h"
#include "frmchecknet.h"
#include "legacy/line/hexcodes.h"
#include "legacy/line/legacymessages.h"
#include "legacy/line/module1.h"
#include "legacy/line/polling.h"
#include "legacy/line/preferences.h"
#include "legacy/line/scan.h"
#include "legacy/widgets/pictures.h"
#include "legacy/widgets/twips.h"
#include "platform/clock.h"
#include "runloop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include <cstdio>
#include <exception>

namespace kvt {

namespace {
// The window returned by instance(); the destructor clears it only if it still points here.
frmMain *g_instance = nullptr;
const QColor Teal(0, 128, 128);
const QColor LightYellow(255, 255, 192);
const QColor LightBlue(128, 128, 255);
const QColor Green(0, 192, 0);

QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QString lampName(Lamp l)
{
    // Resource picture names of the battery lamps. None gives an empty name, which setLamp turns
    // into a cleared picture.
    switch (l) {
    case Lamp::Green: return QStringLiteral("GreenBall");
    case Lamp::Yellow: return QStringLiteral("YellowBall");
    case Lamp::Orange: return QStringLiteral("OrangeBall");
    case Lamp::Red: return QStringLiteral("RedBall");
    case Lamp::None: break;
    }
    return {};
}

void setLamp(ImageBox *box, const QString &name)
{
    // Comparing with the stored name avoids reloading and repainting the same picture on every
    // poll.
    if (name == box->pictureName())
        return; // unchanged: no repaint
    if (name.isEmpty())
        box->clearPicture();
    else
        box->setPicture(LoadResPicture(name), name);
}

void setSpeaker(QPushButton *b, const QString &name)
{
    b->setIcon(name.isEmpty() ? QIcon() : QIcon(LoadResPicture(name)));
    // The picture name is kept as a property, empty when the icon is cleared.
    b->setProperty("picture", name);
}

void setButtonTextColor(QPushButton *b, const QColor &c)
{
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, c);
    b->setPalette(p);
}
} // namespace

frmMain *frmMain::instance()
{
    return g_instance;
}

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    g_instance = this;
    setWindowTitle(QStringLiteral("Vandrel Main Screen"));
    m_client = new QWidget(this);
    setCentralWidget(m_client);

    // The menu bar and the popup menu come from the menu table; the scan
    // and view commands stay handlers of this form.
    MainScreenAccess access;
    // The menus reach panels only through these callbacks, which ignore indexes outside the
    // panels.
    access.window = this;
    access.displayMode = &DisplayMode;
    access.setNameLabel = [this](int i, const QString &text) {
        if (i >= 0 && i < panelCount())
            ShowPanelName(m_panels[static_cast<size_t>(i)].lbRname, text);
    };
    access.setMutePicture = [this](int i, bool muted) {
        if (i >= 0 && i < panelCount())
            setSpeaker(m_panels[static_cast<size_t>(i)].Mute,
                       muted ? QStringLiteral("SpeakerOFF") : QStringLiteral("SpeakerON"));
    };
    // Unload from a menu goes through the same quit question as closing the window.
    access.unload = [this] {
        bool cancel = false;
        Form_Unload(cancel);
    };
    m_menus = new MainScreenMenus(access);
    MainMenus &menus = m_menus->menus();
    mnuFile = menus.menu(QStringLiteral("mnuFile"));
    mnuReceiver = menus.menu(QStringLiteral("mnuReceiver"));
    mnuHelp = menus.menu(QStringLiteral("mnuHelp"));
    mnuPopupMenu = menus.popupMenu();
    mnuAuto = menus.action(QStringLiteral("mnuAuto"));
    mnuReconnect = menus.action(QStringLiteral("mnuReconnect"));
    mnuFullView = menus.action(QStringLiteral("mnuFullView"));
    mnuHide = menus.action(QStringLiteral("mnuHide"));
    mnuBaud1 = menus.action(QStringLiteral("mnuBaud1"));
    mnuExit = menus.action(QStringLiteral("mnuExit"));
    mnuAbout = menus.action(QStringLiteral("mnuAbout"));
    menus.onClick(QStringLiteral("mnuAuto"), [this](int) { mnuAuto_Click(); });
    menus.onClick(QStringLiteral("mnuReconnect"), [this](int) { mnuReconnect_Click(); });
    menus.onClick(QStringLiteral("mnuFullView"), [this](int) { mnuFullView_Click(); });
    menus.onClick(QStringLiteral("mnuHide"), [this](int) { mnuHide_Click(); });
    menus.onClick(QStringLiteral("mnuAbout"), [this](int) { mnuAbout_Click(); });

    Frame1 = new QFrame(m_client);
    Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Frame1->setAutoFillBackground(true);

    QFont pf(QStringLiteral("Arial"));
    pf.setPointSizeF(10.5);
    cmdPage1 = new QPushButton(QStringLiteral("Screen 1"), m_client);
    cmdPage2 = new QPushButton(QStringLiteral("Screen 2"), m_client);
    for (auto *b : {cmdPage1, cmdPage2}) {
        b->setFont(pf);
        // Only the height is fixed here (396 twips); ArrangePagedView sets the final geometry.
        b->resize(b->width(), twips::toPx(396));
    }
    connect(cmdPage1, &QPushButton::clicked, this, &frmMain::cmdPage1_Click);
    connect(cmdPage2, &QPushButton::clicked, this, &frmMain::cmdPage2_Click);

    // The designed panel.
    m_panels.push_back(CreateRcvPanel(m_client));
    connect(&Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    // 300 ms drives the blink of offline names in Timer1_Timer.
    Timer1.setInterval(300);
}

frmMain::~frmMain()
{
    if (g_instance == this)
        g_instance = nullptr;
    // Passes an empty RunMainPoll step in place of the ReadAllAD step that Form_Load set, which
    // captured this window.
    SetRunModeStep(RunMainPoll, {});
}

// Returns false when the line is free, so the caller runs now. Otherwise the command is queued and
// the zero-interval timer started once; UniqueConnection keeps runDeferred from being connected
// twice.
bool frmMain::deferWhileBusy(std::function<void()> command)
{
    if (!module1().Busy())
        return false;
    m_deferred.push_back(std::move(command));
    if (!m_deferTimer.isActive()) {
        m_deferTimer.setInterval(0);
        connect(&m_deferTimer, &QTimer::timeout, this, &frmMain::runDeferred, Qt::UniqueConnection);
        m_deferTimer.start();
    }
    return true;
}

void frmMain::runDeferred()
{
    // The timer keeps running, so the check repeats on each event pass until the line is free.
    if (module1().Busy())
        return; // still inside the operation: the next event pass looks again
    m_deferTimer.stop();
    // Swapping out first lets a command that defers again queue into a fresh list. Commands still
    // in the list after an end request are dropped.
    std::vector<std::function<void()>> commands;
    commands.swap(m_deferred);
    for (auto &command : commands) {
        if (EndRequested())
            break;
        command();
    }
}

void frmMain::Form_Load()
{
    Module1 &m = module1();
    Preferences &prefs = preferences();
    // From now on, write failures show as a warning over this window.
    prefs.setFailureSink([this](const std::string &message) {
        QMessageBox::warning(this, QStringLiteral("Vandrel"), QString::fromStdString(message));
    });
    setWindowIcon(ProgramIcon());
    // Only the exact text "1" enables the baud menu, and likewise QOR mode; anything else,
    // including a missing key, leaves them off.
    if (prefs.read("Function", "ChangeBaudrate") == "1")
        mnuBaud1->setEnabled(true);
    m_qorMode = prefs.read("Function", "MainQOR") == "1";
    m.TvType = TvTypeFromText(prefs.read("Function", "TVtype"));
    ShowTvRegion();
    // Panels must exist before any panel index is used; the receiver table is sized to them below.
    BuildRcvPanels();
    ArrangePagedView();
    if (m_qorMode)
        for (auto &p : m_panels)
            p.Label1->setText(QStringLiteral("QOR"));
    m.PanelCount = panelCount();
    // One fresh record per panel, 64 entries, all offline.
    m.ReceiverTable.assign(static_cast<size_t>(m.PanelCount), ReceiverRecord {});
    for (int i = 0; i < m.PanelCount; ++i)
        DisableRcvPanel(i);
    Timer1.start();
    // The poll step is registered before the first scan. The scan sets RunMode itself, and it is
    // set to RunMainPoll again after.
    SetRunModeStep(RunMainPoll, [this] { ReadAllAD(); });
    mnuAuto_Click();
    m.RunMode = RunMainPoll;
    // Identity and version are read only for entries the scan marked online.
    for (int i = 0; i < m.PanelCount; ++i) {
        if (m.ReceiverTable[static_cast<size_t>(i)].Online) {
            ReadIdentity(i);
            ReadVersion(i);
        }
    }
    DisplayMode = 0;
}

void frmMain::Form_Unload(bool &Cancel)
{
    // Asked at once, also from inside a scan, poll pass or QOR wait: those
    // process window messages only between two exchanges, so the line is
    // free here; a Yes ends them at their next step, a No lets them go on.
    if (m_quitAsking) {
        // A second close while the question is still open is refused without asking again.
        Cancel = true;
        return;
    }
    m_quitAsking = true;
    // ConfirmQuit, when set, answers in place of the message box.
    const bool yes = ConfirmQuit ? ConfirmQuit()
                                 : QMessageBox::question(this, QStringLiteral("Vandrel"),
                                                         QStringLiteral("Really want to QUIT ?"),
                                                         QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    m_quitAsking = false;
    if (!yes) {
        Cancel = true;
        return;
    }
    // The three release broadcasts go out only on an open port, and their replies are not awaited.
    if (module1().MSComm1->isOpen()) {
        std::string reply;
        for (int k = 0; k < 3; ++k)
            SendAndReceive(msg::ReleaseCommand(), 0, reply, msg::BroadcastTimeout);
    }
    EndProgram(0);
    hide();
}

void frmMain::closeEvent(QCloseEvent *e)
{
    // Once an end is requested, a close is accepted. Before that, every close goes through the
    // question and is ignored, even after Yes.
    if (EndRequested()) {
        e->accept();
        return;
    }
    bool cancel = false;
    Form_Unload(cancel);
    e->ignore(); // the loop ends the program; the window is hidden by then
}

void frmMain::BuildRcvPanels()
{
    // Panels 1..63 are added after panel 0; each is shown at once and placed by the arrange
    // methods.
    for (int i = 1; i <= 63; ++i) {
        m_panels.push_back(CreateRcvPanel(m_client));
        m_panels.back().RcvPanel->show();
    }
    // Every panel starts not hidden.
    m_hidden.assign(m_panels.size(), false);
    for (int i = 0; i < panelCount(); ++i) {
        RcvPanel &p = m_panels[static_cast<size_t>(i)];
        // i is captured by value, so each handler keeps its own panel index.
        connect(p.lbRname, &ClickLabel::clicked, this, [this, i] { lbRname_Click(i); });
        connect(p.lbRname, &ClickLabel::rightPressed, this, [this](const QPoint &at) {
            if (!mnuPopupMenu->isEmpty())
                mnuPopupMenu->popup(at);
        });
        // A button of a panel out of sight is no one's click (a key on a
        // button that kept the focus as its page went behind).
        connect(p.Mute, &QPushButton::clicked, this, [this, i] {
            if (panelOnScreen(i))
                Mute_Click(i);
        });
        connect(p.More, &QPushButton::clicked, this, [this, i] {
            if (panelOnScreen(i))
                More_Click(i);
        });
        // The pilot lamp's click is not filtered by panelOnScreen.
        connect(p.PILOT_SIGN, &ImageBox::clicked, this, [this, i] { PILOT_SIGN_Click(i); });
    }
}

void frmMain::centre(double widthTwips, double heightTwips)
{
    // The client size plus the menu bar height gives the fixed window size, centred in the
    // available area of the primary screen.
    const QSize client = twips::size(widthTwips, heightTwips);
    const int menu = menuBar()->sizeHint().height();
    setFixedSize(client.width(), client.height() + menu);
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}

void frmMain::ArrangePagedView()
{
    const double W = PanelWidthTwips, H = PanelHeightTwips;
    // Paged view: 8 columns by 4 rows per page. Panels i and i+32 share a place; for example,
    // panels 9 and 41 both sit at column 1, row 1.
    centre(8 * W + 312, 396 + 4 * H + 725);
    for (int i = 0; i < 32; ++i) {
        const QPoint at = twips::point((i % 8) * W + 100, (i / 8) * H);
        m_panels[static_cast<size_t>(i)].RcvPanel->move(at);
        m_panels[static_cast<size_t>(i + 32)].RcvPanel->move(at);
        // Raising panels 0..31 puts page 1 in front.
        m_panels[static_cast<size_t>(i)].RcvPanel->raise();
    }
    cmdPage1->setGeometry(twips::rect(100, 4 * H + 16, 4 * W, 396));
    cmdPage2->setGeometry(twips::rect(100 + 4 * W, 4 * H + 16, 4 * W, 396));
    cmdPage1->show();
    cmdPage2->show();
    QFont b1 = cmdPage1->font(), b2 = cmdPage2->font();
    b1.setBold(true);
    b2.setBold(false);
    cmdPage1->setFont(b1);
    cmdPage2->setFont(b2);
    Frame1->setGeometry(twips::rect(100, 0, 8 * W, 4 * H));
    m_fullView = false;
    setFront(Front::Page1);
}

void frmMain::ArrangeFullView()
{
    const double W = PanelWidthTwips, H = PanelHeightTwips;
    // Full view: 10 columns by 7 rows, so panel 63 lands at column 3, row 6.
    centre(10 * W + 312, 396 + 7 * H + 330);
    cmdPage1->hide();
    cmdPage2->hide();
    for (int i = 0; i < 64; ++i)
        m_panels[static_cast<size_t>(i)].RcvPanel->move(twips::point((i % 10) * W + 100, (i / 10) * H));
    Frame1->setGeometry(twips::rect(100, 0, 10 * W, 7 * H));
    m_fullView = true;
    setFront(Front::All);
}

void frmMain::cmdPage1_Click()
{
    QFont b1 = cmdPage1->font(), b2 = cmdPage2->font();
    b1.setBold(true);
    b2.setBold(false);
    cmdPage1->setFont(b1);
    cmdPage2->setFont(b2);
    for (int i = 0; i < 32; ++i)
        m_panels[static_cast<size_t>(i)].RcvPanel->raise();
    // In full view all panels stay in front.
    setFront(m_fullView ? Front::All : Front::Page1);
}

void frmMain::cmdPage2_Click()
{
    QFont b1 = cmdPage1->font(), b2 = cmdPage2->font();
    b1.setBold(false);
    b2.setBold(true);
    cmdPage1->setFont(b1);
    cmdPage2->setFont(b2);
    // Frame1 is raised before page 2, so it lies between the two pages.
    Frame1->raise();
    for (int i = 32; i < panelCount(); ++i)
        m_panels[static_cast<size_t>(i)].RcvPanel->raise();
    // The backdrop covers page 1 in either view.
    setFront(Front::Page2);
}

void frmMain::mnuFullView_Click()
{
    // Frame1 goes behind every panel first, whichever view follows.
    Frame1->lower();
    if (!mnuFullView->isChecked()) {
        int width = 0;
        // ScreenWidthPixels, when set, replaces the primary screen's width. Under 1024 pixels the
        // full view is refused and the check stays off.
        if (ScreenWidthPixels)
            width = ScreenWidthPixels();
        else if (const QScreen *s = QGuiApplication::primaryScreen())
            width = s->geometry().width();
        if (width >= 1024) {
            mnuFullView->setChecked(true);
            ArrangeFullView();
        } else {
            QMessageBox::information(this, QStringLiteral("Vandrel"),
                                     QStringLiteral("Your VGA monitor need at least 1024 x 768 resolution with small fonts!"));
        }
    } else {
        mnuFullView->setChecked(false);
        ArrangePagedView();
    }
}

bool frmMain::panelOnScreen(int i) const
{
    // Hidden panels, panels not visible in the client area and panels on the page behind all count
    // as off screen; for example, panel 40 with Front::Page1 is off.
    if (i < 0 || i >= panelCount() || (static_cast<size_t>(i) < m_hidden.size() && m_hidden[static_cast<size_t>(i)]))
        return false;
    const RcvPanel &p = m_panels[static_cast<size_t>(i)];
    if (!p.RcvPanel->isVisibleTo(m_client))
        return false;
    return m_front == Front::All || (m_front == Front::Page1) == (i < 32);
}

void frmMain::setFront(Front front)
{
    m_front = front;
    // The window's focus, also while another window is active.
    QWidget *focus = focusWidget();
    for (int i = 0; i < panelCount(); ++i) {
        const bool inFront = m_front == Front::All || (m_front == Front::Page1) == (i < 32);
        RcvPanel &p = m_panels[static_cast<size_t>(i)];
        // Buttons behind take no focus, and one holding the focus loses it, so a key cannot press
        // a button out of sight.
        for (QPushButton *b : {p.Mute, p.More}) {
            b->setFocusPolicy(inFront ? Qt::StrongFocus : Qt::NoFocus);
            if (!inFront && b == focus)
                b->clearFocus();
        }
    }
}

void frmMain::setPanelVisible(int i, bool visible)
{
    // m_hidden mirrors the panel's visibility for panelOnScreen.
    m_hidden[static_cast<size_t>(i)] = !visible;
    m_panels[static_cast<size_t>(i)].RcvPanel->setVisible(visible);
}

void frmMain::mnuHide_Click()
{
    const Module1 &m = module1();
    // When every panel holds a receiver there is nothing to hide, and the check is not toggled.
    if (m.ReceiverCount == m.PanelCount)
        return;
    const bool hide = !mnuHide->isChecked();
    mnuHide->setChecked(hide);
    // Only panels from ReceiverCount up, those without a receiver, are hidden or shown.
    for (int i = m.ReceiverCount; i < m.PanelCount; ++i)
        setPanelVisible(i, !hide);
}

void frmMain::mousePressEvent(QMouseEvent *e)
{
    // Presses that a control lets through (a bar, a lamp, a caption, a page
    // button) reach the window too; only the window's free area opens the
    // popup here, the name labels open it themselves.
    const QWidget *under = childAt(e->position().toPoint());
    if (e->button() == Qt::RightButton && (!under || under == m_client) && !mnuPopupMenu->isEmpty())
        mnuPopupMenu->popup(e->globalPosition().toPoint());
    QMainWindow::mousePressEvent(e);
}

void frmMain::mnuAuto_Click()
{
    // Queues itself while busy and runs again from runDeferred.
    if (deferWhileBusy([this] { mnuAuto_Click(); }))
        return;
    Module1 &m = module1();
    for (int i = 0; i < m.PanelCount; ++i)
        DisableRcvPanel(i);
    // Unchecked because DisableRcvPanel has just made every panel visible.
    mnuHide->setChecked(false);
    ScanHooks hooks = CheckNetScanHooks();
    // Only on success are the first ReceiverCount panels enabled; the menus are updated either
    // way.
    if (AutoDetectReceivers(hooks))
        for (int i = 0; i < m.ReceiverCount; ++i)
            EnableRcvPanel(i);
    UpdateMenus();
}

void frmMain::mnuReconnect_Click()
{
    if (deferWhileBusy([this] { mnuReconnect_Click(); }))
        return;
    // An exception from the exchange ends as a message box instead of leaving the handler.
    try {
        // After a lost line the port is opened again first; when it cannot
        // be, the panels keep what they show and the message says why.
        if (const std::string failure = ReopenLostLine(); !failure.empty()) {
            menuDialogs().message(QString::fromStdString(failure));
            return;
        }
        Module1 &m = module1();
        for (int i = 0; i < m.PanelCount; ++i)
            DisableRcvPanel(i);
        ScanHooks hooks = CheckNetScanHooks();
        // Reconnect scans only the current port, not the other present ports.
        if (DetectReceivers(hooks))
            for (int i = 0; i < m.ReceiverCount; ++i)
                EnableRcvPanel(i);
    } catch (const std::exception &e) {
        QMessageBox::information(this, QStringLiteral("Vandrel"), QString::fromLocal8Bit(e.what()));
    }
}

void frmMain::mnuAbout_Click()
{
    auto *about = new frmAbout(this);
    about->show();
    about->activateWindow();
}

void frmMain::UpdateMenus()
{
    m_menus->UpdateMenus();
}

void frmMain::ShowTvRegion()
{
    m_menus->ShowTvRegion();
}

void frmMain::mnu_PM_Refresh()
{
    m_menus->mnu_PM_Refresh();
}

void frmMain::lbRname_Click(int index)
{
    Module1 &m = module1();
    if (index < 0 || index >= m.PanelCount)
        return;
    // CurrentPanel is set even for an online receiver, which the click then leaves alone.
    m.CurrentPanel = index;
    if (m.ReceiverTable[static_cast<size_t>(index)].Online)
        return;
    if (const std::string failure = ReopenLostLine(); !failure.empty()) {
        menuDialogs().message(QString::fromStdString(failure));
        return;
    }
    // The wait cursor covers the reactivation exchanges, which block until they finish.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (ReactivateReceiver(index))
        EnableRcvPanel(index);
    QApplication::restoreOverrideCursor();
}

void frmMain::DisableRcvPanel(int i)
{
    RcvPanel &p = m_panels[static_cast<size_t>(i)];
    // Disabling also makes the panel visible again and clears every lamp, the speaker, the name
    // and the battery text.
    setPanelVisible(i, true);
    p.RcvPanel->setEnabled(false);
    SetLabelColors(p.lbRname, LabelForeColor(p.lbRname), buttonFace());
    for (PictureBox *b : {p.PB_RFA, p.PB_RFB, p.PB_AF})
        b->setBackColor(buttonFace());
    SetLabelColors(p.BatV, LabelForeColor(p.BatV), buttonFace());
    // Text in the button-face colour on a button-face button hides the More caption.
    setButtonTextColor(p.More, buttonFace());
    p.More->setEnabled(false);
    p.Mute->setEnabled(false);
    setLamp(p.RF_SIGN, {});
    setLamp(p.PILOT_SIGN, {});
    setLamp(p.BAT_SIGN, {});
    setSpeaker(p.Mute, {});
    ShowPanelName(p.lbRname, QString());
    p.BatV->setText(QString());
}

void frmMain::EnableRcvPanel(int i)
{
    RcvPanel &p = m_panels[static_cast<size_t>(i)];
    const ReceiverRecord &r = module1().ReceiverTable[static_cast<size_t>(i)];
    p.RcvPanel->setVisible(true);
    m_hidden[static_cast<size_t>(i)] = false;
    p.RcvPanel->setEnabled(true);
    char number[8];
    // %02d pads the address; for example, 5 shows as "05" followed by a blank and the name.
    std::snprintf(number, sizeof number, "%02d", r.Address);
    ShowPanelName(p.lbRname, QString::fromLatin1(number) + QLatin1Char(' ') + QString::fromStdString(r.Name));
    SetLabelColors(p.lbRname, Qt::white, Teal);
    p.lbRname->setVisible(true);
    for (PictureBox *b : {p.PB_RFA, p.PB_RFB, p.PB_AF})
        b->setBackColor(Qt::white);
    QFont small(QStringLiteral("Small Fonts"));
    small.setPointSize(7);
    p.BatV->setFont(small);
    // Sized for the widest battery text, so that no class is cut on this
    // platform's fonts.
    p.BatV->setText(QStringLiteral("100%"));
    FitFontToBox(p.BatV);
    SetLabelColors(p.BatV, LabelForeColor(p.BatV), LightYellow);
    // The font fitted to "100%" is kept, and the text then starts as OFF.
    p.BatV->setText(QStringLiteral("OFF"));
    p.BatV->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setButtonTextColor(p.More, Qt::black);
    p.More->setEnabled(true);
    p.Mute->setEnabled(true);
    setSpeaker(p.Mute, r.Muted ? QStringLiteral("SpeakerOFF") : QStringLiteral("SpeakerON"));
    setLamp(p.PILOT_SIGN, QStringLiteral("GreenBall"));
}

void frmMain::ReadAllAD()
{
    Module1 &m = module1();
    // With no receivers there is no poll.
    if (m.ReceiverCount == 0)
        return;
    PollHooks hooks;
    // An unanswered entry gets a red-on-white name, which Timer1_Timer then blinks, and its
    // buttons are disabled.
    hooks.wentOffline = [this](int i) {
        RcvPanel &p = m_panels[static_cast<size_t>(i)];
        SetLabelColors(p.lbRname, Qt::red, Qt::white);
        p.Mute->setEnabled(false);
        p.More->setEnabled(false);
    };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.abandon = [] { return EndRequested(); };
    const std::vector<std::string> replies = PollAllReceivers(hooks);
    // After an end request the replies are not shown.
    if (EndRequested())
        return;
    // Only online entries with a non-empty reply are drawn.
    for (int i = 0; i < m.ReceiverCount && i < static_cast<int>(replies.size()); ++i)
        if (m.ReceiverTable[static_cast<size_t>(i)].Online && !replies[static_cast<size_t>(i)].empty())
            ShowRcvStatus(i, replies[static_cast<size_t>(i)]);
}

void frmMain::drawBars(RcvPanel &p, const PanelStatus &s)
{
    // Every bar uses PB_RFA's size.
    const int W = p.PB_RFA->width(), H = p.PB_RFA->height();
    const struct {
        PictureBox *box;
        int level;
        QColor colour;
    } bars[] = {{p.PB_RFA, s.levelA, Qt::blue}, {p.PB_RFB, s.levelB, LightBlue}};
    for (const auto &b : bars) {
        const int y = RfBarTop(b.level, H);
        // A level below 15 draws the bar red; the part above the bar top is cleared to white.
        b.box->fillBox(0, H, W, y, b.level < 15 ? QColor(Qt::red) : b.colour);
        if (y > 0)
            b.box->fillBox(0, y, W, 0, Qt::white);
    }
    const int y = AfBarTop(s.deviation, H);
    p.PB_AF->fillBox(0, H, W, y, Green);
    // AF values over 116 overlay a red segment from AfRedTop to the bar top.
    if (AfValue(s.deviation) > 116)
        p.PB_AF->fillBox(0, AfRedTop(H), W, y, Qt::red);
    if (y > 0)
        p.PB_AF->fillBox(0, y, W, 0, Qt::white);
}

void frmMain::ShowRcvStatus(int i, const std::string &reply)
{
    // Indexes outside 0..63 are ignored.
    if (i < 0 || i >= 64)
        return;
    const ReceiverRecord &r = module1().ReceiverTable[static_cast<size_t>(i)];
    RcvPanel &p = m_panels[static_cast<size_t>(i)];
    const PanelStatus s = WorkOutPanelStatus(msg::ParseStatusReply(reply), r.Squelch);
    // Battery readings are taken only above squelch, and the text and lamp change only when
    // AddBatteryReading returns true.
    if (s.aboveSquelch) {
        BatteryClass shown;
        if (AddBatteryReading(m_battery[static_cast<size_t>(i)], s.battery, shown)) {
            p.BatV->setText(QString::fromStdString(shown.text));
            setLamp(p.BAT_SIGN, lampName(shown.lamp));
        }
    }
    drawBars(p, s);
    // The RF lamp is green above squelch and red otherwise.
    setLamp(p.RF_SIGN, s.aboveSquelch ? QStringLiteral("GreenBall") : QStringLiteral("RedBall"));
}

void frmMain::Mute_Click(int index)
{
    ReceiverRecord &r = module1().ReceiverTable[static_cast<size_t>(index)];
    RcvPanel &p = m_panels[static_cast<size_t>(index)];
    // The record and the speaker change before the command goes out, whatever its reply.
    r.Muted = !r.Muted;
    setSpeaker(p.Mute, r.Muted ? QStringLiteral("SpeakerOFF") : QStringLiteral("SpeakerON"));
    std::string reply;
    SendAndReceive(msg::MuteCommand(r.Address, r.Muted), msg::AckLength, reply, msg::CommandTimeout);
}

void frmMain::More_Click(int index)
{
    Module1 &m = module1();
    // No detail page opens while a QOR is running.
    if (m.QorRunning)
        return;
    // Both hooks are optional: open detail pages are unloaded first, then the page for
    // CurrentPanel is shown.
    if (UnloadDetailPages)
        UnloadDetailPages();
    m.CurrentPanel = index;
    if (ShowDetailPage)
        ShowDetailPage();
}

void frmMain::PILOT_SIGN_Click(int index)
{
    // Only in QOR mode, which comes from the Function preferences.
    if (!m_qorMode)
        return;
    if (m_qorWaitPanel >= 0) {
        // A second click on the waiting lamp ends its wait; others wait.
        if (m_qorWaitPanel == index)
            m_qorWaitCancelled = true;
        return;
    }
    const ReceiverRecord &r = module1().ReceiverTable[static_cast<size_t>(index)];
    RcvPanel &p = m_panels[static_cast<size_t>(index)];
    const int address = r.Address;
    // Red for as long as the wait lasts.
    setLamp(p.PILOT_SIGN, QStringLiteral("RedBall"));
    std::string reply;
    // The start command is sent once, with no reply awaited.
    SendAndReceive(msg::QorStartCommand(address), 0, reply, msg::MainQorStartTimeout);
    LongOperation busy;
    m_qorWaitPanel = index;
    m_qorWaitCancelled = false;
    bool answered = false;
    // Connect is retried until it is acknowledged, the same lamp is clicked again or the program
    // ends. A cancelled or abandoned wait leaves the lamp red.
    while (!m_qorWaitCancelled && !EndRequested()) {
        if (SendAndReceive(msg::ConnectCommand(address), msg::AckLength, reply, msg::MainQorConnectTimeout)) {
            answered = true;
            break;
        }
        // Half a second before the next try, with the window alive.
        const std::int64_t until = platform::monotonicMs() + 500;
        QCoreApplication::processEvents();
        while (!m_qorWaitCancelled && !EndRequested() && platform::monotonicMs() < until) {
            platform::sleepMs(10);
            QCoreApplication::processEvents();
        }
    }
    // Frees the wait so any lamp can start a new one.
    m_qorWaitPanel = -1;
    if (answered)
        setLamp(p.PILOT_SIGN, QStringLiteral("GreenBall"));
}

void frmMain::Timer1_Timer()
{
    Timer1.setInterval(300);
    // The phase alternates between 0 and 1 on each 300 ms tick.
    BlinkPhase = (BlinkPhase + 1) % 2;
    const QColor face = buttonFace();
    for (auto &p : m_panels) {
        const QColor fore = LabelForeColor(p.lbRname);
        // Only names in red or button-face text blink: phase 0 turns red text to button face and
        // phase 1 turns it back. Other colours, such as the white of online names, are untouched.
        if (BlinkPhase == 0 && fore == QColor(Qt::red))
            SetLabelColors(p.lbRname, face, LabelBackColor(p.lbRname));
        else if (BlinkPhase == 1 && fore == face)
            SetLabelColors(p.lbRname, Qt::red, LabelBackColor(p.lbRname));
    }
}

} // namespace kvt
