// Handing the receiver to the EQ tool and taking it back: the program gives
// up its COM port, hides the page and starts Lumorin from its own folder;
// every 500 ms it tells Lumorin's window the page's address, and when that
// window has gone it opens the port again and shows the page. From the click
// until the port is taken back the main screen and the page stay off the
// line (Active()).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ComLink;

class EqToolHandOver {
public:
    static constexpr unsigned WM_RECEIVER_ADDRESS = 0x8750;
    static constexpr int WatchIntervalMs = 500;
    // How long a started tool may take to open its window. The tool needs
    // some hundred milliseconds to come up (more on a loaded machine); while
    // its process runs and this time has not passed, a watch tick that finds
    // no window waits for it instead of taking the port back under it.
    static constexpr int StartupLimitMs = 15000;
    // Ticks spent trying to open the port again once the tool is gone (the
    // tool may still be letting go of it).
    static constexpr int ReopenTicks = 10;
    static const char *const WindowCaption; // "Lumorin.Net"
    static const char *const ProgramName;   // the EQ tool's file beside ours

    explicit EqToolHandOver(ComLink &link);

    // How the tool is started, found and told (tests put a stand-in here).
    // startTool returns false when the program is missing or did not start.
    std::function<bool()> startTool;
    // True while the started tool's process runs (it may not have opened its
    // window yet). A stand-in that gives none is taken as ended.
    std::function<bool()> toolProcessRunning;
    std::function<bool()> toolWindowExists;
    std::function<bool(long long address)> postAddress;
    int startupLimitMs = StartupLimitMs;

    // What the page does around it.
    std::function<void()> hidePage, showPage;
    std::function<void()> startWatch, stopWatch; // Timer2
    std::function<void(const std::string &)> showMessage;

    // "Lumorin" button: port closed, page hidden, tool started, watch on.
    // A tool that does not start: the port is taken back at once, the page
    // shown again, and the message says so.
    void Start();
    // Watch tick: the address posted while the window exists; else, unless
    // the tool is still starting, the watch stops, the port reopens and the
    // page shows again.
    void Watch(int address);
    // The page closed while the watch ran: the watch stops and the port is
    // taken back without showing the page.
    void Abandon();

    bool Watching() const { return m_watching; }
    // From the click until the port is back: the tool may own the line.
    bool Active() const { return m_active; }

private:
    // The hand-over is over: the watch stops and the page shows again.
    void Finish(bool show);
    ComLink &m_link;
    bool m_watching = false;
    bool m_active = false;
    bool m_windowSeen = false;
    int m_reopenTries = 0;
    std::int64_t m_startedMs = 0;
    long long m_pid = 0;
};
