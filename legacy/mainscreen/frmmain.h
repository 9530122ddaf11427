#pragma once
#include "legacy/line/panelstatus.h"
#include "legacy/menus/menuhandlers.h"
#include "rcvpanel.h"

#include <QAction>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <vector>

// The main screen "Vandrel Main Screen": 64 receiver panels in two pages
// or all at once, the scan commands and the main poll.
namespace kvt {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // --- start-up and end -------------------------------------------------
    void Form_Load();
    // Asks "Really want to QUIT ?"; Yes releases all receivers and ends the
    // program (EndProgram). Refused while a scan or poll pass is running.
    void Form_Unload(bool &Cancel);

    // --- the panels ---------------------------------------------------------
    void BuildRcvPanels();
    void ArrangePagedView();
    void ArrangeFullView();
    void DisableRcvPanel(int i);
    void EnableRcvPanel(int i);
    void ReadAllAD(); // the step of RunMode 1
    void ShowRcvStatus(int i, const std::string &reply);

    // --- handlers -------------------------------------------------------------
    void cmdPage1_Click();
    void cmdPage2_Click();
    void mnuFullView_Click();
    void mnuHide_Click();
    void mnuAuto_Click();
    void mnuReconnect_Click();
    void mnuAbout_Click();
    void lbRname_Click(int index);
    void Mute_Click(int index);
    void More_Click(int index);
    void PILOT_SIGN_Click(int index);
    void Timer1_Timer();

    // The menu state after a scan (the menus' own rules build on this).
    virtual void UpdateMenus();
    // Writes TvType back to the store and marks the region (menus).
    virtual void ShowTvRegion();
    // Applies DisplayMode again (the detail page calls it when it closes).
    void mnu_PM_Refresh();
    MainScreenMenus &menus() { return *m_menus; }

    // --- what other forms use -------------------------------------------------
    RcvPanel &panel(int i) { return m_panels[static_cast<size_t>(i)]; }
    int panelCount() const { return static_cast<int>(m_panels.size()); }
    bool QorMode() const { return m_qorMode; }
    int DisplayMode = 0;
    QMenu *mnuFile = nullptr, *mnuReceiver = nullptr, *mnuHelp = nullptr;
    QMenu *mnuPopupMenu = nullptr; // display modes; items added by the menus
    QAction *mnuAuto = nullptr, *mnuReconnect = nullptr, *mnuFullView = nullptr, *mnuHide = nullptr;
    QAction *mnuBaud1 = nullptr, *mnuExit = nullptr, *mnuAbout = nullptr;
    QPushButton *cmdPage1 = nullptr, *cmdPage2 = nullptr;
    QFrame *Frame1 = nullptr;
    QTimer Timer1;

    // Opens the detail page of CurrentPanel (set by the detail page's code).
    inline static std::function<void()> ShowDetailPage;
    // Closes every open detail page; pending messages are processed after
    // each (set by the detail page's code).
    inline static std::function<void()> UnloadDetailPages;

    // Screen width in pixels for the full view test (a test may set it).
    std::function<int()> ScreenWidthPixels;
    // Answer of the quit question (a test may set it); asks the user when empty.
    std::function<bool()> ConfirmQuit;

    static frmMain *instance();

protected:
    void closeEvent(QCloseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

    // The panel shows on the screen: not hidden, and not behind the other
    // page or the backdrop.
    bool panelOnScreen(int i) const;

private:
    // Which panels the stacking order puts in front.
    enum class Front { All, Page1, Page2 };
    // Only the panels in front take the focus: a button covered by the other
    // page would otherwise be a Tab stop nobody sees.
    void setFront(Front front);
    void setPanelVisible(int i, bool visible);
    void centre(double widthTwips, double heightTwips);
    void drawBars(RcvPanel &p, const PanelStatus &s);
    // While a scan, a poll pass or a QOR wait processes events, a command
    // that would start exchanges of its own is held and runs as soon as that
    // operation has returned (true: held). A poll pass handles nearly every
    // click, so refusing would make these commands all but unreachable.
    bool deferWhileBusy(std::function<void()> command);
    void runDeferred();

    QWidget *m_client = nullptr;
    MainScreenMenus *m_menus = nullptr; // a child of the form
    std::vector<RcvPanel> m_panels;
    std::vector<bool> m_hidden;
    Front m_front = Front::All;
    bool m_fullView = false;
    bool m_qorMode = false;
    std::vector<std::function<void()>> m_deferred;
    QTimer m_deferTimer;
    int BlinkPhase = 0;
    std::array<BatteryMeanState, 64> m_battery {};
    int m_qorWaitPanel = -1;
    bool m_qorWaitCancelled = false;
    bool m_quitAsking = false; // the quit question is on the screen
};

} // namespace kvt
