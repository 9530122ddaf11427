/*
 * Finds the serial port that has receivers on it and fills the receiver table from an address
 * scan. EnumerateComPorts probes the ports and hands the count to ConnectComPort. ConnectComPort
 * tries the ports from the highest down, scanning each one that opens through
 * CheckConnectedReceivers and ScanReceivers, and stops at the first port that yields a receiver.
 * ScanReceivers asks addresses 1 to 64, then reads each receiver that answered, packs the kept
 * ones into the lowest slots and builds their panels through the view. After each call that can
 * run events the code checks ProgramEnding, and ScanRunning stays true for the whole scan.
 */
#include "netcontrol/mainscreen/discovery.h"

#include "netcontrol/link/comlink.h"
#include "common/framing.h"
#include "netcontrol/link/messages.h"
#include "platform/clock.h"
#include "netcontrol/program.h"
#include "netcontrol/link/receivertable.h"

void DiscoveryView::Wait(int ms)
{
    platform::sleepMs(ms);
}

Discovery::Discovery(ComLink &link, ReceiverTable &table, DiscoveryView &view)
    : m_link(link)
    , m_table(table)
    , m_view(view)
{
}

void Discovery::EnumerateComPorts()
{
    const int count = m_link.ProbeComPorts();
    // With no port found, each probe failure is reported on its own before the general no-port
    // message.
    if (count == 0) {
        for (const std::string &why : m_link.ProbeFailures)
            m_view.PortNotOpened(why);
        m_view.NoComPort();
        return;
    }
    ConnectComPort(count);
}

void Discovery::ConnectComPort(int count)
{
    for (int i = count; i >= 1; --i) {
        // ComPortNames is used 1-based here, so the first try is entry `count` and the last is
        // entry 1.
        m_link.CurrentPortName = m_link.ComPortNames[static_cast<size_t>(i)];
        if (!m_link.OpenPort(m_link.CurrentPortName, ComLink::ScanTimeoutMs)) {
            m_view.PortNotOpened(m_link.OpenFailure);
            continue;
        }
        // PortIndex is set only once the port has opened.
        m_link.PortIndex = i;
        CheckConnectedReceivers();
        // The scan runs events; a quit during it ends the search and leaves the port as it is.
        if (ProgramEnding)
            return;
        if (m_table.ReceiverCount > 0) {
            if (m_link.CheckComPortItem)
                m_link.CheckComPortItem(i);
            m_view.PortConnected();
            return;
        }
        if (m_link.UncheckComPortItem)
            m_link.UncheckComPortItem(i);
        m_link.CloseComPort();
        if (i == 1) {
            // Nobody answered anywhere: the highest port stays the current
            // one (Reconnect tries it), closed.
            m_link.PortIndex = count;
            m_link.CurrentPortName = m_link.ComPortNames[static_cast<size_t>(count)];
            if (m_link.CheckComPortItem)
                m_link.CheckComPortItem(count);
        }
    }
}

void Discovery::CheckConnectedReceivers()
{
    m_view.ShowScanHeading("Checking Connected Receiver-->" + m_link.CurrentPortName);
    ScanReceivers();
}

namespace {
// Sets ScanRunning for as long as the object lives, so every way out of ScanReceivers clears it
// again, the early ProgramEnding returns included.
struct ScanFlag {
    ScanFlag() { ScanRunning = true; }
    ~ScanFlag() { ScanRunning = false; }
};
// Only these two model codes count as a known family; a receiver with any other code is dropped.
bool KnownFamily(const std::string &model)
{
    return model == "K26" || model == "M4b";
}
} // namespace

void Discovery::ScanReceivers()
{
    ScanFlag running;
    ReceiverTable &t = m_table;
    t.ReceiverCount = 0;
    Progress = 0;

    for (int i = 1; i <= HighestAddress; ++i) {
        // A 10 ms pause before each address, taken through the view's Wait, which a view may
        // override.
        m_view.Wait(10);
        const std::string a = frame::decimalAddress(i);
        const std::string reply = m_link.Exchange(msg::ConnectCommand(a));
        // An empty reply is silence, and a reply that does not echo the address asked for is not
        // counted either. What frame::field(reply, 2, 2) gives is stored as the next slot's
        // address.
        if (!reply.empty() && frame::echoMatches(reply, a)) {
            t.ReceiverCount += 1;
            t.RxAddress[static_cast<size_t>(t.ReceiverCount)] = frame::field(reply, 2, 2);
        }
        Progress = i;
        // The percentage is taken against 64 whatever the bound: address 32 gives 32*100/64 = 50%.
        m_view.ShowScanProgress(i, "SKIP    " + std::to_string(i * 100 / 64) + "%");
        m_view.ProcessEvents();
        if (ProgramEnding)
            return;
        // A SKIP click during ProcessEvents sets Progress to 65, so the scan stops after the
        // current address; at address 64 it also stops here.
        if (Progress >= HighestAddress)
            break;
    }

    // Read every receiver found. One whose identity gives no known family is
    // dropped and the later ones move down a slot.
    const int found = t.ReceiverCount;
    int kept = 0;
    // j walks the answering receivers and slot counts the kept ones. Example: with 3 found and the
    // second of an unknown family, the third's address moves down to slot 2 before its identity is
    // read.
    for (int j = 1; j <= found; ++j) {
        const int slot = kept + 1;
        if (slot != j)
            t.RxAddress[static_cast<size_t>(slot)] = t.RxAddress[static_cast<size_t>(j)];
        t.ReadIdentity(slot);
        if (ProgramEnding)
            return;
        const std::string model = t.ModelCodeText;
        if (!KnownFamily(model))
            continue;
        // A panel is built on the first scan, or on a later scan when the slot's panel is of the
        // other family. An M4b receiver then also gets SendDiversityAntenna.
        if (!PanelsBuilt || m_view.PanelFamily(slot) != model) {
            m_view.BuildPanel(slot, model);
            if (model == "M4b")
                t.SendDiversityAntenna(slot);
        }
        // A receiver whose identity was an address error is kept in its
        // slot, offline; the others are scanned on.
        if (t.RxOffline[static_cast<size_t>(slot)] != 1)
            t.PollReceiver(slot);
        if (ProgramEnding)
            return;
        t.ReadName(slot);
        t.ReadVersionStatus(slot);
        t.ReadFrequency(slot);
        t.ReadGroupChannel(slot);
        kept += 1;
    }
    // Slots left empty by dropped receivers get "0" as address and model.
    for (int s = kept + 1; s <= found; ++s) {
        t.RxAddress[static_cast<size_t>(s)] = "0";
        t.RxModel[static_cast<size_t>(s)] = "0";
    }
    t.ReceiverCount = kept;

    // On the first scan each slot from the receiver count up to 64 gets a K26 panel, so all 64
    // panels exist afterwards.
    if (!PanelsBuilt) {
        for (int s = t.ReceiverCount + 1; s <= HighestAddress; ++s)
            m_view.BuildPanel(s, "K26");
    }
    PanelsBuilt = true;
    m_view.ScanFinished();
}

// Uses the shorter reopen time-out. A failed open is reported only when there is a port name to
// show.
bool Discovery::ReconnectCurrentPort()
{
    if (!m_link.OpenPort(m_link.CurrentPortName, ComLink::ReopenTimeoutMs)) {
        if (!m_link.CurrentPortName.empty())
            m_view.PortNotOpened(m_link.OpenFailure);
        return false;
    }
    CheckConnectedReceivers();
    if (m_table.ReceiverCount > 0)
        return true;
    // With no receiver answering, the port is left closed and false is returned.
    m_link.CloseComPort();
    return false;
}
