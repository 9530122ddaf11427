// Handing the receiver to the EQ tool and taking it back: the program gives
// up its COM port, hides the page and starts Lumorin from its own folder;
// every 500 ms it tells Lumorin's window the page's address, and when that
// window has gone it opens the port again and shows the page. While the
// window exists the main screen and the page stay off the line.
#pragma once

#include <functional>
#include <string>

class ComLink;

class EqToolHandOver {
public:
    static constexpr unsigned WM_RECEIVER_ADDRESS = 0x8750;
    static constexpr int WatchIntervalMs = 500;
    static const char *const WindowCaption; // "Lumorin.Net"
    static const char *const ProgramName;   // the EQ tool's file beside ours

    explicit EqToolHandOver(ComLink &link);

    // How the tool is started, found and told (tests put a stand-in here).
    // startTool returns false when the program is missing or did not start.
    std::function<bool()> startTool;
    std::function<bool()> toolWindowExists;
    std::function<bool(long long address)> postAddress;

    // What the page does around it.
    std::function<void()> hidePage, showPage;
    std::function<void()> startWatch, stopWatch; // Timer2
    std::function<void(const std::string &)> showMessage;

    // "Lumorin" button: port closed, page hidden, tool started, watch on.
    // A tool that does not start: the port is taken back at once, the page
    // shown again, and the message says so.
    void Start();
    // Watch tick: the address posted while the window exists; else the
    // watch stops, the port reopens and the page shows again.
    void Watch(int address);

    bool Watching() const { return m_watching; }

private:
    void TakeBack();
    ComLink &m_link;
    bool m_watching = false;
};
