#pragma once
#include "platform/serialport.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's one COM port and its one exchange buffer. Every exchange with
// a receiver goes: put the command into CommandBuffer, SendCommand, and only
// when CommandBuffer is then empty (the write went out) ReadReply; a
// non-empty CommandBuffer afterwards is the reply (CR included), an empty one
// means no answer. Broadcasts are sent with SendCommand alone.
class ComLink {
public:
    // Read/write time-out of one byte: 200 ms when a port is opened to look
    // for receivers, 20 ms when the known port is opened again.
    static constexpr int ScanTimeoutMs = 200;
    static constexpr int ReopenTimeoutMs = 20;
    // The limit for a whole reply, counted from the start of the read.
    static constexpr int ReplyLimitMs = 300;
    static constexpr int MaxListedPorts = 6;
    static constexpr int HighestProbedPort = 20;

    using DeviceFactory = std::function<std::unique_ptr<platform::SerialDevice>()>;

    ComLink();
    explicit ComLink(DeviceFactory factory);

    // The menu of found ports follows these (index 1..6 in ComPortNames).
    std::function<void(int index, const std::string &caption)> AddComPortItem;
    std::function<void(int index)> CheckComPortItem;
    std::function<void(int index)> UncheckComPortItem;

    // --- state ---------------------------------------------------------
    std::string CommandBuffer;
    // Set by SendCommand when it wrote nothing (no port, or the write
    // failed), cleared when the command went out: an empty reply after a
    // failed write is a command never sent, not a silent receiver.
    bool LastWriteFailed = false;
    // 1-based like the menu: entry 0 is unused; room for 10.
    std::array<std::string, 11> ComPortNames {};
    int PortIndex = 0;
    std::string CurrentPortName;
    // Why ports that are there did not open: filled by ProbeComPorts (one
    // line per port, "COM3: Permission denied") and by OpenPort (the last
    // failure; empty after a successful open).
    std::vector<std::string> ProbeFailures;
    std::string OpenFailure;

    // --- primitives ----------------------------------------------------
    // Probes COM1..COM20, lists up to six ports found in ascending order and
    // returns how many were found. The ports are not kept open.
    int ProbeComPorts();
    // Opens a COM name with the line settings and the given byte time-out.
    // False when it does not open or takes no line settings (then closed).
    bool OpenPort(const std::string &comName, int timeoutMs);
    // Opens CurrentPortName again with 20 ms time-outs; no scan. The port is
    // wanted back whether or not this open succeeds.
    bool ReopenComPort();
    // Gives the port up on purpose (the EQ tool, a rescan, nobody on it).
    void CloseComPort();
    bool IsOpen() const;
    // True when the program holds the current port for its exchanges but the
    // port is not open: the line was lost under it (the device hung up or
    // went away), or it did not open again after the EQ tool. False while it
    // is open, and after the program gave it up itself.
    bool PortLost() const { return m_portWanted && !IsOpen(); }
    int ReadTimeoutMs() const { return m_timeoutMs; }

    // Writes CommandBuffer; empties it only when the write succeeded.
    void SendCommand();
    // Appends one reply line (up to and including CR) to CommandBuffer, or
    // empties it on a read failure or when no CR came within 0.3 s. The reply
    // to a command for one receiver starts at "$" and that receiver's address:
    // bytes in front of it on the same line are dropped, and a line without
    // it is no answer; the reading then goes on, within the same 0.3 s, for
    // the answer.
    void ReadReply();

    // One whole exchange: send, and read only when the write went out.
    // Returns the reply ("" = no answer).
    std::string Exchange(const std::string &command);
    // A broadcast or a command whose answer is not read.
    bool SendOnly(const std::string &command);

    // The device under the link (tests).
    platform::SerialDevice *device() { return m_device.get(); }

private:
    // "$" + address for a command to one receiver; "" when no reply is
    // compared (a broadcast, or nothing sent before).
    static std::string ExpectedReplyHead(const std::string &command);
    // Appends bytes to `line` up to and including a CR. False on a read
    // failure or when no CR came within 0.3 s of `start`.
    bool ReadLine(std::int64_t start, std::string &line);
    DeviceFactory m_factory;
    std::string m_lastCommand; // what SendCommand last wrote: its reply's length is a read hint
    std::unique_ptr<platform::SerialDevice> m_device;
    int m_timeoutMs = ScanTimeoutMs;
    bool m_portWanted = false;
};
