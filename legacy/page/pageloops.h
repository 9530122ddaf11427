#pragma once
#include <functional>
#include <string>

// The two long handlers of the detail page that process window events while
// they wait: the QOR run and the squelch buttons' auto-repeat. Plain C++
// over a small line interface so that a test drives them, events included,
// without a window.
//
// Both watch a "closing" condition after every pass of event processing: a
// page that is closed (or a program that ends) while they wait ends the wait
// at once and puts nothing more on the line.
namespace kvtpage {

// What the page needs of the line and of the event loop.
class PageLine {
public:
    virtual ~PageLine() = default;
    // One exchange with its tries; true when the addressed receiver answered.
    virtual bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs) = 0;
    // A busy wait that processes no events.
    virtual void Delay(int ms) = 0;
    // Runs the pending window events (other handlers of the page run here).
    virtual void ProcessEvents() = 0;
};

// --- QOR ------------------------------------------------------------------

inline constexpr const char *kQorCaption = "Performing QOR function now ...";
inline constexpr const char *kQorComplete = "Complete!";
inline constexpr const char *kQorAborted = "User Aborted!";

class QorRun {
public:
    enum class End { Complete, Aborted, Closed };
    struct Hooks {
        std::function<void(bool)> enableControls; // SSTab1, FrameA, FrameB, cmdExit
        std::function<std::string()> caption;
        std::function<void(const std::string &)> setCaption;
        std::function<bool()> closing; // the page is closing or the program ends
    };
    // qorRunning is the program-wide flag: true for the run; a second click
    // of the QOR button (after its message) sets it false to abort.
    QorRun(PageLine &line, Hooks hooks, bool &qorRunning) : m_line(line), m_hooks(std::move(hooks)), m_running(qorRunning) {}

    // The whole run; returns when it has ended (after the 1.5 s of its end
    // caption, or at once when the page closes).
    End Run(const std::string &addrHex);

private:
    PageLine &m_line;
    Hooks m_hooks;
    bool &m_running;
};

// --- squelch auto-repeat ------------------------------------------------------

class SquelchHold {
public:
    struct Hooks {
        std::function<void(int)> show; // ShowSquelch with the value being set
        std::function<bool()> closing;
    };
    SquelchHold(PageLine &line, Hooks hooks) : m_line(line), m_hooks(std::move(hooks)) {}

    // Mouse down on "<" (up false) or ">" (up true), from the receiver's
    // squelch: steps within 1..99 until the button's click ends the hold.
    // Returns when the hold has ended.
    void Press(int squelch, bool up);
    // The button's click (inside the hold's event processing, or alone from
    // the keyboard, which sends the record's value unchanged): ends the hold
    // and gives the value to send.
    int Release(int recordSquelch);

    bool SquelchHeld = false;
    // The value shown while held; the record takes it only when the receiver
    // answers the command.
    int Pending = 0;
    bool ended = false; // the hold ended by a close: nothing is to be sent

private:
    bool step(bool up);
    bool endedByClose();

    PageLine &m_line;
    Hooks m_hooks;
};

} // namespace kvtpage
