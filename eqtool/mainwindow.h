#pragma once
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "eqtool/eqcore/eqmodel.h"
#include "eqtool/eqcore/fitengine.h"
#include "eqtool/eqcore/projectfile.h"

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTimer;

namespace platform {
class MessageListener;
}

// An image control: a bitmap of its own size that the program draws into and
// that the control shows as it is, so the picture persists between redraws.
class TImage : public QWidget {
    Q_OBJECT
public:
    TImage(QWidget *parent, const QString &name, int left, int top, int width, int height);
    QImage Picture;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Main window of the EQ tuning tool.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    static constexpr unsigned WM_RECEIVER_ADDRESS = 0x8750;
    static constexpr int kUploadItems = 64;

    // --- numeric state ---------------------------------------------------
    eqcore::EqModel model;
    eqcore::FitEngine fit{model};

    // --- hand-over and shell state -----------------------------------------
    bool addressReceived = false;
    std::int16_t receiverAddress = 0;
    QString helpPath;

    // --- components ----------------------------------------------------------
    QWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr; // the one page ever shown
    QWidget *TabSheet3 = nullptr; // "DownloadToReceiver", never shown
    QComboBox *ComboBox3 = nullptr;

    QLineEdit *Edit1 = nullptr;  // target file name
    QLineEdit *Edit24 = nullptr; // source file name
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit5 = nullptr; // section being fitted
    QLineEdit *Edit2 = nullptr; // its centre frequency, kHz
    QLineEdit *Edit3 = nullptr; // its Q
    QLineEdit *Edit4 = nullptr; // its gain, dB

    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr,
                 *RadioButton4 = nullptr, *RadioButton5 = nullptr, *RadioButton6 = nullptr;
    QLineEdit *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    QLineEdit *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr;
    QLineEdit *Edit12 = nullptr, *Edit13 = nullptr, *Edit14 = nullptr;
    QLineEdit *Edit15 = nullptr, *Edit16 = nullptr, *Edit17 = nullptr;
    QLineEdit *Edit18 = nullptr, *Edit19 = nullptr, *Edit20 = nullptr;
    QLineEdit *Edit21 = nullptr, *Edit22 = nullptr, *Edit23 = nullptr;
    QSlider *FcBar = nullptr;
    QSlider *BwBar = nullptr;
    QSlider *GainBar = nullptr;

    TImage *Image1 = nullptr; // upper graph
    TImage *Image2 = nullptr; // lower graph
    TImage *Image3 = nullptr; // frame behind the upper graph
    TImage *Image4 = nullptr; // frame behind the lower graph
    std::array<QLabel *, 5> upperLevelCaptions{}; // Label26..Label30
    std::array<QLabel *, 5> lowerLevelCaptions{}; // Label31..Label35

    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusSimpleText = nullptr;

    QAction *TTTTyy1 = nullptr; // Load Project
    QAction *Save1 = nullptr;   // Save Project
    QAction *OpenTargetMicFile1 = nullptr;
    QAction *OpenSourceMic1 = nullptr;
    QMenu *SaveCurve1 = nullptr;
    QAction *Exit2 = nullptr;
    QMenu *Download1 = nullptr; // "Upload"
    std::array<QAction *, kUploadItems> uploadItems{};
    QAction *Normal1 = nullptr;
    QAction *Fast1 = nullptr;
    QAction *Off1 = nullptr;
    QAction *PresetEQ1 = nullptr;
    QAction *Reset1 = nullptr;
    QAction *SingleProject1 = nullptr;
    QAction *ProjectGroup1 = nullptr;
    QAction *Content1 = nullptr;
    QAction *About1 = nullptr;

    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *fitTimer = nullptr; // drives the fit in short steps
    QFileDialog *OpenDialog1 = nullptr;
    QFileDialog *OpenDialog2 = nullptr;

    // --- handlers --------------------------------------------------------------
    void FormCreate();
    void Timer1Timer();
    void Timer2Timer();
    void Dispatch(unsigned message, long long wParam, long long lParam);
    void OnReceiverAddress(long long lParam);
    void UpdateUploadMenu();
    void Download1Click();
    void N11Click();

    void TTTTyy1Click();
    void Save1Click();
    void OpenTargetMicFile1Click();
    void OpenSourceMic1Click();
    void Exit2Click();
    void Normal1Click();
    void Fast1Click();
    void Off1Click();
    void PresetEQ1Click();
    void Reset1Click();
    void SingleProject1Click();
    void ProjectGroup1Click();
    void Content1Click();
    void About1Click();

    void Button2Click(); // load target
    void Button3Click(); // load source
    void Button16Click(); // Reset
    void Button17Click(); // Preset EQ
    void Panel1Click();   // start/stop the fit

    // The folder of the microphone curves shipped beside the program, where
    // the curve dialogs first open.
    static QString MicCurveFolder();
    // After a file dialog has closed: nothing of it stays painted.
    void ClearFileDialogLeftovers(QFileDialog &dialog);

    // Steps 3 and 4 of the curve loads, after the dialog.
    void LoadTargetFile(const QString &path);
    void LoadSourceFile(const QString &path);

    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void FcBarChange();
    void BwBarChange();
    void GainBarChange();

    // Key handlers of the row edits; Key is the typed character and comes
    // back as 0 when the edit is to ignore it.
    void Edit6KeyPress(int &Key);
    void Edit7KeyPress(int &Key);
    void Edit8KeyPress(int &Key);
    void Edit9KeyPress(int &Key);
    void Edit10KeyPress(int &Key);
    void Edit11KeyPress(int &Key);
    void Edit12KeyPress(int &Key);
    void Edit13KeyPress(int &Key);
    void Edit14KeyPress(int &Key);
    void Edit15KeyPress(int &Key);
    void Edit16KeyPress(int &Key);
    void Edit17KeyPress(int &Key);
    void Edit18KeyPress(int &Key);
    void Edit19KeyPress(int &Key);
    void Edit20KeyPress(int &Key);
    void Edit21KeyPress(int &Key);
    void Edit22KeyPress(int &Key);
    void Edit23KeyPress(int &Key);

    // --- graphs ----------------------------------------------------------------
    void RedrawCurves();
    void DrawGraphFrames();
    void DrawCurve(int graph, const std::vector<double> &curve, const QColor &colour, int width);
    void DrawFilterCurve(int graph, int section, const QColor &colour, int width);
    void DrawLevelLine(int graph, double level, const QColor &colour, int width);
    QColor SectionColour(int section) const;

    // --- project files, group slots, exports (projectcommands.cpp) -----------
    eqcore::ProjectGroup projectGroup;
    eqcore::ProjectExtras projectExtras;
    QLineEdit *Edit25 = nullptr; // filter list path
    QLineEdit *Edit36 = nullptr; // PIC file path
    QLineEdit *Edit37 = nullptr; // project path
    std::array<QLineEdit *, eqcore::kGroupSlots> groupPathEdits{}; // Edit26..Edit35: slot loaded when not empty
    // Menu "Group": EQ0..EQ9, "Generate PIC File", "Download".
    QMenu *Group1 = nullptr;
    std::array<QAction *, eqcore::kGroupSlots> groupSlotItems{};
    QAction *GeneratePicFile1 = nullptr;
    QAction *GroupDownload1 = nullptr;
    // Menu "Export": the three curves and the filter list.
    QMenu *Export1 = nullptr;
    QAction *SaveTarget1 = nullptr, *Save2 = nullptr, *SaveManualEQ1 = nullptr, *SaveFilterList1 = nullptr;

    void Button18Click(); // save project
    void Button19Click(); // load project
    void OpenGroupSlot(int slot); // Button5Click .. Button14Click
    void Button1Click();  // filter list
    void Button15Click(); // PIC file
    void Button4Click();  // group download
    void SaveTarget1Click();
    void Save2Click();
    void SaveManualEQ1Click();
    // The steps after each dialog.
    void SaveProjectFile(const QString &path);
    void LoadProjectFile(const QString &path);
    void LoadGroupSlotFile(int slot, const QString &path);
    // Puts `path` in the slot's edit (empty: the slot holds no project), ticks
    // its item accordingly and gives the item `tip`, where the slot's
    // sections came from.
    void showGroupSlot(int slot, const QString &path, const QString &tip);
    void SavePicFile(const QString &path);
    // A group download or PIC export takes all ten slots: false, with the
    // refusal on the status line, while one is empty.
    bool AllGroupSlotsLoaded(const char *refusal);
    void SaveFilterListFile(const QString &path);
    void SaveCurveFile(const QString &path, const std::vector<double> &curve);

    bool fitRunning() const { return fit.isRunning(); }

    // --- download into a receiver (upload.cpp) -----------------------------
    // Starts the download of the bank into a receiver's slot on a thread of
    // its own; the window keeps painting and shows its status texts. False
    // when a download or a fit already runs.
    bool StartDownload(int address, int slot);
    // The ten group slots into slots 0..9 of one receiver, one after another.
    bool StartGroupDownload(int address);
    bool downloadRunning() const { return m_downloading; }
    // Blocks until a running download has ended (window close, tests).
    void WaitForDownload();
    // Runs when a download has ended (on the window's thread).
    std::function<void()> onDownloadFinished;
    QString statusText() const;
    // The status line's first line as it is drawn at its present width.
    QString statusVisibleText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildMenus();
    void buildProjectCommands();
    QString runFileDialog(const QString &title, const QString &filter, const QString &suffix, bool save);
    bool writeExport(const QString &path, const std::string &text);
    // True (and the status says why) when an export holds a value that is
    // not a finite number: nothing is written, an old file stays.
    bool refuseNonFinite(const QString &path, const std::string &why);
    void buildPage();
    void buildGraphs();
    void fitTimerTimeout();
    void finishFit();
    void updateCommandStates();
    // `path`, when given, is the part of `text` the status line shortens in
    // its middle when the whole does not fit, so the result after it shows.
    void showStatus(const std::string &text, const std::string &path = {});
    void showFitDisplay();
    void pushRowsToModel();
    void pullRowsFromModel();
    void rowSelected(int row);
    void barMoved(const std::function<void()> &move);
    void manualEditKeyPress(QLineEdit *edit, int row, int &Key);
    // The key handler of the manual edit at `index` (0..17: row by row,
    // frequency, Q, gain).
    void rowEditKeyPress(int index, int &Key);
    // Runs a handler's body; a failure is shown in the class library's error
    // box instead of escaping into the event loop.
    void guarded(const std::function<void()> &body);
    void showException(const QString &text);

    platform::MessageListener *listener = nullptr;
    std::array<QRadioButton *, eqcore::kManualRows> rowSelectors{};
    std::array<QLineEdit *, eqcore::kManualRows> rowFrequency{}, rowQ{}, rowGain{};
    bool syncing = false;
    void downloadEnded();
    template <typename Jobs>
    bool startDownloads(int address, const Jobs &jobs);
    std::thread m_downloadThread;
    bool m_downloading = false;
};

extern TForm1 *Form1;
