#pragma once
#include "legacy/line/scan.h"

#include <QDialog>
#include <QLabel>

// The scan dialog "CheckNet": the port, the progress and "SKIP".
namespace kvt {

class ClickLabel;

class frmCheckNet : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckNet(QWidget *parent = nullptr);
    void Form_Load();
    void Label3_Click();
    void showPort(int commPort);
    void showProgress(int address);

    QLabel *Label1 = nullptr; // the port
    QLabel *Label2 = nullptr; // percent
    QLabel *Picture1 = nullptr; // progress bar
    ClickLabel *Label3 = nullptr; // "SKIP"
    int progressWidth() const;
};

// Hooks that show the scan in a frmCheckNet created on begin and destroyed
// on end, save the port through the preferences, and process messages.
ScanHooks CheckNetScanHooks();

} // namespace kvt
