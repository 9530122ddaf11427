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

#include <QLabel>
#include <QTemporaryDir>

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

// The main screen without a port: a scan that finds nothing, then one panel
// filled as a poll would fill it, with the battery at "100%".
std::unique_ptr<QWidget> MainScreen()
{
    OwnFolders();
    ResetModule1();
    auto form = std::make_unique<frmMain>();
    form->ConfirmQuit = [] { return true; };
    form->Form_Load();
    Module1 &m = module1();
    m.ReceiverTable[0] = WideReceiver(64);
    m.ReceiverTable[1] = WideReceiver(63);
    m.ReceiverTable[0].Squelch = m.ReceiverTable[1].Squelch = 10;
    m.ReceiverCount = 2;
    form->EnableRcvPanel(0);
    form->EnableRcvPanel(1);
    // Full battery, strong carrier, full deviation, often enough for the
    // battery's running mean to show "100%".
    for (int k = 0; k < 320; ++k) {
        form->ShowRcvStatus(0, "$40FFFFFF14\r");
        form->ShowRcvStatus(1, "$3FFFFFFF14\r");
    }
    form->panel(0).lbRname->setText(QString::fromStdString(LoadedNameText(64, "PASTOR")));
    form->panel(1).lbRname->setText(QString::fromStdString(FrequencyText(0x91F9)));
    // Names of six of the widest characters a name can hold, as a loaded
    // file and as the address-and-name view show them.
    const QFont nameFont = form->panel(2).lbRname->font();
    int next = 2;
    for (const QString &name : {WidestName(nameFont), QStringLiteral("@@@@@@"),
                                QStringLiteral("WWWWWW"), QStringLiteral("MMMMMM")}) {
        form->panel(next++).lbRname->setText(QString::fromStdString(LoadedNameText(64, name.toStdString())));
        form->panel(next++).lbRname->setText(QString::fromStdString(AddressNameText(64, name.toStdString())));
    }
    if (form->panel(0).BatV->text() != QStringLiteral("100%"))
        qFatal("the battery label shows \"%s\", not 100%%", qPrintable(form->panel(0).BatV->text()));
    return form;
}

// The detail page with every read-out at its widest.
std::unique_ptr<QWidget> DetailPage()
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
    // The name box with a name of six of the widest characters a name can
    // hold ("@@@@@@" on most fonts).
    page->txtRName->setText(labelfit::Widest(page->txtRName->font(),
                                              {WidestName(page->txtRName->font()), QStringLiteral("@@@@@@"),
                                               QStringLiteral("WWWWWW"), QStringLiteral("MMMMMM")}));
    return page;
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
        {"KVT main screen", MainScreen, true},
        {"KVT detail page", DetailPage, true},
        {"KVT detail page, RF-Monitor", DetailPageRecorder, true},
    };
    return windows;
}
