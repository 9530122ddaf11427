// The main screen's menu tree: every item with its caption, access key,
// shortcut and initial state, in menu order, and what the window needs to
// build it without clashes.
#include "legacy/menus/displaylabels.h"
#include "legacy/menus/menutree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

using namespace kvt;

namespace {

// The menu as the user meets it: control, index, parent, caption, Ctrl+
// letter, and the initial state as checked / disabled / hidden marks.
struct Expected {
    const char *control;
    int index;
    const char *parent, *caption;
    char shortcut;
    const char *state; // "c" checked, "d" disabled, "h" hidden
};

const Expected Menu[] = {
    {"mnuFile", -1, "", "&File", 0, ""},
    {"mnuLoad", -1, "mnuFile", "&Load", 'L', ""},
    {"mnuSave", -1, "mnuFile", "&Save", 'S', ""},
    {"mnuxx2", -1, "mnuFile", "-", 0, ""},
    {"mnuExit", -1, "mnuFile", "E&xit", 'X', ""},
    {"mnuReceiver", -1, "", "&Receiver", 0, ""},
    {"mnuAuto", -1, "mnuReceiver", "Auto &Detect Receivers", 'D', ""},
    {"mnuReconnect", -1, "mnuReceiver", "&Reconnect", 'C', ""},
    {"mnuHide", -1, "mnuReceiver", "&Hide Unused Panel", 'H', ""},
    {"mnuFullView", -1, "mnuReceiver", "&Full View", 'F', ""},
    {"mnuOption", -1, "", "&Option", 0, ""},
    {"mnuPort", -1, "mnuOption", "Serial Port", 0, ""},
    {"mnuCom", 1, "mnuPort", "COM1", 0, "c"},
    {"mnuCom", 2, "mnuPort", "COM2", 0, "c"},
    {"mnuCom", 3, "mnuPort", "COM3", 0, "c"},
    {"mnuCom", 4, "mnuPort", "COM4", 0, "c"},
    {"mnuCom", 5, "mnuPort", "COM5", 0, "c"},
    {"mnuCom", 6, "mnuPort", "COM6", 0, "c"},
    {"mnuCom", 7, "mnuPort", "COM7", 0, "c"},
    {"mnuCom", 8, "mnuPort", "COM8", 0, "c"},
    {"mnubaud", -1, "mnuOption", "Baud Rate", 0, ""},
    {"mnuBaud1", -1, "mnubaud", "Default", 0, "d"},
    {"mnuTV", -1, "mnuOption", "TV Channel", 0, ""},
    {"mnuTV_Australia", -1, "mnuTV", "Australia", 0, ""},
    {"mnuTV_China", -1, "mnuTV", "China", 0, ""},
    {"mnuTV_Europe", -1, "mnuTV", "Europe", 0, ""},
    {"mnuTV_Japan", -1, "mnuTV", "Japan", 0, ""},
    {"mnuTV_Taiwan", -1, "mnuTV", "Taiwan", 0, ""},
    {"mnuTV_USA", -1, "mnuTV", "USA", 0, ""},
    {"mnuRetry", -1, "mnuOption", "Retry", 0, "h"},
    {"mnuRetry0", -1, "mnuRetry", " 0", 0, "c"},
    {"mnuRetry1", -1, "mnuRetry", " 1", 0, "c"},
    {"mnuRetry2", -1, "mnuRetry", " 2", 0, "c"},
    {"mnuRetry3", -1, "mnuRetry", " 3", 0, "c"},
    {"mnuHelp", -1, "", "&Help", 0, ""},
    {"mnuContent", -1, "mnuHelp", "C&ontent", 'O', ""},
    {"mnuxx1", -1, "mnuHelp", "-", 0, ""},
    {"mnuAbout", -1, "mnuHelp", "&About", 'A', ""},
    {"mnuPopupMenu", -1, "", "PopupMenu", 0, "h"},
    {"mnu_PM_GCH", -1, "mnuPopupMenu", "Show Group and Channel", 0, ""},
    {"mnu_PM_Frq", -1, "mnuPopupMenu", "Show Frequency", 0, ""},
    {"mnu_PM_SQ", -1, "mnuPopupMenu", "Show Squelch", 0, ""},
    {"mnu_PM_VOL", -1, "mnuPopupMenu", "Show Volume", 0, "hd"},
    {"mnu_PM_Rname", -1, "mnuPopupMenu", "Show Receiver's Address & Name", 0, ""},
    {"mnu_PM_Addr", -1, "mnuPopupMenu", "Show Receiver's Address", 0, ""},
};

bool Has(const char *state, char mark)
{
    return std::string(state).find(mark) != std::string::npos;
}

} // namespace

TEST(MenuTree, EveryItemInMenuOrder)
{
    const auto tree = MainMenuTree();
    ASSERT_EQ(tree.size(), std::size(Menu));
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const MenuEntry &e = tree[i];
        const Expected &x = Menu[i];
        SCOPED_TRACE(std::string(x.control) + (x.index >= 0 ? std::to_string(x.index) : ""));
        EXPECT_STREQ(e.control, x.control);
        EXPECT_EQ(e.index, x.index);
        EXPECT_STREQ(e.parent, x.parent);
        EXPECT_STREQ(e.caption, x.caption);
        EXPECT_EQ(e.shortcut, x.shortcut);
        EXPECT_EQ(e.checked, Has(x.state, 'c'));
        EXPECT_EQ(e.enabled, !Has(x.state, 'd'));
        EXPECT_EQ(e.visible, !Has(x.state, 'h'));
        EXPECT_EQ(FindMenuEntry(x.control, x.index), &e);
    }
    EXPECT_EQ(FindMenuEntry("mnuCom", 9), nullptr);
    // Check marks are shown by the ports, TV regions, retry counts and the
    // two view commands; no other item takes one.
    for (const MenuEntry &e : tree) {
        const std::string parent = e.parent, control = e.control;
        EXPECT_EQ(e.checkable, parent == "mnuPort" || parent == "mnuTV" || parent == "mnuRetry" ||
                                   control == "mnuHide" || control == "mnuFullView")
            << control;
    }
    EXPECT_EQ(FindMenuEntry("mnuCom"), nullptr);
}

TEST(MenuTree, BuildsWithoutClashes)
{
    // Each holder comes before what it holds; access keys are unique inside
    // each menu and shortcuts unique in the window, so every key reaches
    // exactly one item.
    std::set<std::string> seen{""};
    std::map<std::string, std::set<char>> accessKeys;
    std::set<char> shortcuts;
    for (const MenuEntry &e : MainMenuTree()) {
        EXPECT_TRUE(seen.count(e.parent)) << e.control << " comes before its menu " << e.parent;
        seen.insert(e.control);
        const std::string text = MenuText(e.caption);
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&')
                continue;
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
            EXPECT_TRUE(accessKeys[e.parent].insert(key).second) << e.control << " repeats access key " << key;
        }
        if (e.shortcut) {
            EXPECT_TRUE(shortcuts.insert(e.shortcut).second) << e.control << " repeats Ctrl+" << e.shortcut;
        }
    }
}

TEST(MenuTree, CaptionsAsQtMenuTexts)
{
    const struct {
        const char *caption, *text;
    } cases[] = {
        {"E&xit", "E&xit"},
        {"Auto &Detect Receivers", "Auto &Detect Receivers"},
        // An ampersand before a blank is shown as one, not an access key.
        {"Show Receiver's Address & Name", "Show Receiver's Address && Name"},
        {"Trailing &", "Trailing &&"},
        {" 0", " 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MenuText(c.caption), c.text) << c.caption;
}
