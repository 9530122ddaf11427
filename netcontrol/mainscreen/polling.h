#pragma once
#include <string>

class ComLink;
class ReceiverTable;

// What the main poll changes on the screen besides the levels (those go
// through the receiver table's listener).
class PollView {
public:
    virtual ~PollView() = default;
    // Three silent status polls: buttons disabled, bars at 0, blinking on.
    virtual void MarkOffline(int /*slot*/) {}
    // Re-activated: name white on green, buttons enabled.
    virtual void MarkOnline(int /*slot*/) {}
    // The lost port did not open again ("COM3: ..."): nothing was asked.
    virtual void PortNotReopened(const std::string & /*why*/) {}
};

// The round-robin poll of the main screen: three visits per tick in slot
// order; going back to slot 1 takes one visit; offline slots are passed over
// without an exchange.
class MainPoll {
public:
    static constexpr int VisitsPerTick = 3;
    static constexpr int StatusTries = 3;

    MainPoll(ComLink &link, ReceiverTable &table, PollView &view);

    int PollCursor = 1;

    // One timer tick (callers test PollingEnabled and the EQ tool first).
    void Tick();
    void Visit();
    // Double-click on an offline receiver's name: one ConnectCommand; the
    // slot is online again when it echoes its address. A port lost under the
    // program is opened again first; when it does not open, the view is told
    // and nothing is sent. False when nothing was sent or no matching echo
    // came.
    bool Reactivate(int slot);
    // Speaker button of SelectedIndex: read the status, then send the
    // opposite mute state. The glyph follows only a matching echo.
    bool ToggleMute();

private:
    // Up to three tries of the status poll; offline when none brings the
    // receiver's status reply.
    void PollStatus(int slot);
    ComLink &m_link;
    ReceiverTable &m_table;
    PollView &m_view;
};
