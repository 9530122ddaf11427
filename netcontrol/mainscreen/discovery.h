#pragma once
#include <string>

class ComLink;
class ReceiverTable;

// What the receiver scan needs of the screens: the progress form, the panels
// and the event loop. A test puts a recorder here.
class DiscoveryView {
public:
    virtual ~DiscoveryView() = default;
    // Heading of the progress form ("Checking Connected Receiver-->COM3").
    virtual void ShowScanHeading(const std::string & /*text*/) {}
    // Progress bar position 1..64 and the SKIP label's text.
    virtual void ShowScanProgress(int /*position*/, const std::string & /*skipText*/) {}
    // Runs pending events once (repaint, the SKIP click, the splash timer).
    virtual void ProcessEvents() {}
    virtual void Wait(int ms);
    // Builds the panel of a slot for a family ("K26" or "M4b"); the unused
    // slots get hidden "K26" panels.
    virtual void BuildPanel(int /*slot*/, const std::string & /*family*/) {}
    // Family of the panel a slot has now ("" for none).
    virtual std::string PanelFamily(int /*slot*/) const { return {}; }
    // "Can't Open COM Port".
    virtual void NoComPort() {}
    // A port that is there did not open, or took no line settings: `why`
    // names the port and the reason ("COM3: Permission denied").
    virtual void PortNotOpened(const std::string & /*why*/) {}
    // A port with receivers is open: the main poll may start.
    virtual void PortConnected() {}
    // End of a scan: the screen is laid out afresh.
    virtual void ScanFinished() {}
};

// Finding the port and the receivers on it. Slots are filled in address
// order; a receiver whose identity names no known family is left out as if
// it had not answered.
class Discovery {
public:
    static constexpr int HighestAddress = 64;
    static constexpr int SkipPosition = 65;

    Discovery(ComLink &link, ReceiverTable &table, DiscoveryView &view);

    // Set at the end of every scan; while set a scan builds no new panels
    // (except for a receiver whose family differs from its slot's panel).
    bool PanelsBuilt = false;
    // The progress bar's position during the address scan; SKIP moves it
    // beyond the end, which ends the scan after the current address.
    int Progress = 0;
    void Skip() { Progress = SkipPosition; }

    // Probes COM1..COM20, then connects to the found ports from the highest
    // down; "Can't Open COM Port" when none was found.
    void EnumerateComPorts();
    void ConnectComPort(int count);
    // Heading + scan of the open port.
    void CheckConnectedReceivers();
    void ScanReceivers();
    // The current port opened again with short time-outs and scanned; the
    // port is closed again when no receiver answers. True with receivers.
    bool ReconnectCurrentPort();

private:
    ComLink &m_link;
    ReceiverTable &m_table;
    DiscoveryView &m_view;
};
