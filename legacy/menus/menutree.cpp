/*
 * Holds the main screen's menu bar and popup menu as one constant array, hands it out whole as a
 * span, and looks single rows up by control name and index. Rows are listed so that every parent
 * appears before its children, and each row names its parent by control name, with "" for a
 * top-level menu. The lookup walks the array from the top and returns the first row whose name and
 * index both match.
 */
#include "menutree.h"

#include <cstring>

namespace kvt {

namespace {

// On and Off name the flag columns, so a row reads against the column list below it.
constexpr bool On = true;
constexpr bool Off = false;

// control, index, parent, caption, shortcut, checked, enabled, visible, checkable
constexpr MenuEntry Tree[] = {
    {"mnuFile", -1, "", "&File", 0, Off, On, On, Off},
    {"mnuLoad", -1, "mnuFile", "&Load", 'L', Off, On, On, Off},
    {"mnuSave", -1, "mnuFile", "&Save", 'S', Off, On, On, Off},
    {"mnuxx2", -1, "mnuFile", "-", 0, Off, On, On, Off},
    {"mnuExit", -1, "mnuFile", "E&xit", 'X', Off, On, On, Off},

    {"mnuReceiver", -1, "", "&Receiver", 0, Off, On, On, Off},
    {"mnuAuto", -1, "mnuReceiver", "Auto &Detect Receivers", 'D', Off, On, On, Off},
    {"mnuReconnect", -1, "mnuReceiver", "&Reconnect", 'C', Off, On, On, Off},
    {"mnuHide", -1, "mnuReceiver", "&Hide Unused Panel", 'H', Off, On, On, On},
    {"mnuFullView", -1, "mnuReceiver", "&Full View", 'F', Off, On, On, On},

    {"mnuOption", -1, "", "&Option", 0, Off, On, On, Off},
    {"mnuPort", -1, "mnuOption", "Serial Port", 0, Off, On, On, Off},
    {"mnuCom", 1, "mnuPort", "COM1", 0, On, On, On, On},
    {"mnuCom", 2, "mnuPort", "COM2", 0, On, On, On, On},
    {"mnuCom", 3, "mnuPort", "COM3", 0, On, On, On, On},
    {"mnuCom", 4, "mnuPort", "COM4", 0, On, On, On, On},
    {"mnuCom", 5, "mnuPort", "COM5", 0, On, On, On, On},
    {"mnuCom", 6, "mnuPort", "COM6", 0, On, On, On, On},
    {"mnuCom", 7, "mnuPort", "COM7", 0, On, On, On, On},
    {"mnuCom", 8, "mnuPort", "COM8", 0, On, On, On, On},
    {"mnubaud", -1, "mnuOption", "Baud Rate", 0, Off, On, On, Off},
    {"mnuBaud1", -1, "mnubaud", "Default", 0, Off, Off, On, Off},
    {"mnuTV", -1, "mnuOption", "TV Channel", 0, Off, On, On, Off},
    {"mnuTV_Australia", -1, "mnuTV", "Australia", 0, Off, On, On, On},
    {"mnuTV_China", -1, "mnuTV", "China", 0, Off, On, On, On},
    {"mnuTV_Europe", -1, "mnuTV", "Europe", 0, Off, On, On, On},
    {"mnuTV_Japan", -1, "mnuTV", "Japan", 0, Off, On, On, On},
    {"mnuTV_Taiwan", -1, "mnuTV", "Taiwan", 0, Off, On, On, On},
    {"mnuTV_USA", -1, "mnuTV", "USA", 0, Off, On, On, On},
    // Kept for the menu's shape: it never shows and its items do nothing.
    {"mnuRetry", -1, "mnuOption", "Retry", 0, Off, On, Off, Off},
    {"mnuRetry0", -1, "mnuRetry", " 0", 0, On, On, On, On},
    {"mnuRetry1", -1, "mnuRetry", " 1", 0, On, On, On, On},
    {"mnuRetry2", -1, "mnuRetry", " 2", 0, On, On, On, On},
    {"mnuRetry3", -1, "mnuRetry", " 3", 0, On, On, On, On},

    {"mnuHelp", -1, "", "&Help", 0, Off, On, On, Off},
    {"mnuContent", -1, "mnuHelp", "C&ontent", 'O', Off, On, On, Off},
    {"mnuxx1", -1, "mnuHelp", "-", 0, Off, On, On, Off},
    {"mnuAbout", -1, "mnuHelp", "&About", 'A', Off, On, On, Off},

    // The display-mode menu: never on the menu bar, popped up at the mouse.
    {"mnuPopupMenu", -1, "", "PopupMenu", 0, Off, On, Off, Off},
    {"mnu_PM_GCH", -1, "mnuPopupMenu", "Show Group and Channel", 0, Off, On, On, Off},
    {"mnu_PM_Frq", -1, "mnuPopupMenu", "Show Frequency", 0, Off, On, On, Off},
    {"mnu_PM_SQ", -1, "mnuPopupMenu", "Show Squelch", 0, Off, On, On, Off},
    {"mnu_PM_VOL", -1, "mnuPopupMenu", "Show Volume", 0, Off, Off, Off, Off},
    {"mnu_PM_Rname", -1, "mnuPopupMenu", "Show Receiver's Address & Name", 0, Off, On, On, Off},
    {"mnu_PM_Addr", -1, "mnuPopupMenu", "Show Receiver's Address", 0, Off, On, On, Off},
};

} // namespace

// The span's length comes from the array itself, so adding or removing a row needs no count kept
// anywhere else.
std::span<const MenuEntry> MainMenuTree()
{
    return Tree;
}

// A linear scan that compares names by content. The index must match exactly: mnuCom needs 1..8,
// and every other row needs -1, the default. So FindMenuEntry("mnuCom") with no index, or mnuCom
// with 0 or 9, gives nullptr, and so does an unknown name. `control` must not be null, since it
// goes straight to strcmp.
const MenuEntry *FindMenuEntry(const char *control, int index)
{
    for (const MenuEntry &e : Tree)
        if (std::strcmp(e.control, control) == 0 && e.index == index)
            return &e;
    return nullptr;
}

} // namespace kvt
