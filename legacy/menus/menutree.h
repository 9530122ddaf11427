#pragma once
#include <span>

// The main screen's menu bar and popup menu as data, in menu order. The
// window builds its menus from this table and looks the items up by their
// control names; nothing here needs a window.

namespace kvt {

struct MenuEntry {
    const char *control; // "mnuLoad"; control arrays repeat the name with an index
    int index;           // element of a control array (mnuCom 1..8, mnuRetry0..3 have none), else -1
    const char *parent;  // the control that holds the item; "" for the menu bar
    const char *caption; // "&" marks the access key; "-" is a separator
    char shortcut;       // the letter of Ctrl+letter, or 0
    bool checked;
    bool enabled;
    bool visible;
    // Shows a check mark that the program sets (a click never toggles it).
    bool checkable;
};

std::span<const MenuEntry> MainMenuTree();

// The entry of a control (and index), or nullptr.
const MenuEntry *FindMenuEntry(const char *control, int index = -1);

} // namespace kvt
