#include "netcontrol/mainscreen/polling.h"

#include "netcontrol/link/comlink.h"
#include "common/framing.h"
#include "netcontrol/link/messages.h"
#include "netcontrol/link/receivertable.h"

MainPoll::MainPoll(ComLink &link, ReceiverTable &table, PollView &view)
    : m_link(link)
    , m_table(table)
    , m_view(view)
{
}

void MainPoll::Tick()
{
    for (int v = 0; v < VisitsPerTick; ++v)
        Visit();
}

void MainPoll::Visit()
{
    ReceiverTable &t = m_table;
    if (PollCursor > t.ReceiverCount || !ReceiverTable::ValidSlot(PollCursor)) {
        PollCursor = 1;
        return;
    }
    const int slot = PollCursor;
    const size_t s = static_cast<size_t>(slot);
    if (t.RxOffline[s] != 1) {
        const bool identified = t.ReadIdentity(slot);
        if (t.RxOffline[s] == 1) {
            // The identity was an address error: the table took the slot out.
        } else if (identified && t.ModelCodeText.empty()) {
            // It answers as no family we know: its levels can no longer be
            // read, so it is shown offline like a silent one.
            t.RxOffline[s] = 1;
            m_view.MarkOffline(slot);
        } else {
            PollStatus(slot);
        }
    }
    PollCursor += 1;
}

void MainPoll::PollStatus(int slot)
{
    ReceiverTable &t = m_table;
    const std::string poll = msg::StatusPoll(t.Address(slot));
    for (int attempt = 0; attempt < StatusTries && !poll.empty(); ++attempt) {
        m_link.CommandBuffer = poll;
        m_link.SendCommand();
        // The status poll reads whatever comes, but a command that never
        // went out cannot have been answered.
        const bool sent = m_link.CommandBuffer.empty();
        m_link.ReadReply();
        if (!sent)
            m_link.CommandBuffer.clear();
        // Only this receiver's whole, well-formed status reply counts; a
        // foreign, cut or garbled one is no answer for this try.
        if (t.DecodeStatus(slot, m_link.CommandBuffer))
            return;
        if (t.RxOffline[static_cast<size_t>(slot)] == 1)
            return; // the reply raised the address error: the slot is out
    }
    t.RxOffline[static_cast<size_t>(slot)] = 1;
    m_view.MarkOffline(slot);
}

bool MainPoll::Reactivate(int slot)
{
    ReceiverTable &t = m_table;
    if (t.SelectedAddress.empty() || slot < 1 || slot > t.ReceiverCount || !ReceiverTable::ValidSlot(slot))
        return false;
    if (t.RxOffline[static_cast<size_t>(slot)] != 1)
        return false;
    // The line went away under the program (a hang-up leaves the port
    // closed): the receiver can only answer on the port opened again.
    auto reopenLost = [this] {
        if (!m_link.PortLost() || m_link.ReopenComPort())
            return true;
        m_view.PortNotReopened(m_link.OpenFailure);
        return false;
    };
    if (!reopenLost())
        return false;
    const std::string &a = t.Address(slot);
    std::string reply = m_link.Exchange(msg::ConnectCommand(a));
    if (m_link.LastWriteFailed && m_link.PortLost()) {
        // The loss shows only now (nothing had used the line since every
        // receiver went offline): the same click asks on the port reopened.
        if (!reopenLost())
            return false;
        reply = m_link.Exchange(msg::ConnectCommand(a));
    }
    if (reply.empty() || !frame::echoMatches(reply, a))
        return false;
    t.RxOffline[static_cast<size_t>(slot)] = 0;
    m_view.MarkOnline(slot);
    return true;
}

bool MainPoll::ToggleMute()
{
    ReceiverTable &t = m_table;
    if (t.SelectedAddress.empty())
        return false;
    t.ReadVersionStatus(t.SelectedIndex);
    const int s = t.StatusText.empty() ? 0 : (static_cast<unsigned char>(t.StatusText[0]) & 3);
    if (s == 0 || s == 1) {
        t.StatusText = "2";
        return t.SendMuteCommand(true);
    }
    t.StatusText = "1";
    return t.SendMuteCommand(false);
}
