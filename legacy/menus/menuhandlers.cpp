/*
 * Connects the main window's menu items to the commands. MainScreenMenus builds MainMenus on the
 * window, registers one handler per control name, and reaches the labels, mute pictures, display
 * mode and closing through the MainScreenAccess it was given. Every question or message goes
 * through the menuDialogs() callbacks, which by default are Qt dialogs over the active window. The
 * file items remember the last chosen path for the next dialog. A load runs read, plan against the
 * scanned receivers, apply, then report, and stops with a message at the first step that fails.
 */
#include "menuhandlers.h"

#include "legacy/files/settingsfile.h"
#include "legacy/line/module1.h"
#include "legacy/menus/displaylabels.h"
#include "legacy/menus/menucommands.h"
#include "platform/launcher.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>

namespace kvt {

namespace {

QWidget *activeParent()
{
    return QApplication::activeWindow();
}

MenuDialogs realDialogs()
{
    MenuDialogs d;
    d.askBaudrate = []() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(activeParent(), QString::fromLatin1(ProgramTitle),
                                                   QStringLiteral("Enter new baudrate:"), QLineEdit::Normal,
                                                   QString(), &ok);
        // Cancel gives nullopt rather than an empty string; the baud change stays silent for that,
        // for an empty entry and for blanks, but answers any other entry with the accepted rates.
        if (!ok)
            return std::nullopt;
        return text;
    };
    d.message = [](const QString &text) {
        QMessageBox::information(activeParent(), QString::fromLatin1(ProgramTitle), text, QMessageBox::Ok);
    };
    d.askRetry = [](const QString &text) {
        return QMessageBox::warning(activeParent(), QString::fromLatin1(ProgramTitle), text,
                                    QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Retry;
    };
    d.chooseFile = [](bool save, const QString &start) {
        QFileDialog dialog(activeParent(), QStringLiteral("Vandrel"));
        dialog.setNameFilter(QStringLiteral("Receiver Setting(*.kvt)"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A name that does not exist goes on to the reader, which says so.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        // With no earlier file the dialog starts in the program's folder; otherwise it opens the
        // earlier file's folder with that name preselected.
        if (start.isEmpty()) {
            dialog.setDirectory(QCoreApplication::applicationDirPath());
        } else {
            dialog.setDirectory(QFileInfo(start).absolutePath());
            dialog.selectFile(start);
        }
        // Cancel or an empty selection gives an empty string, which the save and load items take
        // as a sign to do nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    return d;
}

QString joinAddresses(const std::vector<int> &addresses)
{
    QStringList parts;
    for (int a : addresses)
        parts << QString::number(a);
    return parts.join(QStringLiteral(", "));
}

} // namespace

MenuDialogs &menuDialogs()
{
    // Built on first use and returned by reference, so callers can swap any callback; every
    // handler reads the current one at each call.
    static MenuDialogs d = realDialogs();
    return d;
}

MainScreenMenus::MainScreenMenus(MainScreenAccess access)
    : QObject(access.window), m_access(std::move(access)), m_menus(std::make_unique<MainMenus>(m_access.window))
{
    MainMenus &m = *m_menus;
    // on adapts a handler that takes no index to MainMenus' indexed form; it captures m by
    // reference but runs only inside this constructor.
    auto on = [&m](const char *control, std::function<void()> f) {
        m.onClick(QString::fromLatin1(control), [f](int) { f(); });
    };
    // mnuCom is a control array: one handler covers items 1..8 and receives the index of the item
    // clicked.
    m.onClick(QStringLiteral("mnuCom"), [this](int i) { mnuCom_Click(i); });
    on("mnuBaud1", [this] { mnuBaud1_Click(); });
    on("mnuTV_Australia", [this] { mnuTV_Australia_Click(); });
    on("mnuTV_China", [this] { mnuTV_China_Click(); });
    on("mnuTV_Europe", [this] { mnuTV_Europe_Click(); });
    on("mnuTV_Japan", [this] { mnuTV_Japan_Click(); });
    on("mnuTV_Taiwan", [this] { mnuTV_Taiwan_Click(); });
    on("mnuTV_USA", [this] { mnuTV_USA_Click(); });
    on("mnu_PM_GCH", [this] { mnu_PM_GCH_Click(); });
    on("mnu_PM_Frq", [this] { mnu_PM_Frq_Click(); });
    on("mnu_PM_SQ", [this] { mnu_PM_SQ_Click(); });
    on("mnu_PM_VOL", [this] { mnu_PM_VOL_Click(); });
    on("mnu_PM_Rname", [this] { mnu_PM_Rname_Click(); });
    on("mnu_PM_Addr", [this] { mnu_PM_Addr_Click(); });
    on("mnuContent", [this] { mnuContent_Click(); });
    on("mnuExit", [this] { mnuExit_Click(); });
    on("mnuSave", [this] { mnuSave_Click(); });
    on("mnuLoad", [this] { mnuLoad_Click(); });
}

MainScreenMenus::~MainScreenMenus() = default;

void MainScreenMenus::UpdateMenus()
{
    const Module1 &mod = module1();
    m_menus->action(QStringLiteral("mnuBaud1"))->setText(QString::number(mod.Baudrate));
    for (int i = 1; i <= 8; ++i) {
        QAction *a = m_menus->action(QStringLiteral("mnuCom"), i);
        // All eight port items are unchecked first, so at most one ends up checked: the current
        // port, and only when it is in 1..8 and available.
        a->setChecked(false);
        a->setEnabled(mod.PortAvailable[static_cast<std::size_t>(i)]);
    }
    if (mod.CommPort >= 1 && mod.CommPort <= 8 && mod.PortAvailable[static_cast<std::size_t>(mod.CommPort)])
        m_menus->action(QStringLiteral("mnuCom"), mod.CommPort)->setChecked(true);
    m_menus->action(QStringLiteral("mnuHide"))->setChecked(false);
}

void MainScreenMenus::ShowTvRegion()
{
    // The items are in region-number order, so indices 0..5 match TvType and CheckedTvRegion's
    // result picks the item directly.
    static const char *const Items[] = {"mnuTV_Australia", "mnuTV_China", "mnuTV_Europe",
                                        "mnuTV_Japan",     "mnuTV_Taiwan", "mnuTV_USA"};
    for (const char *item : Items)
        m_menus->action(QString::fromLatin1(item))->setChecked(false);
    m_menus->action(QString::fromLatin1(Items[CheckedTvRegion(module1().TvType)]))->setChecked(true);
    StoreTvType(module1().TvType);
}

void MainScreenMenus::chooseTvRegion(int tvType)
{
    module1().TvType = tvType;
    ShowTvRegion();
}

void MainScreenMenus::mnuTV_Australia_Click() { chooseTvRegion(0); }
void MainScreenMenus::mnuTV_China_Click() { chooseTvRegion(1); }
void MainScreenMenus::mnuTV_Europe_Click() { chooseTvRegion(2); }
void MainScreenMenus::mnuTV_Japan_Click() { chooseTvRegion(3); }
void MainScreenMenus::mnuTV_Taiwan_Click() { chooseTvRegion(4); }
void MainScreenMenus::mnuTV_USA_Click() { chooseTvRegion(5); }

void MainScreenMenus::mnuCom_Click(int)
{
    // Only shows the ports; the port in use changes through Auto Detect.
}

void MainScreenMenus::mnuBaud1_Click()
{
    const std::optional<QString> answer = menuDialogs().askBaudrate();
    BaudChangeSteps ui;
    // ui supplies only the caption update and the messages; ChangeLineBaudRate fills in the
    // sending and the reopening.
    ui.keep = [this](int rate) { m_menus->action(QStringLiteral("mnuBaud1"))->setText(QString::number(rate)); };
    // The retry question puts the new rate in both %1 places and the reopen error in %2; each
    // Retry makes another open attempt at the same rate.
    ui.tryAgain = [](int rate, const std::string &error) {
        return menuDialogs().askRetry(
            QStringLiteral("The receivers now run at %1 baud, but %2.\nTry again to open the port at %1 baud?")
                .arg(rate)
                .arg(QString::fromStdString(error)));
    };
    ui.leftClosed = [](int rate, const std::string &) {
        menuDialogs().message(
            QStringLiteral("The serial port stays closed. The receivers run at %1 baud; "
                           "Auto Detect opens the port at that rate.")
                .arg(rate));
    };
    ui.refused = [](const std::string &rates) {
        menuDialogs().message(
            QStringLiteral("The baud rate was not changed: the receivers take %1 baud.").arg(QString::fromStdString(rates)));
    };
    ui.notSent = [] {
        menuDialogs().message(QStringLiteral("The baud rate was not changed: the serial port is not open."));
    };
    ChangeLineBaudRate(answer ? std::optional<std::string>(answer->toStdString()) : std::nullopt, ui);
}

void MainScreenMenus::applyDisplayMode(int mode)
{
    // Volume returns before anything is sent or stored, so the current display mode stays as it
    // was.
    if (mode == ModeVolume)
        return; // the item is hidden and does nothing
    // The labels change even when the command could not be sent.
    SendDisplayModeCommand(mode);
    const Module1 &mod = module1();
    // A negative ReceiverCount makes count negative, so the loop does nothing; a count above the
    // table's size stops at the table's end.
    const int count = std::min<int>(mod.ReceiverCount, static_cast<int>(mod.ReceiverTable.size()));
    for (int i = 0; i < count; ++i)
        if (const auto text = DisplayModeLabel(mode, mod.ReceiverTable[static_cast<std::size_t>(i)]))
            m_access.setNameLabel(i, QString::fromStdString(*text));
    if (m_access.displayMode)
        *m_access.displayMode = mode;
}

void MainScreenMenus::mnu_PM_GCH_Click() { applyDisplayMode(ModeGroupChannel); }
void MainScreenMenus::mnu_PM_Frq_Click() { applyDisplayMode(ModeFrequency); }
void MainScreenMenus::mnu_PM_SQ_Click() { applyDisplayMode(ModeSquelch); }
void MainScreenMenus::mnu_PM_VOL_Click() { applyDisplayMode(ModeVolume); }
void MainScreenMenus::mnu_PM_Rname_Click() { applyDisplayMode(ModeAddressName); }
void MainScreenMenus::mnu_PM_Addr_Click() { applyDisplayMode(ModeAddress); }

void MainScreenMenus::mnu_PM_Refresh()
{
    // Shows the stored mode again, or group and channel when the window keeps no mode; the
    // display-mode command goes out again as well.
    applyDisplayMode(m_access.displayMode ? *m_access.displayMode : ModeGroupChannel);
}

void MainScreenMenus::mnuContent_Click()
{
    const QString path = QString::fromStdString(HelpFilePath(QCoreApplication::applicationDirPath().toStdString()));
    // When the help file is missing, nothing happens and no message is shown.
    if (QFileInfo::exists(path))
        platform::openDocument(path);
}

void MainScreenMenus::mnuExit_Click()
{
    if (m_access.unload)
        m_access.unload();
}

void MainScreenMenus::mnuSave_Click()
{
    const QString path = menuDialogs().chooseFile(true, m_lastFile);
    if (path.isEmpty())
        return;
    // The path is remembered before the save, so even a failed save starts the next dialog at it.
    m_lastFile = path;
    SaveSettingFile(path);
}

void MainScreenMenus::mnuLoad_Click()
{
    const QString path = menuDialogs().chooseFile(false, m_lastFile);
    if (path.isEmpty())
        return;
    m_lastFile = path;
    LoadSettingFile(path);
}

void MainScreenMenus::SaveSettingFile(const QString &path)
{
    const std::vector<KvtRecord> records = SettingRecords();
    // The name is qualified so that it reaches the free function of the same name rather than this
    // member.
    const FileResult result = kvt::SaveSettingFile(path.toStdString(), records);
    if (!result.ok) {
        menuDialogs().message(QStringLiteral("The settings were not saved: %1").arg(QString::fromStdString(result.error)));
        return;
    }
    std::vector<int> altered;
    for (const KvtRecord &r : records)
        if (!TextsWriteUnchanged(r))
            altered.push_back(r.address);
    if (!altered.empty())
        menuDialogs().message(
            QStringLiteral("The settings were saved. The names of the receivers at %1 hold characters that "
                           "cannot be sent to a receiver or kept in a settings file; the file has blanks in "
                           "their place.")
                .arg(joinAddresses(altered)));
}

void MainScreenMenus::LoadSettingFile(const QString &path)
{
    std::string text;
    const FileResult read = ReadSettingFile(path.toStdString(), text);
    if (!read.ok) {
        menuDialogs().message(QStringLiteral("The file could not be read: %1").arg(QString::fromStdString(read.error)));
        return;
    }
    // The file is checked against what the scan learnt of each receiver; a refused plan changes
    // nothing and sends nothing.
    const LoadPlan plan = PlanSettingLoad(text, FoundReceivers());
    if (!plan.accepted()) {
        menuDialogs().message(QString::fromStdString(RefusalMessage(plan.refused)));
        return;
    }
    // After each applied entry, its label shows the address and name joined by "-" and its mute
    // picture follows the loaded flag, even when the receiver did not answer.
    const LoadOutcome outcome = ApplySettingLoad(plan, [this](int j) {
        const ReceiverRecord &r = module1().ReceiverTable[static_cast<std::size_t>(j)];
        m_access.setNameLabel(j, QString::fromStdString(LoadedNameText(r.Address, r.Name)));
        m_access.setMutePicture(j, r.Muted);
    });
    const std::string report =
        LoadReport(plan.skipped, outcome.unanswered, plan.records, outcome.unwritten, outcome.unwrittenWhy);
    if (!report.empty())
        menuDialogs().message(QString::fromStdString(report));
}

} // namespace kvt
