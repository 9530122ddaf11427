#pragma once
#include "legacy/menus/mainmenus.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMainWindow;

// The menu commands of the main screen that are not a scan or a view: the
// serial-port display, the baud-rate change, the TV region, the display
// modes of the popup menu, Help Content, Exit and the settings file. The
// main screen hands over what they touch of it through MainScreenAccess.
namespace kvt {

struct MainScreenAccess {
    QMainWindow *window = nullptr;
    int *displayMode = nullptr;                                 // the form's DisplayMode
    std::function<void(int index, const QString &text)> setNameLabel; // lbRname(index)
    std::function<void(int index, bool muted)> setMutePicture;  // Mute(index): SpeakerOFF / SpeakerON
    std::function<void()> unload;                               // Form_Unload with Cancel clear
};

// The program's modal boxes, replaceable so that a test can answer them.
struct MenuDialogs {
    // "Enter new baudrate:": the text, or nothing for Cancel.
    std::function<std::optional<QString>()> askBaudrate;
    // A message box with OK and the program's title.
    std::function<void(const QString &text)> message;
    // A question with Retry and Cancel: true for Retry.
    std::function<bool(const QString &text)> askRetry;
    // The file dialog: the chosen path, or empty for Cancel. `start` is the
    // path chosen last (empty before the first choice).
    std::function<QString(bool save, const QString &start)> chooseFile;
};
MenuDialogs &menuDialogs();

constexpr const char *ProgramTitle = "Vandrel";

class MainScreenMenus : public QObject {
    Q_OBJECT
public:
    explicit MainScreenMenus(MainScreenAccess access);
    ~MainScreenMenus() override;

    MainMenus &menus() { return *m_menus; }

    // Baud caption, port marks, hide mark (after every Auto Detect).
    void UpdateMenus();
    // Marks the TV item of TvType and stores TvType.
    void ShowTvRegion();
    // Applies DisplayMode again (the detail page calls it when it closes).
    void mnu_PM_Refresh();

    void mnuBaud1_Click();
    void mnuCom_Click(int index);
    void mnuTV_Australia_Click();
    void mnuTV_China_Click();
    void mnuTV_Europe_Click();
    void mnuTV_Japan_Click();
    void mnuTV_Taiwan_Click();
    void mnuTV_USA_Click();
    void mnu_PM_GCH_Click();
    void mnu_PM_Frq_Click();
    void mnu_PM_SQ_Click();
    void mnu_PM_VOL_Click();
    void mnu_PM_Rname_Click();
    void mnu_PM_Addr_Click();
    void mnuContent_Click();
    void mnuExit_Click();
    void mnuSave_Click();
    void mnuLoad_Click();

    void SaveSettingFile(const QString &path);
    void LoadSettingFile(const QString &path);

private:
    void chooseTvRegion(int tvType);
    void applyDisplayMode(int mode);

    MainScreenAccess m_access;
    std::unique_ptr<MainMenus> m_menus;
    QString m_lastFile; // the dialog keeps the path chosen last
};

} // namespace kvt
