// Lumorin's project files, group slots and exports: the menu commands and
// their dialogs. Formats and checks live in eqcore (projectfile, exports);
// every file is written beside its target and renamed into place.
#include "eqtool/mainwindow.h"

#include "eqtool/eqcore/eqformat.h"
#include "eqtool/eqcore/exports.h"
#include "platform/savefile.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Projects with the largest grid a reader accepts run to some 18 MB.
constexpr std::size_t MaxProjectBytes = 64u * 1024u * 1024u;

// A path's name as the name edits show it: after the last separator, up to
// the last dot; nothing for a path without a separator.
bool HasSeparator(const std::string &path) { return path.find_first_of("/\\") != std::string::npos; }

} // namespace

void TForm1::buildProjectCommands()
{
    QMenuBar *bar = menuBar();
    QAction *help = nullptr;
    if (auto *h = bar->findChild<QMenu *>(QStringLiteral("Help1")))
        help = h->menuAction();
    auto item = [this](QMenu *menu, const QString &name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    // The group slots and what uses them, which the window otherwise keeps
    // on a page it never shows.
    Group1 = new QMenu(QStringLiteral("Group"), this);
    Group1->setObjectName(QStringLiteral("Group1"));
    Group1->menuAction()->setObjectName(QStringLiteral("Group1"));
    for (int s = 0; s < eqcore::kGroupSlots; ++s) {
        QAction *a = item(Group1, QStringLiteral("Button%1").arg(5 + s), QStringLiteral("EQ%1").arg(s),
                          [this, s] { OpenGroupSlot(s); });
        a->setCheckable(true);
        groupSlotItems[static_cast<std::size_t>(s)] = a;
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(26 + s));
        edit->hide();
        groupPathEdits[static_cast<std::size_t>(s)] = edit;
        // The item is ticked while its slot holds a project: what the group
        // download and the PIC file send.
        connect(edit, &QLineEdit::textChanged, a, [a](const QString &t) { a->setChecked(!t.isEmpty()); });
        connect(a, &QAction::triggered, a, [a, edit] { a->setChecked(!edit->text().isEmpty()); });
    }
    // Each item's tip says where its slot's sections came from.
    Group1->setToolTipsVisible(true);
    Group1->addSeparator();
    GeneratePicFile1 = item(Group1, QStringLiteral("Button15"), QStringLiteral("Generate PIC File"),
                            &TForm1::Button15Click);
    GroupDownload1 = item(Group1, QStringLiteral("Button4"), QStringLiteral("Download"), &TForm1::Button4Click);
    bar->insertMenu(help, Group1);

    Export1 = new QMenu(QStringLiteral("Export"), this);
    Export1->setObjectName(QStringLiteral("Export1"));
    Export1->menuAction()->setObjectName(QStringLiteral("Export1"));
    SaveTarget1 = item(Export1, QStringLiteral("SaveTarget1"), QStringLiteral("Save Target"),
                       &TForm1::SaveTarget1Click);
    Save2 = item(Export1, QStringLiteral("Save2"), QStringLiteral("Save Target+ManualEQ"), &TForm1::Save2Click);
    SaveManualEQ1 = item(Export1, QStringLiteral("SaveManualEQ1"), QStringLiteral("Save Manual EQ"),
                         &TForm1::SaveManualEQ1Click);
    SaveFilterList1 = item(Export1, QStringLiteral("Button1"), QStringLiteral("Save Filter List"),
                           &TForm1::Button1Click);
    bar->insertMenu(help, Export1);

    for (QLineEdit **e : {&Edit25, &Edit36, &Edit37}) {
        *e = new QLineEdit(this);
        (*e)->hide();
    }
    Edit25->setObjectName(QStringLiteral("Edit25"));
    Edit36->setObjectName(QStringLiteral("Edit36"));
    Edit37->setObjectName(QStringLiteral("Edit37"));
}

QString TForm1::runFileDialog(const QString &title, const QString &filter, const QString &suffix, bool save)
{
    QFileDialog dialog(this, title);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const int answer = dialog.exec();
    ClearFileDialogLeftovers(dialog);
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool TForm1::writeExport(const QString &path, const std::string &text)
{
    std::string error;
    if (platform::WriteFileReplacing(path.toStdString(), text, &error)) {
        // A success replaces an earlier failure on the status line.
        showStatus("File:" + path.toStdString() + " Saved\n", path.toStdString());
        return true;
    }
    showStatus("File:" + path.toStdString() + " Save Failed  !!! " + error + "\n", path.toStdString());
    return false;
}

namespace {

// The slots in order, three or more in a row as a range: "EQ0..EQ9",
// "EQ0..EQ4, EQ7", "EQ1, EQ4".
QString SlotList(const std::vector<int> &list) { return qs(eqcore::NumberRanges(list, "EQ")); }

} // namespace

void TForm1::showGroupSlot(int slot, const QString &path, const QString &tip)
{
    if (slot < 0 || slot >= eqcore::kGroupSlots)
        return;
    QLineEdit *edit = groupPathEdits[static_cast<std::size_t>(slot)];
    QAction *item = groupSlotItems[static_cast<std::size_t>(slot)];
    edit->setText(path);
    item->setChecked(!path.isEmpty());
    item->setStatusTip(tip);
    item->setToolTip(tip.isEmpty() ? item->text() : tip);
}

// ---------------------------------------------------------------------------
// Project files

void TForm1::Button18Click()
{
    if (fit.isRunning())
        return;
    const QString path = runFileDialog(QStringLiteral("Save Project"), QStringLiteral("*.prj (*.prj)"),
                                       QStringLiteral("prj"), true);
    if (!path.isEmpty())
        SaveProjectFile(path);
}

void TForm1::SaveProjectFile(const QString &path)
{
    if (fit.isRunning())
        return;
    Edit37->setText(path);
    pushRowsToModel();
    // The project stores the group as the menu shows it: a slot that is not
    // ticked (never loaded, or its last file refused) is stored empty, so
    // sections it still holds from an earlier file never come back as taken
    // from this project.
    eqcore::ProjectGroup stored = projectGroup;
    for (int s = 0; s < eqcore::kGroupSlots; ++s)
        if (groupPathEdits[static_cast<std::size_t>(s)]->text().isEmpty())
            eqcore::ClearGroupSlot(stored, s);
    const eqcore::ProjectWriteResult w = eqcore::FormatProject(model, stored, projectExtras);
    if (!w.ok) {
        showStatus("File:" + path.toStdString() + " Save Failed  !!! " + w.error + "\n", path.toStdString());
        return;
    }
    writeExport(path, w.text);
}

void TForm1::Button19Click()
{
    if (fit.isRunning())
        return;
    const QString path = runFileDialog(QStringLiteral("Load Project"), QStringLiteral("*.prj (*.prj)"),
                                       QStringLiteral("prj"), false);
    if (!path.isEmpty())
        LoadProjectFile(path);
}

void TForm1::LoadProjectFile(const QString &path)
{
    if (fit.isRunning() || m_downloading)
        return;
    Edit37->setText(path);
    std::string text, error;
    if (!platform::ReadWholeFile(path.toStdString(), MaxProjectBytes, text, &error)) {
        showStatus("File:" + path.toStdString() + " Open Failed  !!! \n", path.toStdString());
        return;
    }
    // Which slots were ticked before: only their ticks can be cleared.
    std::array<bool, eqcore::kGroupSlots> tickedBefore {};
    for (int s = 0; s < eqcore::kGroupSlots; ++s)
        tickedBefore[static_cast<std::size_t>(s)] = !groupPathEdits[static_cast<std::size_t>(s)]->text().isEmpty();
    // Read and checked whole before anything changes.
    const eqcore::ProjectReadResult r = eqcore::ParseProject(text);
    if (!r.ok) {
        showStatus("File:" + path.toStdString() + " Not Loaded  !!! line " + std::to_string(r.errorLine) + ": " +
                   r.error + "\n", path.toStdString());
        return;
    }
    Timer2->stop();
    bool applied = false;
    guarded([&] {
        eqcore::ApplyProject(r.data, model, projectGroup, projectExtras);
        applied = true;
    });
    if (!applied) {
        // Nothing was put in place.
        Timer2->start();
        return;
    }
    if (!r.data.targetPath.empty() && HasSeparator(r.data.targetPath))
        Edit1->setText(qs(eqcore::DisplayNameFromPath(r.data.targetPath)));
    if (!r.data.sourcePath.empty())
        Edit24->setText(qs(HasSeparator(r.data.sourcePath) ? eqcore::DisplayNameFromPath(r.data.sourcePath)
                                                            : r.data.sourcePath));
    pullRowsFromModel();
    model.redrawPending = true;
    Timer2->start();

    // The project's stored group has replaced the ten slots: the Group menu
    // shows that group, never the files loaded before it. A slot the project
    // holds empty is no longer loaded, so neither the group download nor the
    // PIC file sends its zeros as if they were the file once ticked there.
    // Only a tick this load took away is said to be cleared.
    std::vector<int> taken, cleared;
    for (int s = 0; s < eqcore::kGroupSlots; ++s) {
        if (eqcore::GroupSlotHoldsProject(projectGroup, s)) {
            taken.push_back(s);
            showGroupSlot(s, path, QStringLiteral("EQ%1: from the group stored in %2").arg(s).arg(path));
        } else {
            if (tickedBefore[static_cast<std::size_t>(s)])
                cleared.push_back(s);
            showGroupSlot(s, QString(),
                          QStringLiteral("EQ%1: empty in the group stored in %2; load a project into it").arg(s).arg(path));
        }
    }
    QString groupText;
    if (!taken.empty() && cleared.empty())
        groupText = QStringLiteral("; group slots %1 taken from it").arg(SlotList(taken));
    else if (taken.empty() && !cleared.empty())
        groupText = QStringLiteral("; its group slots are empty, %1 cleared: load them again").arg(SlotList(cleared));
    else if (!taken.empty())
        // What was cleared first: on a narrow status line it is what the
        // menu's ticks no longer show.
        groupText = QStringLiteral("; %1 cleared (empty in it), %2 taken from it")
                        .arg(SlotList(cleared), SlotList(taken));
    showStatus("File:" + path.toStdString() + " Loaded" + groupText.toStdString() + "\n", path.toStdString());
}

// ---------------------------------------------------------------------------
// Group slots

void TForm1::OpenGroupSlot(int slot)
{
    if (fit.isRunning() || slot < 0 || slot >= eqcore::kGroupSlots)
        return;
    const QString path = runFileDialog(QStringLiteral("Open EQ%1 Project").arg(slot), QStringLiteral("*.prj (*.prj)"),
                                       QStringLiteral("prj"), false);
    if (!path.isEmpty())
        LoadGroupSlotFile(slot, path);
}

void TForm1::LoadGroupSlotFile(int slot, const QString &path)
{
    if (fit.isRunning() || m_downloading || slot < 0 || slot >= eqcore::kGroupSlots)
        return;
    QLineEdit *edit = groupPathEdits[static_cast<std::size_t>(slot)];
    edit->setText(path);
    std::string text, error;
    eqcore::ProjectReadResult r;
    if (!platform::ReadWholeFile(path.toStdString(), MaxProjectBytes, text, &error)) {
        showGroupSlot(slot, QString(), QString());
        showStatus("File:" + path.toStdString() + " Open Failed  !!! \n", path.toStdString());
        return;
    }
    r = eqcore::ParseProject(text);
    if (!r.ok) {
        // The slot keeps what it held; it no longer counts as loaded.
        showGroupSlot(slot, QString(), QString());
        showStatus("File:" + path.toStdString() + " Not Loaded  !!! line " + std::to_string(r.errorLine) + ": " +
                   r.error + "\n", path.toStdString());
        return;
    }
    eqcore::SetGroupSlot(projectGroup, slot, r.data);
    showGroupSlot(slot, path, QStringLiteral("EQ%1: %2").arg(slot).arg(path));
    showStatus("File:" + path.toStdString() + " Loaded into EQ" + std::to_string(slot) + "\n", path.toStdString());
    Timer2->start();
}

// ---------------------------------------------------------------------------
// Exports

bool TForm1::AllGroupSlotsLoaded(const char *refusal)
{
    for (QLineEdit *e : groupPathEdits) {
        if (e->text().isEmpty()) {
            showStatus(refusal);
            return false;
        }
    }
    return true;
}

void TForm1::Button15Click()
{
    if (m_downloading)
        return;
    if (!AllGroupSlotsLoaded("Projects not properly opened\n"))
        return;
    const QString path = runFileDialog(QStringLiteral("Save Pic File"), QStringLiteral("*.log (*.log)"),
                                       QStringLiteral("log"), true);
    if (!path.isEmpty())
        SavePicFile(path);
}

void TForm1::SavePicFile(const QString &path)
{
    if (m_downloading)
        return;
    if (!AllGroupSlotsLoaded("Projects not properly opened\n"))
        return;
    Edit36->setText(path);
    const eqcore::GroupWordsResult words = eqcore::ComputeGroupWords(projectGroup);
    if (!words.ok) {
        // The download refuses such a section too; a file holding its
        // wrapped words would load another filter into the receiver.
        showStatus("File:" + path.toStdString() + " Save Failed  !!! EQ" + std::to_string(words.slot) + " " +
                       words.refusal + ". Nothing was written.\n",
                   path.toStdString());
        return;
    }
    writeExport(path, eqcore::FormatPicFile(projectGroup));
}

void TForm1::Button4Click()
{
    if (m_downloading || fit.isRunning())
        return;
    if (!AllGroupSlotsLoaded("Projects not propriately opened\n"))
        return;
    const int address = ComboBox3->currentIndex() + 1;
    if (address < 1 || address > 64) {
        showStatus("Select the receiver's address first\n");
        return;
    }
    if (!StartGroupDownload(address))
        return;
    GroupDownload1->setText(QStringLiteral("Wait!!"));
}

void TForm1::Button1Click()
{
    const QString path = runFileDialog(QStringLiteral("Save Project"), QStringLiteral("*.prj (*.prj)"),
                                       QStringLiteral("prj"), true);
    if (!path.isEmpty())
        SaveFilterListFile(path);
}

bool TForm1::refuseNonFinite(const QString &path, const std::string &why)
{
    if (why.empty())
        return false;
    // "inf" or "nan" in the file would read back as no number at all.
    showStatus("File:" + path.toStdString() + " Save Failed  !!! " + why + ". Nothing was written.\n",
               path.toStdString());
    return true;
}

void TForm1::SaveFilterListFile(const QString &path)
{
    Edit25->setText(path);
    if (refuseNonFinite(path, eqcore::FilterListExportError(model.bank)))
        return;
    writeExport(path, eqcore::FormatFilterList(model.bank));
}

void TForm1::SaveCurveFile(const QString &path, const std::vector<double> &curve)
{
    if (refuseNonFinite(path, eqcore::CurveExportError(model.grid, curve)))
        return;
    writeExport(path, eqcore::FormatCurveFile(model.grid, curve));
}

void TForm1::SaveTarget1Click()
{
    const QString path = runFileDialog(QStringLiteral("Save Target Curve"), QStringLiteral("*.flt (*.flt)"),
                                       QStringLiteral("flt"), true);
    if (!path.isEmpty())
        SaveCurveFile(path, eqcore::TargetExportCurve(model));
}

void TForm1::Save2Click()
{
    const QString path = runFileDialog(QStringLiteral("Save Target+ManualEQ Curve"), QStringLiteral("*.flt (*.flt)"),
                                       QStringLiteral("flt"), true);
    if (!path.isEmpty())
        SaveCurveFile(path, eqcore::TargetPlusEqExportCurve(model));
}

void TForm1::SaveManualEQ1Click()
{
    const QString path = runFileDialog(QStringLiteral("Save ManualEQ Curve"), QStringLiteral("*.flt (*.flt)"),
                                       QStringLiteral("flt"), true);
    if (!path.isEmpty())
        SaveCurveFile(path, eqcore::ManualEqExportCurve(model));
}
