#pragma once
#include "netcontrol/mainscreen/discovery.h"
#include "netcontrol/mainscreen/polling.h"
#include "netcontrol/link/receivertable.h"

#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <string>

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class ReceiverPanel;

// The main screen: a panel per slot, the round-robin poll, the menus.
class TForm1 : public QMainWindow, public ReceiverTableListener, public DiscoveryView, public PollView {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // --- menus -----------------------------------------------------------
    QAction *Load1 = nullptr, *Save1 = nullptr, *Exit1 = nullptr;
    QAction *AutoDetectReceivers1 = nullptr, *Reconnect1 = nullptr;
    QAction *HideUnusedPanel1 = nullptr, *FullView1 = nullptr;
    QMenu *SerialPort1 = nullptr, *BaudRate1 = nullptr;
    std::array<QAction *, 7> COMItems {}; // COM11..COM61 at 1..6
    QAction *Australia1 = nullptr, *China1 = nullptr, *Europe1 = nullptr;
    QAction *Japan1 = nullptr, *Taiwan1 = nullptr, *USA1 = nullptr;
    QAction *Content1 = nullptr, *About1 = nullptr;

    QTimer *Timer1 = nullptr; // 70 ms: main poll
    QTimer *Timer2 = nullptr; // 300 ms: offline blink
    QPushButton *Button2 = nullptr; // Screen1
    QPushButton *Button3 = nullptr; // Screen2

    // Slot 1..64; null before the first scan.
    std::array<ReceiverPanel *, 65> Panels {};
    int PanelColumn = 1;
    int PanelRow = 0;

    Discovery Scan;
    MainPoll Poll;

    // --- start and end ---------------------------------------------------
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void Exit1Click();

    // --- receivers --------------------------------------------------------
    void AutoDetectReceivers1Click();
    void Reconnect1Click();
    void SkipScan() { Scan.Skip(); }
    void Load1Click();
    void Save1Click();

    void Timer1Timer();
    void Timer2Timer();
    void ReceiverLabelDblClick();
    void ReceiverLabelMouseDown(Qt::MouseButton button, const QPoint &globalPos);
    void FormMouseDown();
    void BitBtn1Click(); // speaker
    void BitBtn2Click(); // "..."
    // Hit test at a point of the main form's client area.
    void FormMouseMove(const QPoint &clientPos);
    void SetSpeakerGlyph(const std::string &statusText) override;

    // --- layouts and display modes -----------------------------------------
    void ShowScreen1();
    void ShowScreen2();
    void LayoutAllPanels();
    void Button2Click() { ShowScreen1(); }
    void Button3Click() { ShowScreen2(); }
    void FullView1Click();
    void HideUnusedPanel1Click();
    void ShowGroupChannel();
    void ShowFrequency();
    void ShowAddressName();

    // --- TV region, help -----------------------------------------------------
    void CheckTvRegionItem();
    void UncheckTvRegionItems();
    void SelectTvRegion(int region);
    void Content1Click();
    void About1Click();

    // The antenna letter an M4b panel shows ("" for another panel).
    std::string PanelAntennaLetter(int slot) const;
    // The client-area size the form has been given last (Screen: 730 x 410,
    // Full View: 730 x 690).
    QSize FormSize() const { return m_formSize; }
    QWidget *Client() const { return m_client; }

    // ReceiverTableListener
    void ShowName(int slot, const std::string &text) override;
    void ShowK26Levels(int slot, const K26PanelLevels &levels) override;
    void ShowM4bLevels(int slot, const M4bPanelLevels &levels) override;
    void ReceiverAddressError(int slot) override;
    // DiscoveryView
    void ShowScanHeading(const std::string &text) override;
    void ShowScanProgress(int position, const std::string &skipText) override;
    void ProcessEvents() override;
    void BuildPanel(int slot, const std::string &family) override;
    std::string PanelFamily(int slot) const override;
    void NoComPort() override;
    void PortNotOpened(const std::string &why) override;
    void PortConnected() override;
    void ScanFinished() override;
    // PollView
    void MarkOffline(int slot) override;
    void MarkOnline(int slot) override;
    void PortNotReopened(const std::string &why) override { PortNotOpened(why); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenus();
    void CreateK26Panel(int slot);
    void CreateM4bPanel(int slot);
    void WatchPanel(ReceiverPanel *panel);
    void Place(int slot, int position);
    void SetFormSize(int width, int height);
    void ResetPanelsForRescan();
    // What Auto Detect and Reconnect do before and after their scan; false
    // when a rescan is refused now.
    bool BeginRescan();
    void EndRescan();
    void ReleaseAndClose();
    void EndProgram();
    bool EqToolWindowExists() const;
    QPixmap LoadGlyph(const std::string &statusText);
    void ReportError(const std::exception &e);
    bool m_inPoll = false;
    bool m_glyphErrorShown = false;
    bool m_closing = false;
    QSize m_formSize;
    QWidget *m_client = nullptr;
};

extern TForm1 *Form1;
