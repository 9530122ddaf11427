// KVT's windows for the label check, each showing the widest texts it shows
// at run time: one line per window.
#include "tests/labelfit/labelfit.h"

#include "legacy/files/settingsfile.h"
#include "legacy/line/module1.h"
#include "legacy/mainscreen/frmabout.h"
#include "legacy/mainscreen/frmchecknet.h"
#include "legacy/mainscreen/frmmain.h"
#include "legacy/mainscreen/frmsplash.h"
#include "legacy/menus/displaylabels.h"
#include "legacy/page/frmmore.h"
#include "legacy/page/pagenumbers.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

using namespace kvt;

// Preferences and serial ports of the test's own: no port, so the start-up
// scan finds nothing at once.
void OwnFolders()
{
    static QTemporaryDir home, ports;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("KESTA_COM_DIR", ports.path().toLocal8Bit());
}

// Six of the widest character a name can hold (from a receiver or a file).
QString WidestName(const QFont &font)
{
    QString allowed;
    for (char c = ' '; c <= '~'; ++c)
        if (IsAllowedNameCharacter(c))
            allowed += QLatin1Char(c);
    return labelfit::WidestName(font, allowed);
}

// A receiver with the widest name and a band up in the 900 MHz.
ReceiverRecord WideReceiver(int address)
{
    ReceiverRecord r;
    r.Address = address;
    r.Name = "PASTOR";
    r.Group = 11;
    r.Channel = 16;
    r.FreqCode = "91F9"; // 999.975 MHz
    r.UserFreqCode = "91F9";
    r.Squelch = 99;
    r.GroupChannelLimits = "BCCCCCCCCCCC";
    r.BandStartCode = "8C82"; // 965.000 MHz
    r.BandSteps = 1399;
    r.Online = true;
    r.Version = "9.99";
    r.Identity = "QOR-K9";
    return r;
}

// The main screen without a port: a scan that finds nothing, then the
// receivers below enabled as a scan enables them (address and name):
// ordinary names and names of six of the widest characters a name can hold,
// the wide ones twice (the second time for their loaded form); panels 0 and
// 1 polled until the battery shows "100%".
std::unique_ptr<frmMain> MainScreenForm()
{
    OwnFolders();
    ResetModule1();
    auto form = std::make_unique<frmMain>();
    form->ConfirmQuit = [] { return true; };
    form->Form_Load();
    Module1 &m = module1();
    const QFont nameFont = form->panel(0).lbRname->font();
    const std::vector<std::pair<int, std::string>> receivers = {
        {64, "PASTOR"}, {63, "PASTOR"}, {1, "LEAD 1"}, {17, "VOCAL1"},
        {64, WidestName(nameFont).toStdString()}, {64, "@@@@@@"}, {64, "WWWWWW"}, {64, "MMMMMM"},
        {64, WidestName(nameFont).toStdString()}, {64, "@@@@@@"}, {64, "WWWWWW"}, {64, "MMMMMM"}};
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        m.ReceiverTable[i] = WideReceiver(receivers[i].first);
        m.ReceiverTable[i].Name = receivers[i].second;
    }
    m.ReceiverTable[0].Squelch = m.ReceiverTable[1].Squelch = 10;
    m.ReceiverCount = static_cast<int>(receivers.size());
    for (int i = 0; i < m.ReceiverCount; ++i)
        form->EnableRcvPanel(i);
    // Full battery, strong carrier, full deviation, often enough for the
    // battery's running mean to show "100%".
    for (int k = 0; k < 320; ++k) {
        form->ShowRcvStatus(0, "$40FFFFFF14\r");
        form->ShowRcvStatus(1, "$3FFFFFFF14\r");
    }
    if (form->panel(0).BatV->text() != QStringLiteral("100%"))
        qFatal("the battery label shows \"%s\", not 100%%", qPrintable(form->panel(0).BatV->text()));
    return form;
}

// The names as the scan shows them, and as a loaded file shows them (the
// load relabels through the same call as the views).
std::unique_ptr<QWidget> MainScreen()
{
    auto form = MainScreenForm();
    const Module1 &m = module1();
    for (int i : {0, 8, 9, 10, 11}) {
        const ReceiverRecord &r = m.ReceiverTable[static_cast<std::size_t>(i)];
        ShowPanelName(form->panel(i).lbRname, QString::fromStdString(LoadedNameText(r.Address, r.Name)));
    }
    return form;
}

// Every view of the popup menu, as the menu relabels the panels.
std::unique_ptr<QWidget> MainScreenView(void (MainScreenMenus::*view)())
{
    auto form = MainScreenForm();
    (form->menus().*view)();
    return form;
}

// A panel's name keeps the designed 9.75 pt while it fits its label at that
// size; only a wider one is drawn smaller (that it then shows whole is the
// shared check's). "01 LEAD 1" is such an ordinary name.
std::vector<QString> NamesAtTheirSize(QWidget *window)
{
    auto *form = static_cast<frmMain *>(window);
    std::vector<QString> faults;
    for (int i = 0; i < module1().ReceiverCount; ++i) {
        const QLabel *l = form->panel(i).lbRname;
        QFont designed = l->font();
        designed.setPointSizeF(9.75);
        const bool fits = QFontMetrics(designed).size(0, l->text()).width() <= l->contentsRect().width();
        if ((fits || l->text() == QStringLiteral("01 LEAD 1")) && l->font().pointSizeF() != 9.75)
            faults.push_back(QStringLiteral("panel %1's name \"%2\" is drawn at %3 pt, not at 9.75 pt where it fits")
                                 .arg(i)
                                 .arg(l->text())
                                 .arg(l->font().pointSizeF()));
    }
    return faults;
}

// The detail page with every read-out at its widest, the Name box with
// `name` (by default six of the widest characters a name can hold, "@@@@@@"
// on most fonts).
std::unique_ptr<QWidget> DetailPage(const QString &name = {})
{
    OwnFolders();
    ResetModule1();
    Module1 &m = module1();
    m.ReceiverTable.assign(MaxPanels, ReceiverRecord {});
    m.ReceiverTable[0] = WideReceiver(64);
    m.ReceiverCount = 1;
    m.CurrentPanel = 0;
    auto page = std::make_unique<frmMore>();
    page->ShowMessage = [](const QString &) {};
    page->Form_Load();
    const auto text = [](const std::string &s) { return QString::fromStdString(s); };
    // The read-outs at their widest over every level, in the labels' font.
    QStringList dbm, markerUv, recorderUv;
    for (int level = 0; level <= 99; ++level) {
        dbm << text(kvtpage::DbmText(level));
        markerUv << text(kvtpage::MicroVoltText(kvtpage::MarkerMicroVolt(level)));
        recorderUv << text(kvtpage::MicroVoltText(kvtpage::RecorderMicroVolt(level)));
    }
    const QFont font = page->lbSP_dBm->font();
    page->lbSP_Freq->setText(text(kvtpage::FormatMHz(999.975) + "MHz"));
    page->lbSP_dBm->setText(labelfit::Widest(font, dbm));
    page->lbSP_uV->setText(labelfit::Widest(font, markerUv));
    page->SP_Elapsed->setText(text(" " + kvtpage::FormatElapsed(86399.9f)));
    page->lbRFA_dBm->setText(labelfit::Widest(font, dbm));
    page->lbRFB_dBm->setText(labelfit::Widest(font, dbm));
    page->lbRFA_uV->setText(labelfit::Widest(font, recorderUv));
    page->lbRFB_uV->setText(labelfit::Widest(font, recorderUv));
    page->RF_Elapsed->setText(text(" " + kvtpage::FormatElapsed(86399.9f)));
    // Drops as the page shows them: seven digits at its own size, the most
    // a count can reach drawn smaller in the same box.
    page->ShowDropCounts(8888888, 2147483647);
    if (page->DropA->font().pointSizeF() != page->font().pointSizeF())
        qFatal("seven digits of drops do not fit at the page's size");
    page->BatV->setText(QStringLiteral("100%"));
    const QFont designed = page->txtRName->font();
    page->txtRName->setText(!name.isEmpty() ? name
                                            : labelfit::Widest(designed, {WidestName(designed), QStringLiteral("@@@@@@"),
                                                                          QStringLiteral("WWWWWW"),
                                                                          QStringLiteral("MMMMMM")}));
    return page;
}

// The Name box keeps the page's font size while its name fits the box at
// that size; only a wider one is drawn smaller. "LEAD 1" is such a name.
std::vector<QString> NameBoxAtItsSize(QWidget *window)
{
    auto *page = static_cast<frmMore *>(window);
    const QLineEdit *box = page->txtRName;
    const bool fits = QFontMetrics(page->font()).horizontalAdvance(box->text()) <= labelfit::LineBoxRoom(box);
    if ((fits || box->text() == QStringLiteral("LEAD 1")) && box->font().pointSizeF() != page->font().pointSizeF())
        return {QStringLiteral("the Name box shows \"%1\" at %2 pt, not at the page's %3 pt where it fits")
                    .arg(box->text())
                    .arg(box->font().pointSizeF())
                    .arg(page->font().pointSizeF())};
    return {};
}

// The same with the recorder's tab in front.
std::unique_ptr<QWidget> DetailPageRecorder()
{
    auto page = DetailPage();
    static_cast<frmMore *>(page.get())->SSTab1->setCurrentIndex(1);
    return page;
}

// The scan dialog on the last address of COM8.
std::unique_ptr<QWidget> ScanDialog()
{
    auto d = std::make_unique<frmCheckNet>();
    d->showPort(8);
    d->showProgress(64);
    return d;
}

} // namespace

const std::vector<labelfit::WindowCase> &labelfit::Windows()
{
    static const std::vector<WindowCase> windows = {
        {"KVT splash", [] { return std::make_unique<frmSplash>(); }, true},
        {"KVT About", [] { return std::make_unique<frmAbout>(); }, true},
        {"KVT scan", ScanDialog, true},
        {"KVT main screen", MainScreen, true, NamesAtTheirSize},
        {"KVT main screen, group and channel",
         [] { return MainScreenView(&MainScreenMenus::mnu_PM_GCH_Click); }, true, NamesAtTheirSize},
        {"KVT main screen, frequency",
         [] { return MainScreenView(&MainScreenMenus::mnu_PM_Frq_Click); }, true, NamesAtTheirSize},
        {"KVT main screen, squelch",
         [] { return MainScreenView(&MainScreenMenus::mnu_PM_SQ_Click); }, true, NamesAtTheirSize},
        {"KVT main screen, address and name",
         [] { return MainScreenView(&MainScreenMenus::mnu_PM_Rname_Click); }, true, NamesAtTheirSize},
        {"KVT main screen, address",
         [] { return MainScreenView(&MainScreenMenus::mnu_PM_Addr_Click); }, true, NamesAtTheirSize},
        {"KVT detail page", [] { return DetailPage(); }, true, NameBoxAtItsSize},
        {"KVT detail page, an ordinary name", [] { return DetailPage(QStringLiteral("LEAD 1")); }, true,
         NameBoxAtItsSize},
        {"KVT detail page, RF-Monitor", DetailPageRecorder, true},
    };
    return windows;
}
