/*
 * Runs the receiver scan over addresses 1..64 and the per-receiver identity, version and
 * reactivation exchanges, on module1()'s line and receiver table. AutoDetectReceivers prepares and
 * opens the port and calls DetectReceivers there, then on each other present port. DetectReceivers
 * packs answering receivers into the table from the front and sets RunMode. Reconnect paths call
 * ReopenLostLine first and send nothing when it returns a message. The user interface is reached
 * only through ScanHooks, any of which may be empty.
 */
#include "scan.h"

#include "hexcodes.h"
#include "legacymessages.h"

namespace kvt {

std::string ScanProgressText(int address)
{
    // Integer percent of 64 addresses: 1 gives 1%, 32 gives 50% and 64 gives 100%.
    return " " + std::to_string(address * 100 / 64) + "%";
}

std::string ScanPortText(int commPort)
{
    return "Checking Connected Receivers --> COM" + std::to_string(commPort);
}

namespace {
template <typename F, typename... A> void call(const F &f, A... a)
{
    // Calls a hook only when it is set, so any hook may be left empty.
    if (f)
        f(a...);
}
} // namespace

bool DetectReceivers(ScanHooks &hooks)
{
    Module1 &m = module1();
    LongOperation busy;
    // Online is cleared only for entries that have a panel. The count is reset next, so stale
    // entries past it are ignored.
    for (int i = 0; i < m.PanelCount && i < static_cast<int>(m.ReceiverTable.size()); ++i)
        m.ReceiverTable[static_cast<size_t>(i)].Online = false;
    call(hooks.begin, m.CommPort);
    m.ReceiverCount = 0;
    std::string reply;
    // Three connect broadcasts to address 0 with no reply expected; their outcome is not checked.
    for (int k = 0; k < 3; ++k)
        SendAndReceive(msg::ConnectCommand(0), 0, reply, msg::BroadcastTimeout);
    for (int a = 1; a <= 64; ++a) {
        call(hooks.progress, a);
        if (SendAndReceive(msg::SettingsQuery(a), msg::SettingsReplyLength, reply, msg::SettingsQueryTimeout,
                           msg::SettingsReplyFields())) {
            // Entries are packed: the k-th answering address goes to entry k. For example, answers
            // from 3 and 17 fill entries 0 and 1.
            const size_t k = static_cast<size_t>(m.ReceiverCount);
            // An answer that does not parse, or one that finds no free entry, is dropped and not
            // counted.
            if (k < m.ReceiverTable.size() && ParseSettingsReply(reply, m.ReceiverTable[k])) {
                m.ReceiverTable[k].Online = true;
                m.ReceiverTable[k].Address = a;
                m.ReceiverCount += 1;
            }
        }
        call(hooks.processEvents);
        // Skip and abandon are looked at after each address, so the current exchange finishes
        // first. A skip keeps the receivers found so far.
        if (hooks.skipRequested && hooks.skipRequested())
            break;
        if (hooks.abandon && hooks.abandon())
            break;
    }
    call(hooks.end);
    if (m.ReceiverCount > 0) {
        // The port saved is the one the line reports.
        call(hooks.saveCommPort, m.MSComm1->commPort());
        m.RunMode = RunMainPoll;
        return true;
    }
    m.RunMode = RunIdle;
    return false;
}

bool AutoDetectReceivers(ScanHooks &hooks)
{
    Module1 &m = module1();
    LegacyLine &line = *m.MSComm1;
    line.setBaudrate(m.Baudrate);
    // An already-open line is kept and its port becomes CommPort; otherwise the stored port is set
    // and opened.
    if (line.isOpen()) {
        m.CommPort = line.commPort();
    } else {
        line.setCommPort(m.CommPort);
        line.open(); // a port that does not open scans like one without receivers
    }
    if (DetectReceivers(hooks))
        return true;
    line.close();
    // p is the port just scanned, skipped in the loop below.
    const int p = m.CommPort;
    for (int n = 1; n <= 8; ++n) {
        if (!m.PortAvailable[static_cast<size_t>(n)] || n == p)
            continue;
        if (hooks.abandon && hooks.abandon())
            return false;
        line.moveTo(n);
        // CommPort follows each move, so after a successful scan it names the port that gave
        // receivers.
        m.CommPort = n;
        if (DetectReceivers(hooks))
            return true;
    }
    return false;
}

std::string PortCannotOpenText(int commPort, const std::string &why)
{
    return "COM" + std::to_string(commPort) + " cannot be opened: " + (why.empty() ? "the port is not there" : why)
        + ".";
}

std::string ReopenLostLine()
{
    LegacyLine &line = *module1().MSComm1;
    // Nothing is done when the line is open, or when it was closed for a reason other than a lost
    // line.
    if (line.isOpen() || !line.lineLost())
        return {};
    if (line.open())
        return {};
    return PortCannotOpenText(line.commPort(), line.openFailure());
}

void ReadIdentity(int i)
{
    Module1 &m = module1();
    if (i < 0 || i >= static_cast<int>(m.ReceiverTable.size()))
        return;
    ReceiverRecord &r = m.ReceiverTable[static_cast<size_t>(i)];
    std::string reply;
    SendAndReceive(msg::IdentityQuery(r.Address), msg::IdentityReplyLength, reply, msg::IdentityTimeout);
    // Takes characters 4-9 of the reply; no reply clears Identity.
    r.Identity = reply.empty() ? std::string() : reply.substr(3, 6);
}

void ReadVersion(int i)
{
    Module1 &m = module1();
    if (i < 0 || i >= static_cast<int>(m.ReceiverTable.size()))
        return;
    ReceiverRecord &r = m.ReceiverTable[static_cast<size_t>(i)];
    std::string reply;
    SendAndReceive(msg::VersionStatusQuery(r.Address), msg::VersionReplyLength, reply, msg::VersionTimeout);
    // Builds major.minor from reply characters 4 and 5-6; for example, "1" and "02" give "1.02".
    r.Version = reply.empty() ? std::string(4, ' ') : reply.substr(3, 1) + "." + reply.substr(4, 2);
}

bool ReactivateReceiver(int i)
{
    Module1 &m = module1();
    if (i < 0 || i >= static_cast<int>(m.ReceiverTable.size()))
        return false;
    ReceiverRecord &r = m.ReceiverTable[static_cast<size_t>(i)];
    std::string reply;
    // Three connect commands go to the receiver's own address before the query; their replies are
    // not checked.
    for (int k = 0; k < 3; ++k)
        SendAndReceive(msg::ConnectCommand(r.Address), 0, reply, msg::ReactivateTimeout);
    bool answered = false;
    if (SendAndReceive(msg::SettingsQuery(r.Address), msg::SettingsReplyLength, reply, msg::SettingsQueryTimeout,
                       msg::SettingsReplyFields())
        && ParseSettingsReply(reply, r)) {
        r.Online = true;
        answered = true;
    }
    ReadIdentity(i);
    ReadVersion(i);
    return answered;
}

} // namespace kvt
