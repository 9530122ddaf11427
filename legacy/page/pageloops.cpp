/*
 * Runs the detail page's two waiting handlers. The QOR run blinks its caption and sends a connect
 * command until the receiver answers. The squelch hold steps a pending value while events are
 * processed. Both check the closing hook after every event pass and return at once when it is set,
 * putting nothing more on the line.
 */
#include "legacy/page/pageloops.h"

#include "legacy/line/hexcodes.h"
#include "legacy/line/legacymessages.h"
#include "legacy/page/pagenumbers.h"

namespace kvtpage {


QorRun::End QorRun::Run(const std::string &addrHex)
{
    m_hooks.enableControls(false);
    m_running = true;
    std::string reply;
    // A receiver that starts its QOR function does not answer, so it gets
    // the command once per try.
    m_line.SendAndReceive(kvt::msg::QorStartCommand(kvt::HexToDec(addrHex)), 0, reply, 100);
    const std::string saved = m_hooks.caption();
    End end = End::Aborted;
    for (;;) {
        m_hooks.setCaption(kQorCaption);
        m_line.Delay(300);
        m_hooks.setCaption("");
        m_line.ProcessEvents();
        if (m_hooks.closing()) {
            // The page is going away: nothing more on the line, nothing
            // more on the page.
            m_running = false;
            return End::Closed;
        }
        if (!m_running)
            break;
        if (m_line.SendAndReceive(kvt::msg::ConnectCommand(kvt::HexToDec(addrHex)), 4, reply, 200)) {
            // An answer counts as Complete only while the shared flag is still set; a flag already
            // cleared makes it Aborted.
            end = m_running ? End::Complete : End::Aborted;
            break;
        }
    }
    m_hooks.setCaption(end == End::Complete ? kQorComplete : kQorAborted);
    m_line.Delay(1500);
    m_hooks.setCaption(saved);
    m_hooks.enableControls(true);
    m_running = false;
    return end;
}

bool SquelchHold::step(bool up)
{
    // Steps stay within 1..99. From 99 up or from 1 down nothing changes and false is returned.
    if (up ? Pending < 99 : Pending > 1) {
        Pending += up ? 1 : -1;
        return true;
    }
    return false;
}

bool SquelchHold::endedByClose()
{
    if (!m_hooks.closing())
        return false;
    SquelchHeld = false;
    ended = true;
    return true;
}

void SquelchHold::Press(int squelch, bool up)
{
    SquelchHeld = true;
    ended = false;
    Pending = squelch;
    step(up);
    m_hooks.show(Pending);
    m_line.ProcessEvents();
    if (endedByClose())
        return;
    // Release, run by a click during the event pass, clears SquelchHeld, and the 400 ms pause
    // before auto-repeat is then skipped.
    if (SquelchHeld) {
        m_line.Delay(400);
        m_line.ProcessEvents();
        if (endedByClose())
            return;
    }
    while (SquelchHeld && (up ? Pending < 99 : Pending > 1)) {
        step(up);
        m_hooks.show(Pending);
        m_line.Delay(20);
        m_line.ProcessEvents();
        if (endedByClose())
            return;
    }
}

int SquelchHold::Release(int recordSquelch)
{
    const bool held = SquelchHeld;
    SquelchHeld = false;
    return held ? Pending : recordSquelch;
}

} // namespace kvtpage
